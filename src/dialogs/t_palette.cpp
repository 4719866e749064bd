/*
 * Edits the view's colour palette as a row of coloured markers and keeps named palettes in a
 * store. The small paint widgets hold no state of their own: they draw from the dialog's fields
 * and pass mouse input back to it. An edit changes markers_, then goes through SetModified and
 * Rebuild, which recompute expanded_ and refresh the list, strip and buttons. The picker colour
 * (hue_, lightness_, saturation_) is separate and reaches a marker when it is assigned. The view
 * changes on Apply or OK, the store on Save or Delete.
 */
#include "dialogs/t_palette.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "graphics/palette_store.h"
#include "util/message_services.h"
#include "view/seis_display.h"
#include "view/accessible_names.h"

namespace lumbra {

namespace {

constexpr int kRows = 239;        // palette entries shown
constexpr int kMarkOffset = 6;    // marks are drawn this much lower than the palette rows
constexpr int kPickerSize = 241;  // hue, saturation and lightness run 0 ... 240
constexpr int kFrame = 3;

// Packed colours hold red in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green
// 128, blue 255.
QColor colourOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
QColor entryColour(const PalEntry& e) { return QColor(e.red, e.green, e.blue); }

// An exclusive-or pen: the line stays visible over any colour and a second drawing removes it.
void xorMode(QPainter& p) {
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(Qt::white);
}

}  // namespace

// The expanded palette, row i in entry i, with a line at the selected marker's position.
class PaletteStripWidget : public QWidget {
 public:
  explicit PaletteStripWidget(TPalette* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("PaletteBox"));
    setAccessibleName(QStringLiteral("Palette"));
    // The height is 239 + 2 * 6 = 251, the same as the marker column and the list, so a marker's
    // row is at the same y in the strip and the column.
    setFixedSize(40, kRows + 2 * kMarkOffset);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < kRows; ++i)
      p.fillRect(0, i + kMarkOffset, width(), 1, entryColour(owner_->expanded_[i]));
    const PaletteMarkers& m = owner_->markers_;
    if (m.Count() > 0) {
      xorMode(p);
      // The clamp keeps the line on the strip's rows 0 to 238; the offset then moves it to 6 to
      // 244 in the widget.
      const int y = std::clamp(m.Position(m.Selected()), 0, kRows - 1) + kMarkOffset;
      p.drawLine(0, y, width() - 1, y);
    }
  }

 private:
  TPalette* owner_;
};

