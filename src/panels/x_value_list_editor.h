#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

class QLineEdit;

namespace lumbra {

// A key/value editor grid: one row per "key=value" line, the titles "Key" and "Value", the values
// edited in place. Its in-place editor is drawn on a background of choice, cEditColor (by default
// the window colour).
class TxValueListEditor : public QTableWidget {
  Q_OBJECT

 public:
  explicit TxValueListEditor(QWidget* parent = nullptr);

  // The lines "key=value", in row order; setting them rebuilds the rows.
  QStringList Strings() const;
  void SetStrings(const QStringList& lines);
  // The value of the first row with this key ("" when there is none); setting a missing key adds a
  // row.
  QString Values(const QString& key) const;
  void SetValues(const QString& key, const QString& value);
  QString Keys(int row) const;
  // Adds a row at the end (append) or at the top; returns its index.
  int InsertRow(const QString& key, const QString& value, bool append);
  void DeleteRow(int row);
  int FindRow(const QString& key) const;  // -1 when missing

  QColor cEditColor() const { return editColor_; }
  void SetEditColor(const QColor& color);

  // The in-place editor made for the value being edited (null while none is open).
  QLineEdit* CreateEditor(QWidget* parent);
  QLineEdit* Editor() const { return editor_; }

 private:
  QColor editColor_;
  QPointer<QLineEdit> editor_;  // Qt deletes the editor when an edit ends
};

}  // namespace lumbra
