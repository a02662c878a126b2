// Row builders, row states and row actions of the panel whose forms are not in this build
// yet: the binding form, the receive and frame-format rows, the bit-profile section, the
// CAN, Modbus connection, send preview and file actions, and the row rules of the input,
// display, card, chart and binding rows. Each adds no row and changes nothing; the binding
// form comes from the panel services meanwhile.
#include "studio/property/propertyeditor.h"

#include "studio/property/panelservices.h"

namespace vtl {

void PropertyEditor::buildBitProfilesForm()
{
}

void PropertyEditor::updateLineEditRows()
{
}

void PropertyEditor::updateDataTableRows()
{
}

void PropertyEditor::updateIndustrialRows()
{
}

void PropertyEditor::updateTextLayoutRows()
{
}

void PropertyEditor::updateDisplayRows()
{
}

void PropertyEditor::updateToggleSwitchRows()
{
}

void PropertyEditor::updateCardReceiveRows()
{
}

void PropertyEditor::updateSourceProblems()
{
}

void PropertyEditor::updateCanRows()
{
}

void PropertyEditor::updateObserverRows()
{
}

} // namespace vtl
