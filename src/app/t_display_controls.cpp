// The display controls panel: display mode, fill, colours, scales and gains, direction,
// processing and the header delay, and what each control does to the view.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>
#include <cmath>

#include "app/t_display_controls.h"
#include "app/t_scroll_slider.h"
#include "data/processing_check.h"
#include "util/error.h"
#include "util/text_util.h"
#include "view/accessible_names.h"
#include "view/seis_display.h"

namespace lumbra {

namespace {

// The swatch icon and the combo's icon size both use this pair, and the combo's own height is this
// height plus 8, so a change here resizes all three together.
constexpr int kColorItemHeight = 13;
constexpr int kColorItemWidth = 34;

// Sets a flag for the life of the scope and restores its previous value.
class FlagScope {
 public:
  // old_ takes the value before the body sets the flag. Since the destructor puts back that value
  // and not a plain false, a scope opened inside another one leaves the flag set until the outer
  // scope ends.
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = old_; }
  // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
  // out.
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Red sits in the lowest byte, then green, then blue, and the top byte is ignored: 0x00FF8000
// gives red 0, green 128, blue 255. That is the reverse of the order QRgb uses, so the value can't
// be handed to QColor directly.
QColor tableColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A colour item: the colour filling the item, one pixel in from its edges.
QIcon colourSwatch(uint32_t colour) {
  QPixmap pixmap(kColorItemWidth, kColorItemHeight);
  // A new pixmap holds undefined pixels. Without this fill the one pixel border around the swatch
  // would show them.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.fillRect(QRect(1, 1, kColorItemWidth - 2, kColorItemHeight - 2), tableColour(colour));
  return QIcon(pixmap);
}

QString formatG(double value) { return QString::fromStdString(formatText("%g", value)); }

// A caption may be empty, in which case the caller has to give the box an accessible name itself.
// A hint goes to both the tool tip and the status tip; an empty one leaves both unset.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint = QString()) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) {
    box->setToolTip(hint);
    box->setStatusTip(hint);
  }
  return box;
}

QRadioButton* radioButton(QWidget* parent, const char* name, const QString& caption) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(QString::fromLatin1(name));
  return radio;
}

QGroupBox* group(QWidget* parent, const QString& title) {
  auto* box = new QGroupBox(title, parent);
  return box;
}

template <class Layout>
Layout* tightLayout(QWidget* parent) {
  // Passing the parent to the constructor installs the layout on that widget, which then owns it,
  // so the caller needs neither setLayout nor a delete.
  auto* layout = new Layout(parent);
  layout->setContentsMargins(4, 1, 4, 1);
  layout->setSpacing(1);
  return layout;
}

}  // namespace

// ----- construction -----

TDisplayControls::TDisplayControls(SeisDisplay& view, MessageServices& messages,
                                   const std::array<uint32_t, 16>& colours, bool& updating, QWidget* parent)
    : QWidget(parent), seisWin_(&view), messages_(messages), colorTable_(colours), updating_(updating) {
  setObjectName(QStringLiteral("OptPanel"));
  setFixedHeight(96);
  CreateControls();
}