// One mark per marker: the ends as small squares, the others as triangles pointing at the strip;
// the selected one filled white. Inner markers can be dragged.
class MarkerColumnWidget : public QWidget {
 public:
  explicit MarkerColumnWidget(TPalette* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("MrkBox"));
    setAccessibleName(QStringLiteral("Markers/Levels"));
    setFixedSize(22, kRows + 2 * kMarkOffset);
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change on mere hovering.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const PaletteMarkers& m = owner_->markers_;
    for (int i = 0; i < m.Count(); ++i) {
      // The extra half pixel centres the mark on its palette row: position 100 is drawn around y =
      // 106.5.
      const double y = m.Position(i) + kMarkOffset + 0.5;
      p.setPen(palette().text().color());
      p.setBrush(i == m.Selected() ? QColor(Qt::white) : palette().button().color());
      if (i == 0 || i == m.Count() - 1) {
        p.drawRect(QRectF(2.5, y - 3, 6, 6));
      } else {
        // The tip at x = 1 points left, towards the strip, which sits in the grid column before
        // this one.
        const QPointF tri[3] = {QPointF(1, y), QPointF(14, y - 5), QPointF(14, y + 5)};
        p.drawPolygon(tri, 3);
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) owner_->MarkerPress(int(e->position().y()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // During a drag the moves go to the dialog, and the hover test below is skipped so the hand
    // cursor stays even when the mouse runs ahead of the marker.
    if (owner_->dragging_) {
      owner_->MarkerMove(int(e->position().y()));
      return;
    }
    const PaletteMarkers& m = owner_->markers_;
    // The same 3-pixel reach as in MarkerPress, so the hand shows exactly where a press would
    // start a drag. End markers never show it, as they cannot be dragged.
    const bool overSelected = m.IsInner(m.Selected()) &&
                              std::abs(int(e->position().y()) - kMarkOffset - m.Position(m.Selected())) <= 3;
    setCursor(overSelected ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) owner_->MarkerRelease(int(e->position().y()));
  }

 private:
  TPalette* owner_;
};

// The hue-saturation field: hue left to right, saturation bottom to top, a cross at the current
// colour. Its panel's 3-pixel frame counts as the nearest edge.
class HsFieldWidget : public QWidget {
 public:
  explicit HsFieldWidget(TPalette* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("HSBox"));
    setAccessibleName(QStringLiteral("Hue/Saturation"));
    setFixedSize(kPickerSize, kPickerSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, owner_->hsImage_);
    xorMode(p);
    // Saturation grows upwards while y grows downwards: saturation 240 is at y = 0 and saturation
    // 0 at y = 240. pick() makes the reverse conversion.
    const int x = owner_->hue_, y = 240 - owner_->saturation_;
    // The four strokes stop 2 pixels short of the centre, which leaves the picked colour itself
    // uncovered.
    p.drawLine(x - 6, y, x - 2, y);
    p.drawLine(x + 2, y, x + 6, y);
    p.drawLine(x, y - 6, x, y - 2);
    p.drawLine(x, y + 2, x, y + 6);
  }
  void mousePressEvent(QMouseEvent* e) override { pick(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Qt keeps sending moves to the pressed widget when the mouse leaves it, so coordinates can be
    // negative or above 240; SetHueSaturation passes them through ClampHls.
    if (e->buttons() & Qt::LeftButton) pick(e);
  }

 private:
  void pick(QMouseEvent* e) {
    owner_->SetHueSaturation(int(e->position().x()), 240 - int(e->position().y()));
  }
  TPalette* owner_;
};

// The lightness bar: row i in the current hue and saturation at lightness i, a line at the
// current lightness.
class LightnessBarWidget : public QWidget {
 public:
  explicit LightnessBarWidget(TPalette* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("LBox"));
    setAccessibleName(QStringLiteral("Brightness"));
    setFixedSize(24, kPickerSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The rows depend on the current hue and saturation, so the bar has to be repainted when
    // either changes, not just when its line moves. Lightness 0 is at the top, the opposite way
    // round from saturation in the field.
    for (int i = 0; i < kPickerSize; ++i)
      p.fillRect(0, i, width(), 1, colourOf(hls2rgb(owner_->hue_, i, owner_->saturation_)));
    xorMode(p);
    p.drawLine(0, owner_->lightness_, width() - 1, owner_->lightness_);
  }
  void mousePressEvent(QMouseEvent* e) override { owner_->SetLightness(int(e->position().y())); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) owner_->SetLightness(int(e->position().y()));
  }

 private:
  TPalette* owner_;
};

namespace {

// The sunken 3-pixel frame around a picker; a press on it counts as the nearest edge.
class PickerFrame : public QFrame {
 public:
  // The callback gets coordinates of the frame, which are 3 larger than those of the picker inside
  // it. The picker handles presses on its own area, so the callback sees those on the border.
  PickerFrame(const char* name, QWidget* parent, std::function<void(int x, int y)> press)
      : QFrame(parent), press_(std::move(press)) {
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(kFrame);
    setContentsMargins(0, 0, 0, 0);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { press_(int(e->position().x()), int(e->position().y())); }

 private:
  std::function<void(int, int)> press_;
};

}  // namespace

// Builds the three columns, then wires the buttons by object name, and so has to create them all
// before the first connect. The final Rebuild and SelectMarker give the list and pickers a
// consistent state before the first showing, when Activate loads the view's palette.
TPalette::TPalette(SeisDisplay& view, MessageServices& messages, QWidget* parent)
    : QDialog(parent), view_(view), messages_(messages) {
  setObjectName(QStringLiteral("Palette"));
  setWindowTitle(QStringLiteral("Palette"));
  setModal(true);

  hsImage_ = QImage(kPickerSize, kPickerSize, QImage::Format_RGB32);
  // The field is computed once at lightness 120 and reused for every paint, so moving the
  // lightness does not alter it. Row 240 - y holds saturation y.
  for (int y = 0; y <= 240; ++y)
    for (int x = 0; x <= 240; ++x) hsImage_.setPixelColor(x, 240 - y, colourOf(hls2rgb(x, 120, y)));

  auto* root = new QHBoxLayout(this);

  // The palette, its markers and their list.
  auto* left = new QGridLayout;
  auto* palLabel = new QLabel(QStringLiteral("Palette"), this);
  auto* mrkLabel = new QLabel(QStringLiteral("Markers/Levels"), this);
  paletteBox_ = new PaletteStripWidget(this);
  mrkBox_ = new MarkerColumnWidget(this);
  mrkList_ = new QListWidget(this);
  mrkList_->setObjectName(QStringLiteral("MrkList"));
  mrkList_->setAccessibleName(QStringLiteral("Markers"));
  mrkList_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  mrkList_->setIconSize(QSize(12, 12));
  mrkList_->setUniformItemSizes(true);
  mrkList_->setMinimumWidth(170);
  mrkList_->setFixedHeight(kRows + 2 * kMarkOffset);
  left->addWidget(palLabel, 0, 0);
  left->addWidget(mrkLabel, 0, 1, 1, 2);
  left->addWidget(paletteBox_, 1, 0, Qt::AlignTop);
  left->addWidget(mrkBox_, 1, 1, Qt::AlignTop);
  left->addWidget(mrkList_, 1, 2, Qt::AlignTop);
  left->setHorizontalSpacing(2);
  // the captions sit right above the strip, the rest of the height stays below
  left->setRowStretch(2, 1);
  root->addLayout(left);

  // The marker buttons and the current colour.
  auto* middle = new QVBoxLayout;
  auto button = [this](const char* name, const QString& text, QLayout* into) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Auto-default is off so that Enter typed in the palette name box does not press a button.
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
  };
  auto* clrLabel = new QLabel(QStringLiteral("Selected Color"), this);
  curClr_ = new QFrame(this);
  curClr_->setObjectName(QStringLiteral("CurClr"));
  curClr_->setAccessibleName(QStringLiteral("Selected Color"));
  static_cast<QFrame*>(curClr_)->setFrameShape(QFrame::Box);
  curClr_->setFixedHeight(36);
  curClr_->setAutoFillBackground(true);
  middle->addWidget(clrLabel);
  middle->addWidget(curClr_);
  button("BtnSetClr", QStringLiteral("A&ssign Color"), middle);
  button("BtnMidCrl", QStringLiteral("&Middle Color"), middle);
  button("BtnCentr", QStringLiteral("To &Center"), middle);
  middle->addSpacing(8);
  button("BtnAddMrk", QStringLiteral("&Add Marker"), middle);
  button("BtnDelMrk", QStringLiteral("&Delete Marker"), middle);
  middle->addSpacing(8);
  auto* savedLabel = new QLabel(QStringLiteral("Saved palettes"), this);
  palList_ = new QComboBox(this);
  palList_->setObjectName(QStringLiteral("PalList"));
  palList_->setAccessibleName(QStringLiteral("Saved palettes"));
  palList_->setEditable(true);
  // Typing a name and pressing Enter must not add an entry: the box lists what the store holds,
  // and SavePaletteClick adds a new name after it was stored.
  palList_->setInsertPolicy(QComboBox::NoInsert);
  palList_->setMinimumContentsLength(22);
  savedLabel->setBuddy(palList_);
  middle->addWidget(savedLabel);
  middle->addWidget(palList_);
  auto* storeRow = new QHBoxLayout;
  button("BtnSavPal", QStringLiteral("&Save"), storeRow);
  button("BtnDelPal", QStringLiteral("De&lete"), storeRow);
  middle->addLayout(storeRow);
  middle->addStretch(1);
  root->addLayout(middle);

