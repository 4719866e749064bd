#pragma once

#include <QString>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace lumbra {

// The red "Recovery Mode" box of the text and binary header panels: two choices of how to read a
// damaged file's header, the first checked. Hidden until a file opens in recovery mode.
struct RecoveryBox {
  QGroupBox* box = nullptr;
  QRadioButton* first = nullptr;
  QRadioButton* second = nullptr;
};

// Captions carry their "&" mnemonics; the accessible names are the captions without them.
RecoveryBox makeRecoveryBox(QWidget* parent, const QString& firstCaption, const char* firstName,
                            const QString& secondCaption, const char* secondName);

}  // namespace lumbra