// Builds the groups from left to right, and connects the handlers only after all controls exist
// and have their first state. The setChecked and setCurrentIndex calls in the building part
// therefore reach no handler and leave the view's display state alone. Each widget gets a parent
// when it is made, and that parent deletes it.
void TDisplayControls::CreateControls() {
  QWidget* optPanel_ = this;
  auto* row = new QHBoxLayout(optPanel_);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(4);

  // Display mode.
  QGroupBox* mode = group(optPanel_, QStringLiteral("Display Mode"));
  mode->setObjectName(QStringLiteral("DisplayModeBox"));
  auto* modeColumn = tightLayout<QVBoxLayout>(mode);
  ckWiggle_ = checkBox(mode, "CkWiggle", QStringLiteral("W&iggle"));
  ckGray_ = checkBox(mode, "CkGray", QStringLiteral("&Gray"));
  ckColor_ = checkBox(mode, "CkColor", QStringLiteral("&Color"));
  ckTlines_ = checkBox(mode, "CkTlines", QStringLiteral("Time&lines"));
  ckWiggle_->setChecked(true);
  ckTlines_->setChecked(true);
  for (QCheckBox* b : {ckWiggle_, ckGray_, ckColor_, ckTlines_}) modeColumn->addWidget(b);
  row->addWidget(mode);

  // Wiggle fill.
  QGroupBox* fill = group(optPanel_, QStringLiteral("Wiggle Fill"));
  fill->setObjectName(QStringLiteral("WiggleFillBox"));
  auto* fillColumn = tightLayout<QVBoxLayout>(fill);
  rbFilNon_ = radioButton(fill, "RbFilNon", QStringLiteral("&None"));
  rbFilPos_ = radioButton(fill, "RbFilPos", QStringLiteral("Positive (&+) "));
  rbFilNeg_ = radioButton(fill, "RbFilNeg", QStringLiteral("Negative(&-) "));
  rbFilPos_->setChecked(true);
  for (QRadioButton* r : {rbFilNon_, rbFilPos_, rbFilNeg_}) fillColumn->addWidget(r);
  fillColumn->addStretch(1);
  row->addWidget(fill);

  // Colours: the 16 colours of the table in each combo.
  QGroupBox* colours = group(optPanel_, QStringLiteral("Colors"));
  colours->setObjectName(QStringLiteral("ColorsBox"));
  auto* colourGrid = tightLayout<QGridLayout>(colours);
  // Makes one combo whose item order is the order of colorTable_. ColorChange stores the item
  // index as the colour, and SyncDisplayControls selects by the same index, so inserting or
  // sorting items here would change which colour a stored index means.
  auto colourCombo = [this, colours](const char* name) {
    auto* combo = new QComboBox(colours);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setIconSize(QSize(kColorItemWidth, kColorItemHeight));
    for (uint32_t c : colorTable_) {
      combo->addItem(colourSwatch(c), QString(), static_cast<uint>(c));
      // The items have an icon and no text, so a screen reader would have nothing to say without
      // this role.
      combo->setItemData(combo->count() - 1, colourItemName(combo->count() - 1, c), Qt::AccessibleTextRole);
    }
    combo->setFixedHeight(kColorItemHeight + 8);
    return combo;
  };
  wColor_ = colourCombo("WColor");
  vColor_ = colourCombo("VColor");
  sColor_ = colourCombo("SColor");
  wColor_->setCurrentIndex(15);
  vColor_->setCurrentIndex(15);
  sColor_->setCurrentIndex(3);
  const std::pair<QString, QComboBox*> colourRows[] = {{QStringLiteral("Wi&ggle"), wColor_},
                                                       {QStringLiteral("&Fill"), vColor_},
                                                       {QStringLiteral("&Selected"), sColor_}};
  int r = 0;
  for (const auto& [caption, combo] : colourRows) {
    auto* label = new QLabel(caption, colours);
    // A label's Alt letter works only through its buddy: it moves the focus to the combo beside
    // the caption.
    label->setBuddy(combo);
    colourGrid->addWidget(label, r, 0);
    colourGrid->addWidget(combo, r, 1);
    ++r;
  }
  row->addWidget(colours);

  // Scales and gains: a spring-loaded slider and an edit per row.
  QGroupBox* scale = group(optPanel_, QStringLiteral(" Scale"));
  scale->setObjectName(QStringLiteral("ScaleBox"));
  auto* scaleGrid = tightLayout<QGridLayout>(scale);
  scaleGrid->setVerticalSpacing(0);
  // Position 0 is the rest position and means no change. SliderScroll reads the position as
  // hundredths, so the lower end of -100 is what makes the factor there exactly one half or two.
  auto slider = [this, scale](const char* name) {
    auto* s = new TScrollSlider(scale);
    s->setObjectName(QString::fromLatin1(name));
    s->SetMin(-100);
    s->SetPosition(0);
    s->setFixedWidth(90);
    s->setFixedHeight(16);
    s->OnScroll = [this, s](int code) { SliderScroll(s, code); };
    return s;
  };
  auto edit = [scale](const char* name, const QString& hint = QString()) {
    auto* e = new QLineEdit(scale);
    e->setObjectName(QString::fromLatin1(name));
    // The width is measured from the edit's own font and style, so the edit has to exist before it
    // can be sized.
    e->setFixedWidth(ScaleEditWidth(*e));
    e->setFixedHeight(17);
    if (!hint.isEmpty()) {
      e->setToolTip(hint);
      e->setStatusTip(hint);
    }
    return e;
  };
  auto button = [this, scale](const char* name, const QString& text, const QString& hint,
                              const QString& accessibleName) {
    auto* b = new QToolButton(scale);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    // The glyph says nothing to a screen reader.
    b->setAccessibleName(accessibleName);
    b->setAutoRaise(true);
    b->setFixedSize(20, 17);
    return b;
  };
  posiSlider_ = slider("PosiSlider");
  timeSlider_ = slider("TimeSlider");
  wGainSlider_ = slider("WGainSlider");
  cGainSlider_ = slider("CGainSlider");
  trEd_ = edit("TrEd");
  tmEd_ = edit("TmEd");
  const QString wheelHint = QStringLiteral("Use Mouse Wheel to Adjust Gain");
  gwEd_ = edit("GwEd", wheelHint);
  gcEd_ = edit("GcEd", wheelHint);
  btnZoomAH_ = button("BtnZoomAH", QStringLiteral("<>"), QStringLiteral("Zoom to fit"),
                      QStringLiteral("Zoom to fit (traces)"));
  btnZoomAV_ = button("BtnZoomAV", QStringLiteral("^v"), QStringLiteral("Zoom to fit"),
                      QStringLiteral("Zoom to fit (time)"));
  btnAutoWGain_ = button("BtnAutoWGain", QStringLiteral("A"), QStringLiteral("Wiggle Auto Gain "),
                         QStringLiteral("Wiggle Auto Gain"));
  btnAutoCGain_ = button("BtnAutoCGain", QStringLiteral("A"), QStringLiteral("Color Auto Gain "),
                         QStringLiteral("Color Auto Gain"));
  for (QToolButton* b : {btnAutoWGain_, btnAutoCGain_}) {
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, Qt::red);
    b->setPalette(pal);
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
  }
  ckGain_ = checkBox(scale, "CkGain", QString());
  // The visible "=" is a separate label, so the box has no caption from which a screen reader
  // could take a name.
  ckGain_->setAccessibleName(QStringLiteral("Same gain for wiggles and colours"));
  ckGain_->setChecked(true);
  const std::pair<QString, TScrollSlider*> sliderRows[] = {{QStringLiteral("&Traces"), posiSlider_},
                                                           {QStringLiteral("Ti&me"), timeSlider_},
                                                           {QStringLiteral("Gain-w"), wGainSlider_},
                                                           {QStringLiteral("Gain-c"), cGainSlider_}};
  r = 0;
  for (const auto& [caption, s] : sliderRows) {
    auto* label = new QLabel(caption, scale);
    label->setBuddy(s);
    scaleGrid->addWidget(label, r, 0);
    scaleGrid->addWidget(s, r, 1);
    ++r;
  }
  scaleGrid->addWidget(trEd_, 0, 2);
  scaleGrid->addWidget(tmEd_, 1, 2);
  scaleGrid->addWidget(gwEd_, 2, 2);
  scaleGrid->addWidget(gcEd_, 3, 2);
  scaleGrid->addWidget(new QLabel(QStringLiteral("trc/cm"), scale), 0, 3);
  scaleGrid->addWidget(new QLabel(QStringLiteral("cm/sec"), scale), 1, 3);
  scaleGrid->addWidget(btnZoomAH_, 0, 4);
  scaleGrid->addWidget(btnZoomAV_, 1, 4);
  scaleGrid->addWidget(btnAutoWGain_, 2, 4);
  scaleGrid->addWidget(btnAutoCGain_, 3, 4);
  auto* link = new QWidget(scale);
  auto* linkRow = new QHBoxLayout(link);
  linkRow->setContentsMargins(0, 0, 0, 0);
  linkRow->setSpacing(1);
  linkRow->addWidget(new QLabel(QStringLiteral("="), link));
  linkRow->addWidget(ckGain_);
  // Spans rows 2 and 3, so that the link box stands beside both gain edits it ties together.
  scaleGrid->addWidget(link, 2, 3, 2, 1);
  row->addWidget(scale);

  // Direction.
  QGroupBox* direction = group(optPanel_, QStringLiteral("Direction"));
  direction->setObjectName(QStringLiteral("DirectionBox"));
  auto* directionColumn = tightLayout<QVBoxLayout>(direction);
  rbNorm_ = radioButton(direction, "RbNorm", QStringLiteral("N&ormal"));
  rbRev_ = radioButton(direction, "RbRev", QStringLiteral("&Reversed"));
  rbNorm_->setChecked(true);
  directionColumn->addWidget(rbNorm_);
  directionColumn->addWidget(rbRev_);
  directionColumn->addStretch(1);
  row->addWidget(direction);

  // Processing switches.
  QGroupBox* processing = group(optPanel_, QStringLiteral("Processing"));
  processing->setObjectName(QStringLiteral("ProcessingBox"));
  auto* procGrid = tightLayout<QGridLayout>(processing);
  const QString agcHint = QStringLiteral("Apply Automatic Gain Control");
  ckInv_ = checkBox(processing, "CkInv", QStringLiteral("&Inversion"), QStringLiteral("Sample inversion"));
  ckFlt_ = checkBox(processing, "CkFlt", QStringLiteral("Fi&lter"), QStringLiteral("Apply Bandpass Filter"));
  ckAgc_ = checkBox(processing, "CkAgc", QStringLiteral("&Agc"), agcHint);
  ckWgt_ = checkBox(processing, "CkWgt", QStringLiteral("&Weight"), agcHint);
  ckNrm_ = checkBox(processing, "CkNrm", QStringLiteral("&Norm"), agcHint);
  procGrid->addWidget(ckInv_, 0, 0);
  procGrid->addWidget(ckFlt_, 1, 0);
  procGrid->addWidget(ckAgc_, 2, 0);
  procGrid->addWidget(ckWgt_, 0, 1);
  procGrid->addWidget(ckNrm_, 1, 1);
  row->addWidget(processing);

  ckDelay_ = checkBox(optPanel_, "CkDelay", QStringLiteral("Use &Delay  Header"),
                      QStringLiteral("Apply Delay from Header"));
  row->addWidget(ckDelay_, 0, Qt::AlignVCenter);
  row->addStretch(1);

  // The two radio groups are exclusive each on its own.
  auto* fillGroup = new QButtonGroup(fill);
  for (QRadioButton* rb : {rbFilNon_, rbFilPos_, rbFilNeg_}) fillGroup->addButton(rb);
  auto* directionGroup = new QButtonGroup(direction);
  directionGroup->addButton(rbNorm_);
  directionGroup->addButton(rbRev_);

  // Handlers. They follow the state, not the click (the keyboard and assistive technologies switch
  // the boxes too); filling the controls changes them as well, which the updating flag covers.
  for (QCheckBox* b : {ckWiggle_, ckGray_, ckColor_})
    connect(b, &QCheckBox::toggled, this, [this, b] { DisplayModeClick(b); });
  // Changing a choice toggles two buttons, the one going off and the one going on. Acting only on
  // the second gives one change of the view per choice, made when the new button is already
  // checked.
  for (QRadioButton* rb : {rbFilNon_, rbFilPos_, rbFilNeg_})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) FillClick();
    });
  for (QComboBox* c : {wColor_, vColor_, sColor_})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { ColorChange(); });
  connect(ckTlines_, &QCheckBox::toggled, this, [this] { TimeLinesClick(); });
  for (QRadioButton* rb : {rbNorm_, rbRev_})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) DirectionClick();
    });
  for (QCheckBox* b : {ckInv_, ckFlt_, ckAgc_, ckWgt_, ckNrm_})
    connect(b, &QCheckBox::toggled, this, [this] { ProcessingClick(); });
  connect(ckDelay_, &QCheckBox::toggled, this, [this] { DelayClick(); });
  connect(ckGain_, &QCheckBox::toggled, this, [this] { GainLinkClick(); });
  connect(trEd_, &QLineEdit::returnPressed, this, [this] { ScaleEditDone(trEd_); });
  connect(tmEd_, &QLineEdit::returnPressed, this, [this] { ScaleEditDone(tmEd_); });
  connect(gwEd_, &QLineEdit::returnPressed, this, [this] { GainEditDone(gwEd_); });
  connect(gcEd_, &QLineEdit::returnPressed, this, [this] { GainEditDone(gcEd_); });
  connect(btnZoomAH_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(7); });
  connect(btnZoomAV_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(6); });
  connect(btnAutoWGain_, &QToolButton::clicked, this, [this] { AutoGainClick(true); });
  connect(btnAutoCGain_, &QToolButton::clicked, this, [this] { AutoGainClick(false); });

  // Leaving a scale edit is seen here.
  for (QLineEdit* e : {trEd_, tmEd_, gwEd_, gcEd_}) e->installEventFilter(this);
}

