/*
 * Shows a file's text header in an editor and keeps track of whether the text differs from what
 * was loaded. Show fills the editor and stores the same lines in loaded_, the baseline for
 * IsChanged. Text set by the program goes through SetEditorText, which mutes EditorChange, so its
 * callers set the modified state themselves where it matters. Choosing another encoding makes the
 * file read its header again and then repeats Show.
 */
#include "panels/t_text_header.h"

#include <QSignalBlocker>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "panels/recovery_box.h"
#include "data/text_header_text.h"
#include "util/message_services.h"

namespace lumbra {

namespace {

// Header bytes and editor characters correspond one to one (Latin-1); a character the header
// cannot hold becomes a blank.
std::string toBytes(const QString& line) {
  std::string out;
  out.reserve(static_cast<size_t>(line.size()));
  // One byte comes out for each UTF-16 unit, so later columns do not shift: U+00E9 becomes byte
  // 0xE9, U+20AC becomes one blank, and a character stored as a surrogate pair becomes two.
  for (QChar c : line) out += c.unicode() < 256 ? static_cast<char>(c.unicode()) : ' ';
  return out;
}

QLabel* statusPanel(QStatusBar* bar, const QString& text, int width, const char* name) {
  auto* label = new QLabel(text, bar);
  label->setObjectName(QString::fromLatin1(name));
  label->setAccessibleName(text);
  label->setFixedWidth(width);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  bar->addWidget(label);
  return label;
}

}  // namespace

TTextHeader::TTextHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TextHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  const RecoveryBox recovery =
      makeRecoveryBox(this, QStringLiteral("&EBCDIC"), "EbcRb", QStringLiteral("&ASCII"), "AscRb");
  recBox_ = recovery.box;
  ebcRb_ = recovery.first;
  ascRb_ = recovery.second;
  column->addWidget(recBox_);

  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("Editor"));
  editor_->setAccessibleName(QStringLiteral("Text header"));
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // QFontInfo describes the font actually found, which may be a substitute when Courier New is
  // absent. Columns line up only with a fixed pitch. The pixel size is set afterwards because this
  // line can replace the whole font.
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(12);
  editor_->setFont(font);
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on rather than typing a character the header would turn into a blank anyway.
  editor_->setTabChangesFocus(true);
  // The editor has the focus and gets the key presses first, so the Insert key can be caught only
  // by a filter on it.
  editor_->installEventFilter(this);
  column->addWidget(editor_, 1);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar_->setSizeGripEnabled(false);
  status_[0] = statusPanel(statusBar_, QStringLiteral("Col="), 60, "ColPanel");
  status_[1] = statusPanel(statusBar_, QStringLiteral("Row="), 60, "RowPanel");
  status_[2] = statusPanel(statusBar_, QStringLiteral("INS"), 50, "InsPanel");
  column->addWidget(statusBar_);

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] { EditorChange(); });
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] { CaretMoved(); });
  // The state is followed, not the click: the keyboard and assistive technologies switch it too.
  for (QRadioButton* rb : {ebcRb_, ascRb_})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      // A switch toggles both buttons, one off and one on; acting on the one turned on reads the
      // header once.
      if (on) EncodingClick();
    });
}

void TTextHeader::Show(bool recovery) {
  SeisFile* file = ctx_.File();
  if (!file) return;
  {
    // Showing the file's encoding is no choice of the user's.
    const QSignalBlocker quietEbc(ebcRb_), quietAsc(ascRb_);
    ebcRb_->setChecked(file->isEbcdic());
    ascRb_->setChecked(!file->isEbcdic());
  }
  recBox_->setVisible(recovery);
  recovery_ = recovery;
  editor_->setReadOnly(ctx_.ReadOnly());
  loaded_ = textHeaderLines(file->textHeader());
  QStringList lines;
  for (const std::string& line : loaded_)
    lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  SetEditorText(lines.join(QLatin1Char('\n')));
  // Filling the editor was muted, so an earlier modified mark has to be taken back here.
  SetModified(false);
}