  // The pickers.
  auto* right = new QGridLayout;
  hsLab_ = new QLabel(QStringLiteral("Hue/Saturation"), this);
  hsLab_->setObjectName(QStringLiteral("HsLab"));
  brLab_ = new QLabel(QStringLiteral("Brightness "), this);
  brLab_->setObjectName(QStringLiteral("BrLab"));
  hsPanel_ = new PickerFrame("HSPanel", this, [this](int x, int y) {
    SetHueSaturation(FramedPickerValue(x), 240 - FramedPickerValue(y));
  });
  // 241 + 2 * 3 = 247 pixels a side, which leaves the 3-pixel border visible around the field
  // placed at (3, 3).
  hsPanel_->setFixedSize(kPickerSize + 2 * kFrame, kPickerSize + 2 * kFrame);
  hsBox_ = new HsFieldWidget(this, hsPanel_);
  hsBox_->move(kFrame, kFrame);
  lPanel_ = new PickerFrame("LPanel", this,
                            [this](int, int y) { SetLightness(y <= 3 ? 0 : (y > 242 ? 240 : y - kFrame)); });
  lPanel_->setFixedSize(24 + 2 * kFrame, kPickerSize + 2 * kFrame);
  lBox_ = new LightnessBarWidget(this, lPanel_);
  lBox_->move(kFrame, kFrame);
  right->addWidget(hsLab_, 0, 0);
  right->addWidget(brLab_, 0, 1);
  right->addWidget(hsPanel_, 1, 0);
  right->addWidget(lPanel_, 1, 1);
  auto* hsButtons = new QGridLayout;
  // The captions are bare numbers, repeated for hue, saturation and brightness, so each button
  // also gets a spoken name and tooltip that tell them apart.
  auto small = [this](const char* name, const QString& text, const QString& accessible) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    b->setAutoDefault(false);
    b->setFixedWidth(std::max(40, b->fontMetrics().horizontalAdvance(text) + 14));
    return b;
  };
  hsButtons->addWidget(new QLabel(QStringLiteral("Hue"), this), 0, 0);
  hsButtons->addWidget(small("BtnH0", QStringLiteral("0"), QStringLiteral("Hue 0")), 0, 1);
  hsButtons->addWidget(small("BtnH120", QStringLiteral("120"), QStringLiteral("Hue 120")), 0, 2);
  hsButtons->addWidget(small("BtnH240", QStringLiteral("240"), QStringLiteral("Hue 240")), 0, 3);
  hsButtons->addWidget(new QLabel(QStringLiteral("Saturation"), this), 1, 0);
  hsButtons->addWidget(small("BtnS0", QStringLiteral("0"), QStringLiteral("Saturation 0")), 1, 1);
  hsButtons->addWidget(small("BtnS120", QStringLiteral("120"), QStringLiteral("Saturation 120")), 1, 2);
  hsButtons->addWidget(small("BtnS240", QStringLiteral("240"), QStringLiteral("Saturation 240")), 1, 3);
  hsButtons->setColumnStretch(4, 1);
  right->addLayout(hsButtons, 2, 0);
  auto* lButtons = new QVBoxLayout;
  lButtons->addWidget(small("BtnL0", QStringLiteral("0"), QStringLiteral("Brightness 0")));
  lButtons->addWidget(small("BtnLCenter", QStringLiteral("120"), QStringLiteral("Brightness 120")));
  lButtons->addWidget(small("BtnL240", QStringLiteral("240"), QStringLiteral("Brightness 240")));
  right->addLayout(lButtons, 2, 1);

  auto* okRow = new QHBoxLayout;
  okRow->addStretch(1);
  button("BtnOK", QStringLiteral("&OK"), okRow);
  button("BtnApply", QStringLiteral("&Apply"), okRow);
  button("BtnCancel", QStringLiteral("&Close"), okRow);
  right->addLayout(okRow, 3, 0, 1, 2);
  right->setRowStretch(4, 1);
  middle->setAlignment(Qt::AlignTop);
  root->addLayout(right);
  // The window is held at the size its layout asks for, since the strip and the pickers have fixed
  // pixel sizes and gain nothing from resizing.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button("BtnSetClr"), &QPushButton::clicked, this, [this] { AssignColorClick(); });
  connect(Button("BtnMidCrl"), &QPushButton::clicked, this, [this] { MiddleColorClick(); });
  connect(Button("BtnCentr"), &QPushButton::clicked, this, [this] { ToCenterClick(); });
  connect(Button("BtnAddMrk"), &QPushButton::clicked, this, [this] { AddMarkerClick(); });
  connect(Button("BtnDelMrk"), &QPushButton::clicked, this, [this] { DeleteMarkerClick(); });
  connect(Button("BtnSavPal"), &QPushButton::clicked, this, [this] { SavePaletteClick(); });
  connect(Button("BtnDelPal"), &QPushButton::clicked, this, [this] { DeletePaletteClick(); });
  connect(Button("BtnOK"), &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Button("BtnApply"), &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(Button("BtnCancel"), &QPushButton::clicked, this, &QDialog::reject);
  connect(Button("BtnH0"), &QPushButton::clicked, this, [this] { SetHueSaturation(0, saturation_); });
  connect(Button("BtnH120"), &QPushButton::clicked, this, [this] { SetHueSaturation(120, saturation_); });
  connect(Button("BtnH240"), &QPushButton::clicked, this, [this] { SetHueSaturation(240, saturation_); });
  connect(Button("BtnS0"), &QPushButton::clicked, this, [this] { SetHueSaturation(hue_, 0); });
  connect(Button("BtnS120"), &QPushButton::clicked, this, [this] { SetHueSaturation(hue_, 120); });
  connect(Button("BtnS240"), &QPushButton::clicked, this, [this] { SetHueSaturation(hue_, 240); });
  connect(Button("BtnL0"), &QPushButton::clicked, this, [this] { SetLightness(0); });
  connect(Button("BtnLCenter"), &QPushButton::clicked, this, [this] { SetLightness(120); });
  connect(Button("BtnL240"), &QPushButton::clicked, this, [this] { SetLightness(240); });
  connect(mrkList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Ignores row changes made by the dialog itself while filling_ is set, and the row -1 of an
    // empty list.
    if (!filling_ && row >= 0) SelectMarker(row);
  });
  // The activated signal comes from the user's choices, not from setCurrentIndex, so setting the
  // box in code loads nothing. Choosing the current entry again does reload it and drops unsaved
  // edits.
  connect(palList_, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChoosePalette(index); });

  Button("BtnSavPal")->setEnabled(false);
  Button("BtnDelPal")->setEnabled(false);
  Rebuild();
  SelectMarker(0);
  nameCompositeParts(this);
}

// Returns null for a name that no button was given in the constructor. The callers use the result
// directly, so renaming a button means changing its name here in every call too.
QPushButton* TPalette::Button(const char* objectName) const {
  return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

uint32_t TPalette::CurrentColour() const { return hls2rgb(hue_, lightness_, saturation_); }

void TPalette::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each real opening starts again from the view's palette; a restore from the minimised state
  // keeps the edits.
  if (!event->spontaneous()) Activate();
}

// Reads the names from the box, not the store, so the built-in palettes count as taken when
// SetModified looks for a free name.
std::vector<std::string> TPalette::ListedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < palList_->count(); ++i) names.push_back(palList_->itemText(i).toStdString());
  return names;
}

// Refills the palette box and loads the palette the view uses. The order of entries matters
// elsewhere: index 0 is the seismic palette, 1 the velocity palette, and stored ones start at 2,
// which is how other methods tell them apart.
void TPalette::Activate() {
  PaletteStore store;
  std::vector<std::string> names;
  std::string error;
  // A failed listing is reported and the method goes on, so the built-in palettes can still be
  // chosen.
  if (!store.ListPalettes(names, &error)) messages_.ShowStatus("Parameter error: " + error);
  filling_ = true;
  palList_->clear();
  palList_->addItem(QString::fromLatin1(kSeismicPaletteLabel));
  palList_->addItem(QString::fromLatin1(kVelocityPaletteName));
  for (const std::string& name : names) {
    // A damaged palette is left out of the list (it would load as the seismic default).
    std::string why;
    if (!store.CheckPalette(name, &why)) {
      messages_.ShowStatus("Palette \"" + name + "\" is damaged and was skipped: " + why);
      continue;
    }
    palList_->addItem(QString::fromStdString(name));
  }
  const QString current = QString::fromStdString(view_.Display().paletteName);
  // An empty name in the view stands for the seismic palette at index 0; ChoosePalette maps that
  // index back to an empty name.
  int index = 0;
  if (!current.isEmpty()) index = palList_->findText(current, Qt::MatchExactly);
  filling_ = false;
  if (index < 0) {
    // The palette in use is not among the sound stored ones: show its name, load what loads.
    palList_->setCurrentIndex(-1);
    palList_->setEditText(current);
    // With -1 no list entry is in use, and SetModified then leaves the name in the edit field
    // alone.
    chosen_ = -1;
    LoadNamed(current.toStdString());
    UpdateButtons();
    Button("BtnDelPal")->setEnabled(false);
    return;
  }
  ChoosePalette(index);
}

// Replaces the markers and forgets unsaved edits. Rebuild goes first because SelectMarker sets the
// current row of the list, which must already hold the new markers.
void TPalette::LoadNamed(const std::string& name) {
  markers_.Assign(PaletteStore().LoadPalette(name));
  modified_ = false;
  Rebuild();
  SelectMarker(markers_.Selected());
}

// Makes a list entry current and loads it; an index outside the list is ignored. Saving stays off
// until an edit, as the markers have just been loaded.
void TPalette::ChoosePalette(int index) {
  if (index < 0 || index >= palList_->count()) return;
  filling_ = true;
  palList_->setCurrentIndex(index);
  filling_ = false;
  chosen_ = index;
  const std::string name = index == 0 ? std::string() : palList_->itemText(index).toStdString();
  LoadNamed(name);
  Button("BtnSavPal")->setEnabled(false);
  // The two built-in palettes can be neither stored over nor deleted.
  Button("BtnDelPal")->setEnabled(index > 1);
}

// Recomputes what is derived from the markers: the expanded row colours, the list with its
// swatches and level texts, and the button states. The picker colour is left alone. Level texts
// use the view's colour gain at the time of the call.
void TPalette::Rebuild() {
  CreatePalette(markers_.Points(), expanded_.data());
  // Clearing and refilling the list changes its current row. Unguarded, that would call
  // SelectMarker on a half-filled list and overwrite the picker colour.
  filling_ = true;
  mrkList_->clear();
  const double gain = view_.Display().colorGain;
  for (int i = 0; i < markers_.Count(); ++i) {
    QPixmap swatch(12, 12);
    swatch.fill(colourOf(markers_.Colour(i)));
    {
      // The inner block ends the painter before the pixmap is handed to the icon.
      QPainter p(&swatch);
      p.setPen(Qt::black);
      // A one-pixel outline covers one pixel more than the given width and height, so 11 reaches
      // the last row and column of the 12-pixel swatch.
      p.drawRect(0, 0, 11, 11);
    }
    auto* item = new QListWidgetItem(QIcon(swatch),
                                     QString::fromStdString(MarkerLevelText(markers_.Position(i), gain)));
    item->setSizeHint(QSize(0, 16));
    mrkList_->addItem(item);
  }
  mrkList_->setCurrentRow(markers_.Selected());
  filling_ = false;
  paletteBox_->update();
  mrkBox_->update();
  UpdateButtons();
}

// Called after each completed edit of the markers. For a stored palette (index above 1) the name
// stays and saving writes over it; otherwise the edit is treated as a new palette, which can be
// saved but not yet deleted.
void TPalette::SetModified() {
  modified_ = true;
  Rebuild();
  if (chosen_ > 1) {
    Button("BtnSavPal")->setEnabled(true);
    Button("BtnDelPal")->setEnabled(true);
  } else {
    // An edit of a built-in palette becomes a new one under the first free name (a name the user
    // typed after deleting a palette is kept).
    if (chosen_ >= 0) {
      filling_ = true;
      // This empties the edit field, so the new name has to be set after it.
      palList_->setCurrentIndex(-1);
      palList_->setEditText(QString::fromStdString(FirstFreePaletteName(ListedNames())));
      filling_ = false;
    }
    Button("BtnSavPal")->setEnabled(true);
    Button("BtnDelPal")->setEnabled(false);
  }
}

// Runs from both Rebuild and SelectMarker, because what is allowed depends on the markers and on
// which one is selected.
void TPalette::UpdateButtons() {
  Button("BtnAddMrk")->setEnabled(markers_.CanAdd());
  Button("BtnDelMrk")->setEnabled(markers_.CanDelete());
  Button("BtnMidCrl")->setEnabled(markers_.CanMiddle());
  Button("BtnCentr")->setEnabled(markers_.CanCenter());
}

// Selects a marker and loads its colour into the pickers, so a picked colour that was not assigned
// is lost. With no markers the pickers keep their values.
void TPalette::SelectMarker(int i) {
  markers_.Select(i);
  if (markers_.Count() > 0) {
    const uint32_t c = markers_.Colour(markers_.Selected());
    int32_t h = 0, l = 0, s = 0;
    // Takes the packed colour apart, red from the lowest byte, as in colourOf.
    rgb2hls(int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF), h, l, s);
    hue_ = ClampHls(h);
    lightness_ = ClampHls(l);
    saturation_ = ClampHls(s);
  }
  filling_ = true;
  mrkList_->setCurrentRow(markers_.Selected());
  filling_ = false;
  paletteBox_->update();
  mrkBox_->update();
  UpdateButtons();
  UpdateColourViews();
}

// Both pickers are repainted on any change: the field for its cross, the bar because its colours
// follow the hue and saturation.
void TPalette::UpdateColourViews() {
  hsLab_->setText(QStringLiteral("Hue/Saturation: %1 / %2").arg(hue_).arg(saturation_));
  brLab_->setText(QStringLiteral("Brightness: %1").arg(lightness_));
  QPalette pal = curClr_->palette();
  pal.setColor(QPalette::Window, colourOf(CurrentColour()));
  curClr_->setPalette(pal);
  curClr_->update();
  hsBox_->update();
  lBox_->update();
}

// Changes the picker colour and its displays; the markers stay as they are until AssignColorClick.
void TPalette::SetHueSaturation(int hue, int saturation) {
  hue_ = ClampHls(hue);
  saturation_ = ClampHls(saturation);
  UpdateColourViews();
}

void TPalette::SetLightness(int lightness) {
  lightness_ = ClampHls(lightness);
  UpdateColourViews();
}

// Does not call SelectMarker afterwards: the pickers keep the exact values chosen instead of ones
// converted to RGB and back, which may differ by rounding.
void TPalette::AssignColorClick() {
  markers_.SetColour(CurrentColour());
  SetModified();
}

void TPalette::MiddleColorClick() {
  if (!markers_.Middle()) return;
  SetModified();
  // Reloads the pickers from the selected marker, since Rebuild does not touch them.
  SelectMarker(markers_.Selected());
}

void TPalette::ToCenterClick() {
  if (markers_.Center()) SetModified();
}

void TPalette::AddMarkerClick() {
  // A refused insertion leaves the palette unmodified and the selection as it was.
  if (!markers_.Add()) {
    messages_.ShowStatus("No room for insertion!");
    return;
  }
  SetModified();
  SelectMarker(markers_.Selected());
}

void TPalette::DeleteMarkerClick() {
  if (!markers_.Delete()) return;
  SetModified();
  // The selection is read back from markers_ after the deletion, as an index taken before it may
  // no longer fit.
  SelectMarker(markers_.Selected());
}

// The selected inner marker is tested first, so it wins over a close neighbour: at position 100 a
// press at y = 103 to 109 starts a drag. A press on another marker just selects it, and dragging
// it takes a second press.
void TPalette::MarkerPress(int y) {
  const int sel = markers_.Selected();
  if (markers_.IsInner(sel) && std::abs(y - kMarkOffset - markers_.Position(sel)) <= 3) {
    dragging_ = true;
    mrkBox_->setCursor(Qt::PointingHandCursor);
    return;
  }
  const int hit = markers_.HitTest(y - kMarkOffset);
  if (hit >= 0) SelectMarker(hit);
}