// ----- filling the controls -----

void TDisplayControls::UpdateScaleEdits() {
  // Shows the view's present values in all four edits. Setting a text from code emits no
  // returnPressed and moves no focus, so neither ScaleEditDone nor GainEditDone runs, and callers
  // need not hold the updating flag. Any text still being typed is replaced.
  const DisplayState& d = seisWin_->Display();
  const std::pair<QLineEdit*, double> edits[] = {
      {trEd_, d.TracesPerCm()}, {tmEd_, d.CmPerSec()}, {gwEd_, d.wiggleGain}, {gcEd_, d.colorGain}};
  for (const auto& [e, value] : edits) {
    e->setText(formatG(value));
    // A text wider than the edit after all shows its leading digits, not its last ones.
    e->setCursorPosition(0);
  }
}

int TDisplayControls::ScaleEditWidth(const QLineEdit& e) {
  // The widest text "%g" gives for a positive value, with the edit's frame and margins.
  const int text = e.fontMetrics().horizontalAdvance(QStringLiteral("0.000123457"));
  const int frame = e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e);
  const QMargins margins = e.textMargins();
  // 62 pixels is the least width, and 6 are spare room beside the text. With a text of 70, a frame
  // of 1 and no margins the result is 70 + 2 + 6 = 78; with a text of 50 it would be 58, so 62 is
  // used.
  return std::max(62, text + 2 * frame + margins.left() + margins.right() + 6);
}

