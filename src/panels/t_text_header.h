#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "panels/header_panel_context.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;

namespace lumbra {

// The text header panel: the 3200-character text header of the open SEG-Y file as 40 lines of 80
// characters in an editor, loaded from and saved to plain text files; nothing reaches the file
// until the main window's "&Update" writes the edited text back.
class TTextHeader : public QWidget {
  Q_OBJECT

 public:
  explicit TTextHeader(QWidget* parent = nullptr);
  void SetContext(HeaderPanelContext context) { ctx_ = std::move(context); }

  // Fills the panel from the open file (recovery: the file's format was not recognised, the
  // encoding choice is shown).
  void Show(bool recovery);
  void Clear();
  bool Modified() const { return modified_; }
  void SetModified(bool modified);
  // The editor's 40 lines differ (trimmed) from the ones last loaded from the file.
  bool IsChanged() const;
  bool Recovery() const { return recovery_; }

  // Reads a text file into the editor (not into the file); an alert when it cannot be opened.
  // False when it could not.
  bool LoadFromTextFile(const QString& path);
  // Writes the editor's 40 lines, trimmed, to a text file; an alert when it cannot be created.
  bool SaveToTextFile(const QString& path);

  // The editor's lines, as single-byte characters.
  std::vector<std::string> EditorLines() const;
  // The text header as the editor holds it now: the 3200 characters "&Update" would write.
  std::array<uint8_t, 3200> EditedTextHeader() const;

  QPlainTextEdit* Editor() const { return editor_; }
  QGroupBox* RecBox() const { return recBox_; }
  QRadioButton* EbcRb() const { return ebcRb_; }
  QRadioButton* AscRb() const { return ascRb_; }
  QLabel* StatusPanel(int i) const { return status_[static_cast<size_t>(i)]; }

 signals:
  // The editor's text was changed by the user (the main window refreshes the update bar).
  void Changed();
  // Modified switched (the directory browser is locked while it is true).
  void ModifiedChanged(bool modified);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EditorChange();
  void CaretMoved();
  void EncodingClick();
  void SetEditorText(const QString& text);

  HeaderPanelContext ctx_;
  QPlainTextEdit* editor_ = nullptr;
  QGroupBox* recBox_ = nullptr;
  QRadioButton* ebcRb_ = nullptr;
  QRadioButton* ascRb_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  std::array<QLabel*, 3> status_{};
  std::vector<std::string> loaded_;
  bool modified_ = false;
  bool recovery_ = false;
  bool filling_ = false;
};

}  // namespace lumbra
