#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace lumbra {

// Names for the parts of composite controls that a screen reader meets on their own, below root:
// an editable combo box's line edit and its list of choices take the combo box's own name (its
// accessible name, else the text of the label whose buddy it is, else its tool tip); a tool bar's
// extension button is "More tools". A part that has a name keeps it.
void nameCompositeParts(QWidget* root);

// What a screen reader says for a colour item that shows only its colour: "Colour 3, #00ff00"
// (index from 0; rgb is red + 256 * green + 65536 * blue).
QString colourItemName(int index, uint32_t rgb);

}  // namespace lumbra