// Copies the view's whole display state into the controls. The flag is held throughout, because
// each setChecked or setCurrentIndex that changes something fires its signal; a handler that tests
// the flag then returns at once, instead of writing a half filled panel back to the view.
void TDisplayControls::SyncDisplayControls() {
  FlagScope updating(updating_);
  // A fillMode other than 0 or 2 shows as positive, so one of the three buttons is checked
  // whatever the state holds.
  const DisplayState& d = seisWin_->Display();
  (d.fillMode == 0 ? rbFilNon_ : d.fillMode == 2 ? rbFilNeg_ : rbFilPos_)->setChecked(true);
  ckWiggle_->setChecked(d.wiggles);
  // densityMode is 2 for colour and 1 for gray; any other value leaves both boxes off.
  // DisplayModeClick writes the same codes.
  ckColor_->setChecked(d.densityMode == 2);
  ckGray_->setChecked(d.densityMode == 1);
  auto select = [](QComboBox* combo, int index) {
    // An index outside the table selects nothing: with 16 items, 15 is selected but 16 gives -1.
    // ColorChange skips a combo at -1, so the state keeps a colour index the combo can't show.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  };
  select(wColor_, d.wiggleColor);
  select(vColor_, d.fillColor);
  select(sColor_, d.selectedColor);
  (d.reversed ? rbRev_ : rbNorm_)->setChecked(true);
  UpdateScaleEdits();
  ckInv_->setChecked(d.processing.inversionOn);
  ckWgt_->setChecked(d.processing.weightingOn);
  ckFlt_->setChecked(d.processing.bandPassOn);
  ckAgc_->setChecked(d.processing.agcOn);
  ckNrm_->setChecked(d.processing.normOn);
  ckTlines_->setChecked(d.timeLines);
  ckDelay_->setChecked(d.useDelay);
  ckGain_->setChecked(d.gainLinked);
}

// ----- handlers -----

void TDisplayControls::Change(const std::function<void(DisplayState&)>& edit) {
  // The edit works on a copy, and the view receives the whole new state in one SetDisplay call.
  // changing_ is set during that call, so a DisplayChanged arriving from it does not refill the
  // panel. SliderScroll and MouseWheel call SetDisplay without this flag, so a DisplayChanged
  // during theirs does refill it.
  DisplayState d = seisWin_->Display();
  edit(d);
  FlagScope changing(changing_);
  seisWin_->SetDisplay(d);
}

void TDisplayControls::DisplayChanged() {
  // A change made here leaves the controls as the user set them (an edit being typed into stays).
  if (!changing_) SyncDisplayControls();
}

// Gray and colour exclude each other, while wiggles may go with either. With only Gray on,
// checking Color clears Gray and stores wiggles false and densityMode 2. Clearing the last box
// that is on brings Wiggle back, even when Wiggle is the box just cleared.
void TDisplayControls::DisplayModeClick(QCheckBox* clicked) {
  if (updating_) return;
  {
    // The boxes this sets are part of the same change.
    FlagScope updating(updating_);
    // The isChecked test matters because the handler also runs when a box goes off; clearing Gray
    // must not clear Color.
    if (clicked == ckGray_ && ckGray_->isChecked()) ckColor_->setChecked(false);
    if (clicked == ckColor_ && ckColor_->isChecked()) ckGray_->setChecked(false);
    // One display is always on.
    if (!ckWiggle_->isChecked() && !ckGray_->isChecked() && !ckColor_->isChecked())
      ckWiggle_->setChecked(true);
  }
  // The flag is released by now and the boxes have settled, so the state is read from them once,
  // whichever box started the change.
  Change([this](DisplayState& d) {
    d.wiggles = ckWiggle_->isChecked();
    d.densityMode = ckColor_->isChecked() ? 2 : ckGray_->isChecked() ? 1 : 0;
  });
  HardcopyRefresh();
}

// The codes are 0 for none, 1 for positive and 2 for negative, matching what SyncDisplayControls
// reads back.
void TDisplayControls::FillClick() {
  if (updating_) return;
  Change([this](DisplayState& d) {
    d.fillMode = rbFilNon_->isChecked() ? 0 : rbFilNeg_->isChecked() ? 2 : 1;
  });
  HardcopyRefresh();
}

// Serves all three combos and reads each of them, since it isn't told which one changed. A combo
// without a selection leaves its colour in the state as it was.
void TDisplayControls::ColorChange() {
  if (updating_) return;
  Change([this](DisplayState& d) {
    if (wColor_->currentIndex() >= 0) d.wiggleColor = wColor_->currentIndex();
    if (vColor_->currentIndex() >= 0) d.fillColor = vColor_->currentIndex();
    if (sColor_->currentIndex() >= 0) d.selectedColor = sColor_->currentIndex();
  });
  HardcopyRefresh();
}

void TDisplayControls::TimeLinesClick() {
  if (updating_) return;
  Change([this](DisplayState& d) { d.timeLines = ckTlines_->isChecked(); });
  HardcopyRefresh();
}

// Besides the view and the hardcopy, the header list is asked to refresh, which no other handler
// here does.
void TDisplayControls::DirectionClick() {
  if (updating_) return;
  Change([this](DisplayState& d) { d.reversed = !rbNorm_->isChecked(); });
  HardcopyRefresh();
  RefreshHdrList();
}

// One handler for the five switches. It takes over all of them from the boxes, so a filter that is
// refused still lets the other switches through.
void TDisplayControls::ProcessingClick() {
  if (updating_) return;
  const ProcessingParams& now = seisWin_->Display().processing;
  // The corners are checked only on the step from off to on. A filter that is already running
  // isn't checked again when another switch changes.
  if (ckFlt_->isChecked() && !now.bandPassOn) {
    // Switched on: only with corners a filter can run with.
    const double corners[4] = {now.f1, now.f2, now.f3, now.f4};
    const FilterCornersCheck check = CheckFilterCorners(corners);
    if (!check.ok) {
      {
        // Clearing the box fires toggled again. The flag keeps that from running this handler a
        // second time inside itself; the Change below then reads the cleared box and stores the
        // filter as off.
        FlagScope updating(updating_);
        ckFlt_->setChecked(false);
      }
      messages_.ShowAlert("Error : " + check.error);
    }
  }
  Change([this](DisplayState& d) {
    ProcessingParams& p = d.processing;
    p.inversionOn = ckInv_->isChecked();
    p.weightingOn = ckWgt_->isChecked();
    // The window length is looked at only when the AGC switch itself changes. A window that isn't
    // positive becomes 1000 ms, since the gain needs a length to work over: 0 becomes 1000, while
    // 250 stays. Writing the test as !(x > 0) catches a NaN too.
    if (ckAgc_->isChecked() != p.agcOn) {
      if (!(p.agcWindowMs > 0)) p.agcWindowMs = 1000.0f;
      p.agcOn = ckAgc_->isChecked();
    }
    p.normOn = ckNrm_->isChecked();
    p.bandPassOn = ckFlt_->isChecked();
  });
  HardcopyRefresh();
}

void TDisplayControls::DelayClick() {
  if (updating_) return;
  // Without a file the view only keeps the switch for the next header scan.
  Change([this](DisplayState& d) { d.useDelay = ckDelay_->isChecked(); });
}

void TDisplayControls::GainLinkClick() {
  // Only the link is stored here. Gains that differ stay different until the next gain edit,
  // slider move, wheel turn or auto gain.
  Change([this](DisplayState& d) { d.gainLinked = ckGain_->isChecked(); });
}

// On bad text value stays untouched, and the edit gets the focus back with its text selected, so
// that typing replaces it. The caller must stop when this returns false.
bool TDisplayControls::ParseEdit(QLineEdit* edit, double& value) {
  try {
    value = parseReal(edit->text().toStdString());
    return true;
  } catch (const Error& e) {
    edit->setFocus();
    edit->selectAll();
    messages_.ShowAlert(std::string("Error : ") + e.what());
    return false;
  }
}

// Runs on Return and also when the focus leaves the edit, so it is often called with nothing
// typed.
void TDisplayControls::ScaleEditDone(QLineEdit* edit) {
  const bool traces = edit == trEd_;
  double value = 0;
  if (!ParseEdit(edit, value)) return;
  // An infinite scale would leave no room for a trace or a second on the screen.
  if (!(value > 0) || !std::isfinite(value)) {
    messages_.ShowAlert(traces ? "Traces per cm value should be > 0" : "Cm per sec value should be > 0");
    return;
  }
  const DisplayState& d = seisWin_->Display();
  // A value the view already has ends here, without a redraw or a hardcopy refresh. The check has
  // to come before Change, because d refers to the view's own state.
  if (value == (traces ? d.TracesPerCm() : d.CmPerSec())) return;
  Change([traces, value](DisplayState& next) {
    if (traces)
      next.SetTracesPerCm(value);
    else
      next.SetCmPerSec(value);
  });
  HardcopyRefresh();
}

void TDisplayControls::GainEditDone(QLineEdit* edit) {
  // With the link on, the text is copied first and then both edits are read: "2.5" typed for
  // wiggles gives both gains 2.5. With the link off both are read as well, whichever one was left.
  if (ckGain_->isChecked()) (edit == gwEd_ ? gcEd_ : gwEd_)->setText(edit->text());
  // A gain edit's value taken over when it is a positive number; false when it is not.
  auto take = [this](QLineEdit* from, const char* alert, double DisplayState::*gainOf) {
    double gain = 0;
    if (!ParseEdit(from, gain)) return false;
    if (!(gain > 0) || !std::isfinite(gain)) {
      messages_.ShowAlert(alert);
      return false;
    }
    if (gain != seisWin_->Display().*gainOf) {
      // Going through Change matters here. Without changing_, a DisplayChanged caused by the first
      // gain would refill gcEd_ from the view, and the text typed or copied there would be lost
      // before the second take reads it.
      Change([gain, gainOf](DisplayState& d) { d.*gainOf = gain; });
      HardcopyRefresh();
    }
    return true;
  };
  // A bad wiggle gain stops the whole step, so bad text that was copied to both edits brings one
  // alert and not two.
  if (!take(gwEd_, "Wgain should be > 0", &DisplayState::wiggleGain)) return;
  take(gcEd_, "Cgain should be > 0", &DisplayState::colorGain);
}

void TDisplayControls::SliderScroll(TScrollSlider* slider, int code) {
  // The two gain sliders share one drag flag but keep separate base values.
  bool& drag = slider == posiSlider_ ? posiDrag_ : slider == timeSlider_ ? timeDrag_ : gainDrag_;
  // Any code but kTrack ends the drag. Clearing the flag makes the next drag start from the value
  // reached, and the full hardcopy refresh is left until now.
  if (code != TScrollSlider::kTrack) {
    // The knob springs back; the value reached stays.
    drag = false;
    slider->SetPosition(0);
    HardcopyRefresh();
    return;
  }
  DisplayState d = seisWin_->Display();
  // The first step of a drag records the value it starts from, and later steps scale that base,
  // not the value already scaled. Otherwise holding the knob off centre would multiply the change
  // with every event.
  if (!drag) {
    if (slider == posiSlider_)
      posiBase_ = d.TracesPerCm();
    else if (slider == timeSlider_)
      timeBase_ = d.CmPerSec();
    else if (slider == wGainSlider_)
      wGainBase_ = d.wiggleGain;
    else
      cGainBase_ = d.colorGain;
  }
  const int p = slider->Position();
  const double c = p / 100.0;
  // Halves at one end and doubles at the other.
  auto grow = [p, c](double base) { return p <= 0 ? base / (1 - c) : base * (1 + c); };
  if (slider == posiSlider_) {
    // Traces per cm run the other way from the rest: moving right spreads the traces. From a base
    // of 10, position -100 gives 10 * 2 = 20, position 50 gives 10 / 1.5 = 6.67 and position 100
    // gives 5.
    d.SetTracesPerCm(p <= 0 ? posiBase_ * (1 - c) : posiBase_ / (1 + c));
  } else if (slider == timeSlider_) {
    d.SetCmPerSec(grow(timeBase_));
  } else if (slider == wGainSlider_) {
    // At position 50 a gain of 2 becomes 2 * 1.5 = 3, at -100 it becomes 2 / 2 = 1. With the link
    // on the other gain takes the same result, not the same factor, so gains of 2 and 5 both
    // become 3.
    d.wiggleGain = grow(wGainBase_);
    if (ckGain_->isChecked()) d.colorGain = d.wiggleGain;
  } else {
    d.colorGain = grow(cGainBase_);
    if (ckGain_->isChecked()) d.wiggleGain = d.colorGain;
  }
  seisWin_->SetDisplay(d);
  // While the knob moves only the outline hook is called; the refresh hook follows when the drag
  // ends.
  HardcopyOutline();
  drag = true;
  UpdateScaleEdits();
}

// The wheel acts on the edit under the pointer, whether or not it has the focus. False means the
// pointer was over none of them and nothing changed, so the caller can use the wheel event
// otherwise.
bool TDisplayControls::MouseWheel(int delta, const QPoint& globalPos) {
  // A delta of 120 gives 1 + 0.24 = 1.24, and -120 gives 1 / 1.24, about 0.806. Using the inverse
  // means that equal turns up and down return to the starting value, apart from rounding.
  double f = 1 + 0.002 * std::abs(delta);
  if (delta < 0) f = 1 / f;
  auto under = [&globalPos](QWidget* w) {
    return w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPos);
  };
  DisplayState d = seisWin_->Display();
  if (under(gwEd_)) {
    d.wiggleGain *= f;
    if (ckGain_->isChecked()) d.colorGain = d.wiggleGain;
  } else if (under(gcEd_)) {
    d.colorGain *= f;
    if (ckGain_->isChecked()) d.wiggleGain = d.colorGain;
  } else if (under(trEd_)) {
    d.SetTracesPerCm(d.TracesPerCm() * f);
  } else if (under(tmEd_)) {
    d.SetCmPerSec(d.CmPerSec() * f);
  } else {
    return false;
  }
  seisWin_->SetDisplay(d);
  UpdateScaleEdits();
  HardcopyOutline();
  // The recorded base of a gain drag is out of date now. The next slider step takes a new one from
  // the gain the wheel has set.
  gainDrag_ = false;
  return true;
}

