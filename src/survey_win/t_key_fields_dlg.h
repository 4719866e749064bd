#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "survey/survey_geometry.h"
#include "util/progress.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace lumbra {

class SeisFile;

// "Key fields": the inline and crossline key fields of the open file, as found or as the user set
// them, and the geometry they give. The user sets any byte position and type for each key; "Apply"
// checks the pair (surveyKeysProblem) and looks for the grid with it in one pass over the headers,
// with progress and "Stop"; a grid found makes the pair the file's remembered keys. "Forget keys"
// forgets them and looks for the keys again as on a first open.
class TKeyFieldsDlg : public QDialog {
  Q_OBJECT

 public:
  struct Host {
    std::function<SeisFile*()> file;
    // The geometry the window works with (null when none was looked for).
    std::function<const SurveyGeometry*()> geometry;
    // Whether the file has keys the user chose remembered.
    std::function<bool()> remembered;
    // Looks for the geometry with these keys (nullopt: forget the remembered ones and try the
    // usual pairs); the result, or nullopt when progress stopped it. The window takes the result
    // when it holds a grid (and with nullopt keys always).
    std::function<std::optional<SurveyGeometry>(const std::optional<SurveyKeys>& keys,
                                                const Progress& progress)>
        find;
  };

  explicit TKeyFieldsDlg(Host host, QWidget* parent = nullptr);

  // Fills the controls from the file and its geometry (when the dialog opens).
  void Refresh();
  // The buttons' work, for the buttons and tests.
  void Apply();
  void Forget();
  void Stop() { stop_ = true; }
  bool Running() const { return running_; }

  // The keys the controls hold.
  SurveyKeys Keys() const;
  void SetKeys(const SurveyKeys& keys);

  QSpinBox* InlineByte() const { return ilByte_; }
  QComboBox* InlineType() const { return ilType_; }
  QSpinBox* CrosslineByte() const { return xlByte_; }
  QComboBox* CrosslineType() const { return xlType_; }
  QLabel* Found() const { return found_; }
  QLabel* Message() const { return message_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* ApplyButton() const { return applyBtn_; }
  QPushButton* StopButton() const { return stopBtn_; }
  QPushButton* ForgetButton() const { return forgetBtn_; }
  QPushButton* CloseButton() const { return closeBtn_; }

 protected:
  void reject() override;

 private:
  // Runs host_.find with a progress in the dialog; false when it was stopped.
  std::optional<SurveyGeometry> Run(const std::optional<SurveyKeys>& keys);
  void SyncButtons();
  // The catalogue field at the byte and type of a key, for the line under it.
  QString FieldName(const SurveyKeyField& key) const;
  void ShowFieldNames();

  Host host_;
  bool running_ = false;
  bool stop_ = false;
  QSpinBox* ilByte_ = nullptr;
  QComboBox* ilType_ = nullptr;
  QLabel* ilName_ = nullptr;
  QSpinBox* xlByte_ = nullptr;
  QComboBox* xlType_ = nullptr;
  QLabel* xlName_ = nullptr;
  QLabel* found_ = nullptr;
  QLabel* message_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* applyBtn_ = nullptr;
  QPushButton* stopBtn_ = nullptr;
  QPushButton* forgetBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
};

}  // namespace lumbra
