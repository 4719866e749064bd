/*
 * Lets the user set the byte position and type of the inline and crossline keys, tries them on the
 * open file and reports the grid they give. Refresh fills the controls from what the host returns;
 * Apply and Forget both go through Run, which calls host_.find and handles window events from
 * inside its progress callback. Because clicks arrive in the middle of that pass, running_ locks
 * the controls and turns away a second pass, while stop_ carries a Stop or Escape back to the
 * search as a false return. The host holds the geometry and the remembered keys, so Refresh must
 * follow a change of either.
 */
#include "survey_win/t_key_fields_dlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "codec/header_field.h"
#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "survey/survey_key_rules.h"
#include "survey_win/survey_view_rules.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

// Window events run at most this often (milliseconds) during the pass.
constexpr qint64 kEventInterval = 30;

QString keyText(const SurveyKeyField& key) {
  return QStringLiteral("byte %1 (%2)").arg(key.position).arg(QString::fromLatin1(headerTypeName(key.type)));
}

}  // namespace

// Builds the controls without file data; Refresh has to run before the found text and the keys
// mean anything.
TKeyFieldsDlg::TKeyFieldsDlg(Host host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("KeyFieldsDlg"));
  setWindowTitle(QStringLiteral("Key fields"));
  setAccessibleName(QStringLiteral("Key fields"));
  // Run handles events during a pass, so while the dialog is shown the other windows must not take
  // input.
  setModal(true);
  auto* column = new QVBoxLayout(this);

  // The labels' texts are what a screen reader says of them: no accessible name hides them.
  found_ = new QLabel(this);
  found_->setObjectName(QStringLiteral("KeysFound"));
  found_->setWordWrap(true);
  found_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(found_);

  // Builds one key's group and stores its widgets through the reference parameters, so that the
  // same code fills the il and xl members. The name is a prefix for object names: "Inline" gives
  // InlineBox, InlineByte, InlineType and InlineField.
  auto keyBox = [this, column](const QString& title, const char* name, QSpinBox*& byte, QComboBox*& type,
                               QLabel*& field) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
    box->setAccessibleName(title);
    auto* form = new QFormLayout(box);
    byte = new QSpinBox(box);
    byte->setObjectName(QString::fromLatin1(name) + QStringLiteral("Byte"));
    byte->setAccessibleName(title + QStringLiteral(" byte"));
    // Positions count from 1. This range holds until Refresh sets the upper end to the open file's
    // header size.
    byte->setRange(1, 240);
    type = new QComboBox(box);
    type->setObjectName(QString::fromLatin1(name) + QStringLiteral("Type"));
    type->setAccessibleName(title + QStringLiteral(" type"));
    // The type code travels as item data, so Keys and SetKeys do not depend on the order of the
    // rows.
    for (int i = 0; i < kHeaderTypeCount; ++i)
      type->addItem(QString::fromLatin1(kHeaderTypeNames[i]), kHeaderTypeCodes[i]);
    field = new QLabel(box);
    field->setObjectName(QString::fromLatin1(name) + QStringLiteral("Field"));
    auto* byteLab = new QLabel(QStringLiteral("&Byte"), box);
    byteLab->setBuddy(byte);
    auto* typeLab = new QLabel(QStringLiteral("&Type"), box);
    typeLab->setBuddy(type);
    form->addRow(byteLab, byte);
    form->addRow(typeLab, type);
    form->addRow(QStringLiteral("Field"), field);
    column->addWidget(box);
    // Connected after the type list is filled: adding the first item changes the current index,
    // and ShowFieldNames would then read the crossline controls while they are still null.
    connect(byte, &QSpinBox::valueChanged, this, [this] { ShowFieldNames(); });
    connect(type, &QComboBox::currentIndexChanged, this, [this] { ShowFieldNames(); });
  };
  keyBox(QStringLiteral("Inline key"), "Inline", ilByte_, ilType_, ilName_);
  keyBox(QStringLiteral("Crossline key"), "Crossline", xlByte_, xlType_, xlName_);
  // The labels' own shortcuts differ between the two boxes.
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == xlByte_)
      l->setText(QStringLiteral("B&yte"));
    else if (l->buddy() == xlType_)
      l->setText(QStringLiteral("T&ype"));

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("KeysMessage"));
  message_->setWordWrap(true);
  // Room for two lines is kept from the start, so the controls below do not jump when a short
  // message gives way to a wrapped one.
  message_->setMinimumHeight(2 * message_->fontMetrics().height() + 4);
  column->addWidget(message_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("KeysProgress"));
  progress_->setAccessibleName(QStringLiteral("Progress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);  // no "0%" while no pass runs
  column->addWidget(progress_);

  auto* buttons = new QHBoxLayout;
  auto button = [this, buttons](const QString& text, const char* name, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    b->setToolTip(tip);
    // In a dialog a push button is auto-default and would take over Enter when focused; with this
    // off, Enter stays with Apply, the default button set below.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  applyBtn_ = button(QStringLiteral("&Apply"), "KeysApply",
                     QStringLiteral("Look for the grid with these fields and remember them for the file"));
  stopBtn_ = button(QStringLiteral("&Stop"), "KeysStop", QStringLiteral("Stop the pass over the headers"));
  forgetBtn_ = button(QStringLiteral("&Forget Keys"), "KeysForget",
                      QStringLiteral("Forget the fields chosen for this file and look for the keys again"));
  buttons->addStretch(1);
  closeBtn_ = button(QStringLiteral("Close"), "KeysClose", QStringLiteral("Close the dialog"));
  applyBtn_->setDefault(true);
  column->addLayout(buttons);

  connect(applyBtn_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(stopBtn_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(forgetBtn_, &QPushButton::clicked, this, [this] { Forget(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { reject(); });
  setMinimumWidth(520);
  SyncButtons();
}

SurveyKeys TKeyFieldsDlg::Keys() const {
  return {{ilByte_->value(), ilType_->currentData().toInt()},
          {xlByte_->value(), xlType_->currentData().toInt()}};
}

void TKeyFieldsDlg::SetKeys(const SurveyKeys& keys) {
  ilByte_->setValue(keys.inlineKey.position);
  // findData gives -1 for a type code that is not in the list; max turns that into the first row
  // instead of an empty selection.
  ilType_->setCurrentIndex(std::max(0, ilType_->findData(keys.inlineKey.type)));
  xlByte_->setValue(keys.crosslineKey.position);
  xlType_->setCurrentIndex(std::max(0, xlType_->findData(keys.crosslineKey.type)));
}

// Gives the text for the line under a key: empty without a file, the problem in brackets when the
// field cannot be read, else the catalogue entry.
QString TKeyFieldsDlg::FieldName(const SurveyKeyField& key) const {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f) return {};
  // A field that cannot be read says so at once.
  if (const std::string problem = surveyKeyFieldProblem(key, f->headerRecordSize()); !problem.empty())
    return QStringLiteral("(") + QString::fromStdString(problem) + QStringLiteral(")");
  // Position and type must both match, so a known byte read with another type counts as no field.
  // The first match wins.
  const SeisHdrDescr& d = f->hdrDescr();
  for (int i = 0; i < d.fieldCount(); ++i)
    if (d.position(i) == key.position && d.typeCode(i) == key.type)
      return QString::fromStdString(trimText(d.fieldName(i)) + " - " +
                                    plainFieldDescription(d.description(i)));
  return QStringLiteral("(no field of the catalogue)");
}

void TKeyFieldsDlg::ShowFieldNames() {
  const SurveyKeys k = Keys();
  ilName_->setText(FieldName(k.inlineKey));
  xlName_->setText(FieldName(k.crosslineKey));
}

// Brings the dialog in line with the host's file and geometry. It also clears the message and the
// progress bar, so callers set their own message after it.
void TKeyFieldsDlg::Refresh() {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  const int size = f ? f->headerRecordSize() : 240;
  // Every byte of the header can be typed; a field running past its end is refused on Apply.
  ilByte_->setRange(1, std::max(1, size));
  xlByte_->setRange(1, std::max(1, size));
  const SurveyGeometry* g = host_.geometry ? host_.geometry() : nullptr;
  const bool remembered = host_.remembered && host_.remembered();
  QString text;
  if (!f) {
    text = QStringLiteral("No file is open.");
  } else if (!g) {
    text = QStringLiteral("The geometry has not been looked for.");
  } else {
    // A geometry without a grid skips this sentence and shows its summary alone, with no blank
    // paragraph before it.
    if (g->found)
      text = QStringLiteral("The grid comes from inline %1 and crossline %2, %3.")
                 .arg(keyText(g->keys.inlineKey), keyText(g->keys.crosslineKey),
                      remembered ? QStringLiteral("fields chosen for this file")
                                 : QStringLiteral("found by looking at the headers"));
    // The summary in a paragraph of its own.
    text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QString::fromStdString(g->summary());
  }
  found_->setText(text);
  // The fields shown: those of the grid, else the standard positions.
  SetKeys(g && g->found ? g->keys : SurveyKeys{{189, 4}, {193, 4}});
  // Needed although the controls' signals call it too: when the new keys equal the old ones no
  // signal comes, yet the file behind them may have changed.
  ShowFieldNames();
  message_->clear();
  progress_->setValue(0);
  SyncButtons();
}

// Runs one search with the controls locked. Empty keys ask the host to forget the remembered ones;
// an empty result means that the search was stopped or that the host has no find function.
std::optional<SurveyGeometry> TKeyFieldsDlg::Run(const std::optional<SurveyKeys>& keys) {
  running_ = true;
  // A stop left over from an earlier pass would otherwise end this one at its first progress call.
  stop_ = false;
  SyncButtons();
  progress_->setTextVisible(true);
  message_->setText(QStringLiteral("Reading the trace headers ..."));
  QElapsedTimer clock;
  clock.start();
  // Called by the search with its percentage. With calls at 0, 10 and 35 ms, the first gets
  // through as percent 0, the second is skipped and the third handles events again.
  const Progress progress{[this, &clock](int percent) {
    // At the start too, so that a Stop pressed at once is heard.
    if (percent == 0 || clock.elapsed() >= kEventInterval) {
      progress_->setValue(percent);
      QCoreApplication::processEvents();
      // Restarted after the events, so that time spent on them does not count towards the next
      // interval.
      clock.restart();
    }
    // A Stop click handled just above has already set stop_, so this same call ends the search.
    return !stop_;
  }};
  std::optional<SurveyGeometry> g = host_.find ? host_.find(keys, progress) : std::nullopt;
  // Cleared before SyncButtons, which reads it to unlock the controls.
  running_ = false;
  progress_->setValue(0);
  progress_->setTextVisible(false);
  SyncButtons();
  return g;
}

void TKeyFieldsDlg::Apply() {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  // The buttons are disabled during a pass, but Apply is public and may be called from an event
  // that the pass handles.
  if (!f || running_) return;
  const SurveyKeys keys = Keys();
  // Checked before the pass, so that a bad pair costs no reading and leaves the present grid
  // alone.
  if (const std::string problem = surveyKeysProblem(keys, f->headerRecordSize()); !problem.empty()) {
    message_->setText(QStringLiteral("These fields cannot be keys: ") + QString::fromStdString(problem) +
                      QStringLiteral("."));
    return;
  }
  const std::optional<SurveyGeometry> g = Run(keys);
  if (!g) {
    message_->setText(QStringLiteral("Stopped; the keys stay as they were."));
    return;
  }
  // The host takes the result of chosen keys when it holds a grid. Without one nothing has changed
  // there, so there is no Refresh and the user's entries stay for correction.
  if (!g->found) {
    message_->setText(QStringLiteral("These fields give no grid; the keys stay as they were. ") +
                      QString::fromStdString(g->summary()));
    return;
  }
  Refresh();
  message_->setText(
      QStringLiteral("The grid comes from these fields now; they are remembered for the file."));
}

void TKeyFieldsDlg::Forget() {
  if (running_ || !(host_.file && host_.file())) return;
  const std::optional<SurveyGeometry> g = Run(std::nullopt);
  // Stopping does not bring the forgotten keys back, so the dialog is refreshed here too, unlike
  // after a stopped Apply.
  if (!g) {
    Refresh();
    message_->setText(
        QStringLiteral("The fields chosen for this file are forgotten; the look for the keys was "
                       "stopped."));
    return;
  }
  Refresh();
  message_->setText(
      QStringLiteral("The fields chosen for this file are forgotten; the keys were looked for again."));
}

// Sets what can be used from two facts, an open file and a running pass. Call it whenever either
// changes; Stop is the one button that a pass enables.
void TKeyFieldsDlg::SyncButtons() {
  const bool file = host_.file && host_.file();
  applyBtn_->setEnabled(file && !running_);
  forgetBtn_->setEnabled(file && !running_ && host_.remembered && host_.remembered());
  stopBtn_->setEnabled(running_);
  closeBtn_->setEnabled(!running_);
  // The casts give the list a single element type, which the loop over two widget classes needs.
  for (QWidget* w : {static_cast<QWidget*>(ilByte_), static_cast<QWidget*>(ilType_),
                     static_cast<QWidget*>(xlByte_), static_cast<QWidget*>(xlType_)})
    w->setEnabled(file && !running_);
}

// Close, Escape and the window's close button all end here. During a pass the dialog must outlive
// Run, whose callback uses its members.
void TKeyFieldsDlg::reject() {
  // Escape or the window's close button during the pass stop it; the dialog stays.
  if (running_) {
    stop_ = true;
    return;
  }
  QDialog::reject();
}

}  // namespace lumbra