void TDisplayControls::AutoGainClick(bool wiggle) {
  // With the link on either button asks for both gains with 3; otherwise 1 is the wiggle gain and
  // 2 the colour gain. The results are then read back from the view into the edits.
  seisWin_->AutoGain(ckGain_->isChecked() ? 3 : (wiggle ? 1 : 2));
  UpdateScaleEdits();
  HardcopyRefresh();
}

void TDisplayControls::DefaultsShown() {
  // Refills the panel even while changing_ is set, where DisplayChanged would leave it alone.
  SyncDisplayControls();
  HardcopyRefresh();
}

void TDisplayControls::HardcopyRefresh() {
  // Each hook may be left unset. Calling an empty std::function throws, hence the test here and in
  // the next two methods.
  if (hooks_.hardcopyRefresh) hooks_.hardcopyRefresh();
}

void TDisplayControls::HardcopyOutline() {
  if (hooks_.hardcopyOutline) hooks_.hardcopyOutline();
}

void TDisplayControls::RefreshHdrList() {
  if (hooks_.refreshHdrList) hooks_.refreshHdrList();
}

// ----- events -----

bool TDisplayControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Leaving an edit (not the window losing the activation, as when a message box comes up).
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A message box from ParseEdit takes the activation from this window. If that counted as
    // leaving, the same bad text would be checked again and raise another alert. The popup reason
    // covers the edit's context menu, during which the text isn't finished.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == trEd_ || watched == tmEd_)
        ScaleEditDone(static_cast<QLineEdit*>(watched));
      else if (watched == gwEd_ || watched == gcEd_)
        GainEditDone(static_cast<QLineEdit*>(watched));
    }
  }
  // The base class doesn't consume the event, so the edit still gets its own focus handling after
  // the value has been taken.
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumbra
