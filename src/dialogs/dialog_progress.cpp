/*
 * Lets a dialog stay usable while a long loop runs inside it. The loop calls back into step, which
 * moves the bar, runs pending window events and answers whether to go on. A stop asked for during
 * those events sets the abort flag that step returns, and TWorkDialog turns attempts to close the
 * dialog into such a request while work runs. The free functions build the widgets and file
 * dialogs around this.
 */
#include "dialogs/dialog_progress.h"

#include <QCloseEvent>

#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QScreen>
#include <algorithm>

namespace lumbra {

// The callback holds this object's address, so the object must outlive the loop. An earlier abort
// request is not cleared here; that takes Reset.
Progress DialogProgress::progress() {
  last_ = -1;
  sinceEvents_.start();
  QCoreApplication::processEvents();
  return Progress{[this](int percent) { return step(percent); }};
}

bool DialogProgress::step(int percent) {
  // The bar paints itself at once when its value changes: it is given the value only when the
  // window's events run, and only when the whole per cent changed.
  if (sinceEvents_.elapsed() >= kEventInterval) {
    if (percent != last_) {
      last_ = percent;
      if (bar_) bar_->setValue(percent);
    }
    QCoreApplication::processEvents();
    // Restarted after the events, so the time spent handling them does not count towards the next
    // interval.
    sinceEvents_.restart();
  }
  // Read after the events have run, so a click on the abort button handled just above already
  // stops the loop at this call.
  return !abort_;
}

void DialogProgress::Clear() {
  last_ = -1;
  if (bar_) bar_->setValue(0);
}

QPushButton* dialogButton(QWidget* parent, const QString& caption, const char* name,
                          const QString& accessibleName, QStyle::StandardPixmap icon) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessibleName);
  if (icon != QStyle::SP_CustomBase) button->setIcon(parent->style()->standardIcon(icon));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // them.
  button->setAutoDefault(false);
  return button;
}

void fitFileDialog(QFileDialog& dialog) {
  QSize size(900, 560);
  if (const QScreen* screen = dialog.screen()) {
    // Nine tenths of the free screen area: with 800 x 600 available, the size becomes 720 x 540.
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    size = size.boundedTo(room);
  }
  dialog.resize(size);
  // The detail view's size, type and date columns fit their texts; the name column takes the rest.
  if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
}

QProgressBar* dialogProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QStringLiteral("ProgressBar1"));
  bar->setAccessibleName(QStringLiteral("Progress"));
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

QString chooseTextFile(QWidget* parent, const QString& caption, const QString& startDir, bool save) {
  QFileDialog dialog(parent, caption, startDir, QStringLiteral("Text files (*.txt);;All files (*)"));
  dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // fitFileDialog looks for the tree view of Qt's own dialog, so this option is set before it is
  // called.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  fitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void TWorkDialog::reject() {
  if (Working()) {
    StopWork();
    return;
  }
  QDialog::reject();
}

bool TWorkDialog::MayWrite() {
  if (!writeCheck_ || writeCheck_()) return true;
  // The base class is called directly, because this class's reject would only ask for a stop if
  // Working() were already true.
  QDialog::reject();
  return false;
}

void TWorkDialog::StopWork() {
  if (progress_) progress_->RequestAbort();
}

void TWorkDialog::closeEvent(QCloseEvent* event) {
  if (Working()) {
    StopWork();
    // Without ignoring the event, Qt would go on to close the window under the running work.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace lumbra
