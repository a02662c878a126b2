// Row builders, row states and row actions of the panel whose forms are not in this build
// yet: the binding form, the receive and frame-format rows, the Modbus connection and send
// preview actions, and the row rules of the chart and binding rows. Each adds no row and changes nothing; the binding
// form comes from the panel services meanwhile.
#include "studio/property/propertyeditor.h"

#include "studio/property/panelservices.h"

namespace vtl {

void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    if (panelServices().buildBindingForm)
        panelServices().buildBindingForm(*this, layout);
}

void PropertyEditor::addFrameRows(QFormLayout *, const QString &, const std::function<QJsonObject()> &,
                                  const std::function<void(const QJsonObject &, const QString &)> &)
{
}

void PropertyEditor::addReceiveEditorRow(QFormLayout *, const QString &, ReceiveTarget)
{
}

void PropertyEditor::addReceiveTemplateGroupRow(QFormLayout *, const QString &, const QString &,
                                                const std::function<QString()> &,
                                                const std::function<void(const QString &)> &)
{
}

void PropertyEditor::addReceiveTemplateRow(QFormLayout *, const QString &, ReceiveTarget)
{
}

void PropertyEditor::addReceivePreviewRow(QFormLayout *, const QString &)
{
}

bool PropertyEditor::updateReceiveTemplateGroupRow(const QString &, ReceiveTarget, bool)
{
    return false;
}

void PropertyEditor::configureModbusConnection(const QString &)
{
}

void PropertyEditor::previewSend()
{
}

void PropertyEditor::updateCurveRows()
{
}

void PropertyEditor::updateBindingRows()
{
}

} // namespace vtl