// Keeps a drag cheap: it updates one list text and repaints. The strip's line follows, but its
// colours stay as they were until MarkerRelease goes through SetModified and recomputes them.
void TPalette::MarkerMove(int y) {
  if (!dragging_) return;
  // The text shows the position MoveSelected returns, not the one under the mouse.
  const int32_t p = markers_.MoveSelected(MarkerPositionFromY(y));
  auto* item = mrkList_->item(markers_.Selected());
  if (item) item->setText(QString::fromStdString(MarkerLevelText(p, view_.Display().colorGain)));
  paletteBox_->update();
  mrkBox_->update();
}

void TPalette::MarkerRelease(int y) {
  if (!dragging_) return;
  // Applies the release point itself, which may not have had a move event. Then the drag ends and
  // the whole drag counts as a single edit.
  MarkerMove(y);
  dragging_ = false;
  mrkBox_->setCursor(Qt::ArrowCursor);
  SetModified();
}

// Gives an empty name both for the seismic palette at index 0 and for text that is not in the
// list, such as the name proposed for an unsaved palette.
QString TPalette::ChosenName() const {
  const int index = palList_->findText(palList_->currentText(), Qt::MatchExactly);
  return index > 0 ? palList_->itemText(index) : QString();
}

void TPalette::SavePaletteClick() {
  const QString name = palList_->currentText().trimmed();
  if (name.isEmpty()) return;
  // The built-in palettes are never read from the store, and a backslash would make a key path.
  if (name == QString::fromLatin1(kSeismicPaletteLabel) ||
      name == QString::fromLatin1(kVelocityPaletteName)) {
    messages_.ShowStatus("Parameter error: the built-in palettes cannot be stored over; choose another name");
    return;
  }
  if (name.contains(QLatin1Char('\\'))) {
    messages_.ShowStatus("Parameter error: a palette name cannot contain \"\\\"");
    return;
  }
  std::string error;
  // On failure the method stops here, so the edit stays marked as modified and can be saved again.
  if (!PaletteStore().SavePalette(name.toStdString(), markers_.Points(), &error)) {
    messages_.ShowStatus("Parameter error: " + error);
    return;
  }
  filling_ = true;
  // Saving under a listed name keeps its entry; a new name goes to the end, after the built-in
  // ones, so the index is at least 2 and deleting can be enabled.
  int index = palList_->findText(name, Qt::MatchExactly);
  if (index < 0) {
    palList_->addItem(name);
    index = palList_->count() - 1;
  }
  palList_->setCurrentIndex(index);
  filling_ = false;
  chosen_ = index;
  modified_ = false;
  Button("BtnSavPal")->setEnabled(false);
  Button("BtnDelPal")->setEnabled(true);
}

void TPalette::DeletePaletteClick() {
  const QString name = palList_->currentText();
  const int index = palList_->findText(name, Qt::MatchExactly);
  // Covers the built-in palettes at 0 and 1 as well as -1, a typed name that is not listed.
  if (index <= 1) return;
  std::string error;
  if (!PaletteStore().DeletePalette(name.toStdString(), &error)) {
    messages_.ShowStatus("Parameter error: " + error);
    return;
  }
  filling_ = true;
  palList_->removeItem(index);
  palList_->setCurrentIndex(-1);
  // The markers and the name stay in the dialog after the deletion, so the palette can be saved
  // again at once. The text is set after the index because index -1 clears it.
  palList_->setEditText(name);
  filling_ = false;
  chosen_ = -1;
  Button("BtnSavPal")->setEnabled(true);
  Button("BtnDelPal")->setEnabled(false);
}

// Changes the palette and its name in a copy of the display state and leaves the other settings as
// they were. The store is not written, so an unsaved palette can be applied.
void TPalette::ApplyClick() {
  DisplayState d = view_.Display();
  d.palette = markers_.Points();
  d.paletteName = ChosenName().toStdString();
  view_.SetDisplay(d);
  if (OnApplied) OnApplied();
}

// Applying has no check that could refuse, so the dialog closes without a condition.
void TPalette::OkClick() {
  ApplyClick();
  accept();
}

}  // namespace lumbra