void TTextHeader::Clear() {
  SetEditorText(QString());
  loaded_.clear();
}

void TTextHeader::SetEditorText(const QString& text) {
  // setPlainText emits textChanged before it returns. Unless filling_ is set by then, EditorChange
  // would compare the new text with the baseline and announce an edit that the user never made.
  filling_ = true;
  editor_->setUpdatesEnabled(false);
  editor_->setPlainText(text);
  QTextCursor start = editor_->textCursor();
  start.movePosition(QTextCursor::Start);
  editor_->setTextCursor(start);
  editor_->ensureCursorVisible();
  editor_->setUpdatesEnabled(true);
  filling_ = false;
  // Called directly because the cursor signal need not come when the caret's position stays the
  // same, and the panels should match the new text in either case.
  CaretMoved();
}

// Listeners hear only of a switch: typing ten characters into an unmodified header emits
// ModifiedChanged once, while Changed goes out for each edit.
void TTextHeader::SetModified(bool modified) {
  const bool switched = modified != modified_;
  modified_ = modified;
  if (switched) emit ModifiedChanged(modified_);
}

std::vector<std::string> TTextHeader::EditorLines() const {
  std::vector<std::string> lines;
  const QTextDocument* doc = editor_->document();
  // Each text block is one header line. An empty document still has one block, so the result then
  // holds one empty line and not none.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back(toBytes(b.text()));
  return lines;
}

// Compares contents instead of remembering that something was typed, so restoring the loaded text
// by hand ends the modified state.
bool TTextHeader::IsChanged() const { return textHeaderChanged(EditorLines(), loaded_); }

std::array<uint8_t, 3200> TTextHeader::EditedTextHeader() const {
  std::array<uint8_t, 3200> out{};
  composeTextHeader(EditorLines(), out.data());
  return out;
}

bool TTextHeader::LoadFromTextFile(const QString& path) {
  const TextHeaderFileResult result = loadTextHeaderFile(path.toStdString());
  if (!result.ok) {
    if (ctx_.services) ctx_.services->ShowAlert(result.message);
    return false;
  }
  QStringList lines;
  for (const std::string& line : result.lines)
    lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  SetEditorText(lines.join(QLatin1Char('\n')));
  // A read-only file never has its edits marked.
  SetModified(!ctx_.ReadOnly() && IsChanged());
  emit Changed();
  return true;
}

// Writes the editor's current lines, edits included. The modified state stays as it is, because
// the header in the open file has not been changed by this.
bool TTextHeader::SaveToTextFile(const QString& path) {
  std::string message;
  if (!saveTextHeaderFile(path.toStdString(), EditorLines(), message)) {
    if (ctx_.services) ctx_.services->ShowAlert(message);
    return false;
  }
  return true;
}

void TTextHeader::EditorChange() {
  if (filling_ || ctx_.ReadOnly()) return;
  SetModified(IsChanged());
  emit Changed();
}

void TTextHeader::CaretMoved() {
  const QTextCursor c = editor_->textCursor();
  // Qt counts both positions from 0 and the panels from 1, so the start of the text shows Col=1
  // and Row=1.
  status_[0]->setText(QStringLiteral("Col=") + QString::number(c.positionInBlock() + 1));
  status_[1]->setText(QStringLiteral("Row=") + QString::number(c.blockNumber() + 1));
}

void TTextHeader::EncodingClick() {
  SeisFile* file = ctx_.File();
  if (!file) return;
  file->readTextHeader(ebcRb_->isChecked() ? 1 : 0);
  // The header read anew becomes both the editor's text and the new baseline. Passing recovery_
  // back keeps the encoding box as visible as it was.
  Show(recovery_);
}

bool TTextHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only these three modifiers count, so Insert on the keypad, which carries a keypad flag,
    // works too. Shift+Insert and Ctrl+Insert fail the test below and reach the editor as its
    // usual paste and copy keys.
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
      editor_->setOverwriteMode(!editor_->overwriteMode());
      status_[2]->setText(editor_->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumbra
