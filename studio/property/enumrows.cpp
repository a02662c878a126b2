// The enum mapping rows (a local value-to-text table or a project enum table), the folder
// button of file properties, and small helpers of the editor factory and the row rules.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"

#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace vtl {

// Draws a 24 by 24 rounded swatch. The text is trimmed and parsed by QColor, so names and hex
// forms both work. Empty or unparsable text leaves the fill transparent, so just the grey outline
// shows.
QIcon colorSwatch(const QString &colour)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    const QColor parsed(colour.trimmed());
    painter.setBrush(parsed.isValid() ? QBrush(parsed) : QBrush(Qt::transparent));
    painter.drawRoundedRect(QRectF(2, 2, 19, 19), 3, 3);
    // The painter has to finish before the image it draws on is converted to a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

void setColorSwatchIcon(QToolButton *button, const QString &colour)
{
    button->setIcon(colorSwatch(colour));
}

// The conversion check returns a problem text that is empty when the expression is acceptable.
// That one string drives both the error state and the tooltip, so a corrected expression also
// clears the old message.
void checkSendValueExpression(SableQt::LineEdit *edit)
{
    const QString problem = CommandEncoder::conversionExpression(QJsonValue(edit->text()));
    edit->setError(!problem.isEmpty());
    edit->setToolTip(problem);
}

// Builds a combo of the project's enum tables plus a button that edits them. Each entry carries
// the table name as its data, and that name is what gets written to the property.
void PropertyEditor::addEnumTableRow(QFormLayout *layout, const PropDef &definition)
{
    auto *box = new QWidget(form);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *combo = new SableQt::ComboBox(box);
    combo->setObjectName(QStringLiteral("enumTableChoice"));
    // The local choice carries an empty string, so picking it stores an empty table name. It is
    // the sole entry when there is no project.
    combo->addItem(tr("本地选项"), QIcon(), QString());
    if (project) {
        const QJsonObject tables = project->enumTables;
        for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
            combo->addItem(it.key(), QIcon(), it.key());
    }
    combo->setCurrentIndex(0);
    selectComboValue(combo, jsonValueText(propertyValue(definition)));
    row->addWidget(combo, 1);
    auto *button = new SableQt::TransparentToolButton(box);
    button->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Edit, SableQt::Theme::Auto));
    button->setObjectName(QStringLiteral("editEnumMapping"));
    button->setAccessibleName(tr("编辑工程枚举"));
    setHintToolTip(button, tr("编辑工程枚举"));
    squareToolButton(button, combo);
    button->setVisible(project != nullptr);
    row->addWidget(button, 0);
    const QString key = definition.key;
    const QPointer<CanvasItem> shown(item);
    // Connected after the initial selection above, so filling the row does not write the property
    // back.
    connect(combo, &SableQt::ComboBox::currentIndexChanged, this, [this, shown, combo, key] {
        // The row belongs to the item it was built for. A late signal after that item was deleted,
        // or after another one became current, must not change the new item.
        if (shown && shown == item)
            applyProperty(key, comboCurrentValue(combo), QString());
    });
    connect(button, &QAbstractButton::clicked, this, [this, key] { editProjectEnum(key); });
    addRow(layout, key, translateString(definition.label), box);
}

void PropertyEditor::addEnumMappingRow(QFormLayout *layout, const PropDef &definition)
{
    auto *button = new SableQt::PushButton(form);
    button->setObjectName(QStringLiteral("editEnumMapping"));
    updateEnumButtonText(button);
    connect(button, &QAbstractButton::clicked, this, [this, button] { editMapping(button); });
    addRow(layout, definition.key, translateString(definition.label), button, definition.helpTopic);
}

// Opens the mapping dialog on the project's tables, then stores the returned tables and writes the
// chosen table name to the given property.
void PropertyEditor::editProjectEnum(const QString &key)
{
    if (!item || !project)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const std::optional<EnumMappingResult> result =
        panelDialogs().editEnumMapping(item->typeName(), item->properties(), project->enumTables, true, window());
    // The dialog can be cancelled, and the selection or project may have changed by the time it
    // returns, so everything is checked again before writing.
    if (!result || !shown || shown != item || !project)
        return;
    // Compared before the assignment below, which would make both sides equal and lose the change.
    const bool tablesChanged = result->enumTables != project->enumTables;
    // The tables are stored before the property is applied, so whatever reacts to the new name
    // already finds its table.
    project->enumTables = result->enumTables;
    applyProperty(key, result->enumTable, QString());
    if (tablesChanged)
        Q_EMIT projectSettingsChanged(QString());
}

// Shows the linked table in the caption: an item whose enumTable is "Status" gives "编辑枚举 ·
// Status", while no item or an empty name gives the plain text.
void PropertyEditor::updateEnumButtonText(QAbstractButton *button)
{
    if (!button)
        return;
    const QString table = item ? jsonValueText(item->property(QStringLiteral("enumTable"))) : QString();
    button->setText(table.isEmpty() ? tr("编辑枚举…") : tr("编辑枚举 · %1").arg(table));
}

// Edits the local mapping and the project tables in one dialog. Values are set directly on the
// item, and one signal at the end reports the whole edit.
void PropertyEditor::editMapping(QAbstractButton *button)
{
    if (!item)
        return;
    EditGuard guard(this);
    const QPointer<CanvasItem> shown(item);
    const QPointer<QAbstractButton> caption(button);
    // This copy is what the dialog starts from and the baseline for detecting changed tables
    // afterwards. Without a project it is empty and the returned tables are not stored.
    const QJsonObject tables = project ? project->enumTables : QJsonObject();
    const std::optional<EnumMappingResult> result =
        panelDialogs().editEnumMapping(item->typeName(), item->properties(), tables, project != nullptr, window());
    if (!result || !shown || shown != item)
        return;
    const auto setIfChanged = [this](const QString &key, const QJsonValue &value) {
        if (item->property(key) != value)
            item->setProperty(key, value);
    };
    setIfChanged(QStringLiteral("textList"), result->textList);
    setIfChanged(QStringLiteral("enumTable"), result->enumTable);
    if (item->typeName() == QLatin1String("LEDIndicator"))
        setIfChanged(QStringLiteral("ledEffects"), result->ledEffects);
    // Exactly one signal is sent: a changed textList with equal tables emits modified, while
    // changed tables emit projectSettingsChanged, which then covers the item's changes too.
    if (!project || result->enumTables == tables) {
        Q_EMIT modified(QString());
    } else {
        project->enumTables = result->enumTables;
        Q_EMIT projectSettingsChanged(QString());
    }
    // The button is held through a QPointer because the form may have been rebuilt during the
    // dialog or by the signals above.
    if (caption)
        updateEnumButtonText(caption);
}

// Picks a file and puts its path in the edit. pointMap takes precedence over dbcFile, and with
// neither set the dialog offers images.
void PropertyEditor::browseForFile(QLineEdit *edit, bool dbcFile, bool pointMap)
{
    if (!edit)
        return;
    EditGuard guard(this);
    const QPointer<QLineEdit> target(edit);
    const QString folder = project ? project->baseDirectory() : QString();
    QString caption;
    QString filter;
    QString start;
    if (pointMap) {
        caption = tr("选择点表文件…");
        filter = tr("JSON 点表 (*.mbmap.json *.json)");
        const QString current = edit->text().trimmed();
        // Resolves a stored relative path against the project folder: "maps/a.json" in /p starts
        // at /p/maps/a.json. An absolute path is kept as it is.
        start = current.isEmpty() ? folder : QDir(folder).absoluteFilePath(current);
    } else if (dbcFile) {
        caption = tr("选择 DBC 文件");
        filter = tr("DBC 文件 (*.dbc)");
    } else {
        caption = tr("选择图片");
        filter = tr("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.svg)");
    }
    const QString chosen = panelDialogs().openFileName(this, caption, start, filter);
    if (chosen.isEmpty() || !target)
        return;
    const QString absolute = QFileInfo(chosen).absoluteFilePath();
    QString stored = absolute;
    if (pointMap && project) {
        stored = QDir(folder).relativeFilePath(absolute);
    } else if (!pointMap && project && !project->filePath.isEmpty()) {
        // Other files become relative only below the folder of a project that has a file path:
        // /p/img/a.png is stored as "img/a.png", but /other/a.png stays absolute.
        const QString relative = QDir(project->baseDirectory()).relativeFilePath(absolute);
        // Another drive gives an absolute path back; a path above the folder starts with "..".
        if (!relative.startsWith(QLatin1String("..")) && QFileInfo(relative).isRelative())
            stored = relative;
    }
    target->setText(stored);
}

// Replaces a value that is no longer among the allowed options, comparing as text. With "1" and
// "2" allowed and "3" stored, a default of "2" is used, while a default of "5" gives the first
// option, "1". An empty list means no restriction, and a permitted value is not rewritten.
void PropertyEditor::coerceOptionValue(CanvasItem &target, const QString &key, const QStringList &allowed)
{
    if (allowed.isEmpty() || allowed.contains(jsonValueText(target.property(key))))
        return;
    const PropDef *definition = target.meta()->findProp(key);
    const QString fallback = definition ? jsonValueText(definition->defaultValue) : QString();
    target.setProperty(key, allowed.contains(fallback) ? fallback : allowed.constFirst());
}

// Refills an existing combo row in place. An empty options list falls back to the options declared
// for the property, and a row whose editor is not a combo is left alone.
void PropertyEditor::refreshComboOptions(const WidgetMeta &meta, const QString &key, const QStringList &options)
{
    auto *combo = qobject_cast<SableQt::ComboBox *>(rows.value(key).editor);
    if (!combo || !item)
        return;
    QStringList values = options;
    if (values.isEmpty()) {
        if (const PropDef *definition = meta.findProp(key))
            values = definition->options;
    }
    setComboItems(combo, values, jsonValueText(item->property(key)));
}

} // namespace vtl
