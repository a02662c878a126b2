// The actions of a Modbus slave card's rows: import of a point map, sizing the slave from
// its map, and the register table that sets the slave's initial values.
#include "studio/property/propertyeditor.h"

#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusregisterimage.h"
#include "core/binding/bindingobject.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "runtime/hmi/widgets/modbusslavetable.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"

#include <QVBoxLayout>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFormLayout>
#include <QPointer>
#include <QRegularExpression>

#include <memory>

namespace vtl {

namespace {

// The directory that relative map paths start from. The project's wins; without a project the
// card's own widget supplies it, and a card without a widget gives an empty path.
QString cardBaseDirectory(const Project *project, const CanvasItem &card)
{
    if (project)
        return project->baseDirectory();
    return card.widget() ? card.widget()->baseDirectory() : QString();
}

// Passes the area alone. The slave's own properties reach the table through setPreviewSource, so
// switching the area does not have to repeat them.
void showSlaveTableArea(ModbusSlaveTableWidget *table, const SableQt::ComboBox *area)
{
    table->setProperties(QJsonObject{{QStringLiteral("mbArea"), comboCurrentValue(area)}});
}

} // namespace

// Caption of the initial values button, with the number of entries in the stored text. Commas,
// semicolons and line breaks separate entries, and runs of them count as one: "a=1, b=2;; " splits
// into three parts, the last of them blank, and gives 2. The entries are counted, not checked.
QString slaveInitButtonText(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\n]+"));
    int count = 0;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops empty parts but not those made of spaces, hence the trim.
        if (!part.trimmed().isEmpty())
            ++count;
    }
    if (count == 0)
        return QCoreApplication::translate("vtl", "编辑寄存器初始值…");
    return QCoreApplication::translate("vtl", "编辑寄存器初始值（%1 项）…").arg(count);
}

void PropertyEditor::importModbusMap()
{
    if (!item)
        return;
    EditGuard guard(this);
    panelDialogs().importModbusPoints(projectEdits, DataRoute{item->id(), QString()}, window());
}

// Reads the card's map file, derives slave properties from it and writes them onto the item. An
// unreadable map changes nothing on the item.
void PropertyEditor::initSlaveFromMap()
{
    if (!item)
        return;
    EditGuard guard(this);
    const QString path = jsonValueText(item->property(QStringLiteral("modbusMapFile")));
    const std::optional<ModbusMap> map = loadModbusMapRelative(cardBaseDirectory(project, *item), path);
    if (!map) {
        // Said, not only hidden: the user pressed the button for this map. The row rules
        // then hide the button of a map that cannot be read.
        Q_EMIT message(tr("按点表初始化从站"), tr("Modbus 点表不存在或不可读: %1").arg(path), true);
        updateRows();
        return;
    }
    QString warning;
    // Properties and warning are independent: a map can give properties and still warn about
    // something, so both are looked at below.
    const std::optional<QJsonObject> properties = modbusSlavePropertiesFromMap(*map, &warning);
    if (properties) {
        // The values go straight to the item one by one; the change is announced once after the
        // loop, and the form is then rebuilt to show them.
        for (auto it = properties->constBegin(); it != properties->constEnd(); ++it)
            item->setProperty(it.key(), it.value());
        Q_EMIT modified(QString());
        refresh();
    }
    // The last argument is true when no properties came out, so a warning beside a successful
    // setup is sent with false.
    if (!warning.isEmpty())
        Q_EMIT message(tr("按点表初始化从站"), warning, !properties.has_value());
}

// Edits the initial values in a live register table inside a modal dialog and stores the table's
// text under key. Nothing is written until the accept, and then through applyProperty.
void PropertyEditor::editSlaveInitialValues(const QString &key, QAbstractButton *button)
{
    if (!item)
        return;
    EditGuard guard(this);
    // Item and button are held weakly, because either can be destroyed while the dialog's event
    // loop runs.
    const QPointer<CanvasItem> shown(item);
    const QPointer<QAbstractButton> caption(button);
    const QJsonObject properties = item->properties();
    const QString baseDirectory = cardBaseDirectory(project, *item);

    QPointer<AppDialog> dialog = new AppDialog(tr("Modbus 从站初始值"), window());
    dialog->setObjectName(QStringLiteral("modbusInitialValuesDialog"));
    dialog->setContentSize(QSize(640, 535));
    QWidget *content = dialog->widget();
    auto *areaForm = new QFormLayout();
    auto *area = new SableQt::ComboBox(content);
    area->setObjectName(QStringLiteral("slaveInitArea"));
    addTranslatedComboItems(area, modbusAreaLabels());
    area->setCurrentIndex(0);
    areaForm->addRow(new SableQt::BodyLabel(tr("寄存器区"), content), area);
    dialog->viewLayout()->addLayout(areaForm);
    auto *note = new SableQt::CaptionLabel(tr("双击值可修改，保存后作为从站启动时的初始值。"), content);
    note->setWordWrap(true);
    dialog->viewLayout()->addWidget(note);

    std::unique_ptr<HmiWidget> made(createWidget(QStringLiteral("ModbusSlaveTable"), QJsonObject(), content, baseDirectory));
    // The registry returns the base class; the table functions need the concrete one. If the cast
    // fails the dialog opens without a table.
    auto *preview = dynamic_cast<ModbusSlaveTableWidget *>(made.get());
    if (preview) {
        // Once laid out in the dialog the table belongs to its Qt parent, so the unique_ptr has to
        // let go or it would be deleted twice.
        made.release();
        preview->setObjectName(QStringLiteral("slaveInitPreview"));
        showSlaveTableArea(preview, area);
        preview->setPreviewSource(properties, false, true);
        preview->show();
        dialog->viewLayout()->addWidget(preview, 1);
        // The table is the context object, so the connection ends with it.
        connect(area, &SableQt::ComboBox::currentIndexChanged, preview,
                [preview, area] { showSlaveTableArea(preview, area); });
    }
    const QPointer<ModbusSlaveTableWidget> table(preview);
    // What the table gives before any edit: its own order and spacing, not the stored text's.
    const QString opened = preview ? preview->slaveInitText() : QString();

    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    // Read while the dialog still exists, as the table dies with it. Without a table this and the
    // opened text are both empty, so the comparison below stops the commit.
    const QString text = accepted && table ? table->slaveInitText() : QString();
    delete dialog;
    // The panel may have moved to another item meanwhile; the text belongs to the one the dialog
    // was opened for.
    if (!accepted || !shown || shown != item)
        return;
    // An unchanged table commits nothing, so the accept adds no empty undo step.
    if (text == opened)
        return;
    applyProperty(key, text, QString());
    // The count in the caption comes from the new text; the button can be gone by now if the form
    // was rebuilt.
    if (caption)
        caption->setText(slaveInitButtonText(text));
}

} // namespace vtl
