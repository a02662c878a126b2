// Sections and rows of the property panel's forms, and the registry that lets the row
// rules find a row by its key.
#include "studio/property/propertyeditor.h"

#include "gui/fieldhelp.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/cards/cardwidget.h"
#include "studio/property/propertywidgets.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The widget a label's mnemonic focuses and screen readers name after the label: the
// editor (or its focus proxy), else the first tab-focusable widget inside it.
QWidget *buddyOf(QWidget *editor)
{
    QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
    if (target->focusPolicy() != Qt::NoFocus)
        return target;
    for (QWidget *child : target->findChildren<QWidget *>()) {
        if (child->focusPolicy() & Qt::TabFocus)
            return child;
    }
    return target;
}

void reseatHiddenRow(QWidget *label, QWidget *editor)
{
    // A form layout with word-wrapped labels keeps a hidden row's place from the last pass
    // in which it was shown and lets it flatten whichever shown row takes that place now:
    // rows then overlap. The row, taken out and put back at once, has no old place.
    QWidget *card = editor ? editor->parentWidget() : nullptr;
    auto *layout = card ? qobject_cast<QFormLayout *>(card->layout()) : nullptr;
    if (!layout)
        return;
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    layout->getWidgetPosition(editor, &row, &role);
    if (row < 0 || role != QFormLayout::FieldRole || layout->itemAt(row, QFormLayout::LabelRole) == nullptr
        || layout->itemAt(row, QFormLayout::LabelRole)->widget() != label)
        return;
    // Putting a label back makes the field its buddy; keep the one the row was given.
    auto *caption = qobject_cast<QLabel *>(label);
    const QPointer<QWidget> buddy = caption ? caption->buddy() : nullptr;
    const QFormLayout::TakeRowResult taken = layout->takeRow(row);
    delete taken.labelItem;
    delete taken.fieldItem;
    layout->insertRow(row, label, editor);
    if (caption)
        caption->setBuddy(buddy);
}

} // namespace

QFormLayout *PropertyEditor::addSection(const QString &title)
{
    auto *card = new SableQt::SimpleCardWidget(form);
    auto *layout = new QFormLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *heading = new SableQt::StrongBodyLabel(title, card);
    layout->addRow(heading);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->addWidget(card);
    return layout;
}

void PropertyEditor::addRow(QFormLayout *layout, const QString &key, const QString &label, QWidget *editor,
                            const QString &helpTopic)
{
    auto *caption = new SableQt::BodyLabel(label, form);
    caption->setWordWrap(true);

    QWidget *labelCell = caption;
    if (const std::optional<HelpTopic> topic = findHelpTopic(helpTopic)) {
        labelCell = new QWidget(form);
        auto *row = new QHBoxLayout(labelCell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(caption, 1);
        QAbstractButton *help = addFieldHelpButton(*topic, labelCell);
        help->setObjectName(QStringLiteral("propertyHelp_") + key);
        row->addWidget(help, 0, Qt::AlignVCenter);
        helpButtons.insert(key, help);
    }
    layout->addRow(labelCell, editor);
    // After the row is in: a form layout makes the field the buddy of a label it is given.
    if (label.isEmpty()) {
        caption->setBuddy(nullptr);
    } else {
        QWidget *buddy = buddyOf(editor);
        caption->setBuddy(buddy);
        buddy->setAccessibleName(label);
    }
    if (!key.isEmpty())
        rows.insert(key, Row{labelCell, editor});

    if (key.endsWith(QLatin1String("Endpoint"))) {
        auto *problem = new ProblemLabel(form);
        addRow(layout, key + QStringLiteral("Problem"), QString(), problem);
        auto *configure = new SableQt::TransparentPushButton(tr("配置 Modbus 连接…"), form);
        configure->setObjectName(QStringLiteral("configureModbusConnection"));
        addRow(layout, key + QStringLiteral("Configure"), QString(), configure);
        configure->hide();
        connect(configure, &QAbstractButton::clicked, this, [this, configure] {
            configureModbusConnection(configure->property("preferredConnection").toString());
        });
    }
}

void PropertyEditor::setRowVisible(const QString &key, bool visible)
{
    const auto it = rows.constFind(key);
    if (it == rows.constEnd())
        return;
    const bool wasShown = (it->label && !it->label->isHidden()) || (it->editor && !it->editor->isHidden());
    if (it->label)
        it->label->setVisible(visible);
    if (it->editor)
        it->editor->setVisible(visible);
    if (!visible && wasShown)
        reseatHiddenRow(it->label, it->editor);
}

} // namespace vtl
