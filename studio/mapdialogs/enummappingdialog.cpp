#include "studio/mapdialogs/enummappingdialog.h"

#include "core/binding/bindingspec.h"
#include "core/i18n/translator.h"
#include "core/project/valuemaps.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QJsonValue>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace vtl {

namespace {

const QString kLed = QStringLiteral("LEDIndicator");
const QString kCombo = QStringLiteral("ComboBox");

QIcon swatchIcon(const QString &text)
{
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 1));
    const QColor color(text.trimmed());
    painter.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::transparent));
    painter.drawRoundedRect(QRectF(1, 1, 15, 15), 3, 3);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// The value edits' error look, built once for both themes.
const QPair<QString, QString> &valueErrorSheets()
{
    static const QPair<QString, QString> sheets = [] {
        const QString pattern =
            QStringLiteral("QLineEdit[sqw=\"LineEdit\"][isError=\"true\"] { border-color: %1; background-color: %2; }");
        const auto sheet = [&](SableQt::Theme theme) {
            return pattern.arg(SableQt::systemColor(SableQt::SystemColor::Critical, theme).name(),
                               SableQt::systemColor(SableQt::SystemColor::CriticalBackground, theme).name());
        };
        return qMakePair(sheet(SableQt::Theme::Light), sheet(SableQt::Theme::Dark));
    }();
    return sheets;
}

struct CollectedRows
{
    QString message;
    QString text;
    QJsonObject effects;
};

class MappingDialog : public AppDialog
{
public:
    MappingDialog(const QString &type, const QJsonObject &properties, const QJsonObject &projectEnumTables,
                  bool allowProjectEnums, QWidget *parent);

    EnumMappingResult result() const { return {ownText, tableName, enumTables, ledEffects}; }

private:
    void reloadRows();
    void addRow(const QString &value, const QString &text, const QString &colour, const QString &effect);
    CollectedRows collectRows();
    QString checkEnumRows();
    bool commitRows();
    void updatePreview();
    QString sourceText() const;
    void saveAsProjectEnum();
    void switchSource();
    void showMessage(const QString &message);
    void addNewRow();
    void deleteCurrentRow();

    SableQt::LineEdit *lineAt(int row, int column) const
    {
        return qobject_cast<SableQt::LineEdit *>(cellInnerWidget(m_table, row, column));
    }

    QJsonObject properties;
    bool isLed = false;
    bool isCombo = false;
    QString typeName;
    QString ownText;
    QString tableName;
    QJsonObject enumTables;
    QJsonObject ledEffects;
    QString loadedText;
    QJsonObject loadedEffects;

    SableQt::ComboBox *m_chooser = nullptr;
    SableQt::LineEdit *m_name = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::LineEdit *m_previewValue = nullptr;
    std::unique_ptr<HmiWidget> m_preview;
    SableQt::BodyLabel *m_message = nullptr;
};

MappingDialog::MappingDialog(const QString &type, const QJsonObject &props, const QJsonObject &projectEnumTables,
                             bool allowProjectEnums, QWidget *parent)
    : AppDialog(translateText("可视化枚举"), parent)
    , properties(props)
    , isLed(type == kLed)
    , isCombo(type == kCombo)
    , typeName(type)
    , ownText(props.value(QLatin1String("textList")).toString())
    , tableName(props.value(QLatin1String("enumTable")).toString())
    , enumTables(projectEnumTables)
    , ledEffects(props.value(QLatin1String("ledEffects")).toObject())
{
    setObjectName(QStringLiteral("enumMappingEditor"));
    setContentSize(QSize(720, 540));
    QWidget *content = widget();

    auto *tableRow = new QWidget(content);
    auto *tableLayout = new QHBoxLayout(tableRow);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_chooser = new SableQt::ComboBox(tableRow);
    m_chooser->setObjectName(QStringLiteral("enumTableChooser"));
    m_chooser->addItem(isCombo ? translateText("新枚举表") : translateText("仅此控件"), QIcon(), QString());
    for (const QString &name : enumTables.keys())
        m_chooser->addItem(name, QIcon(), name);
    const int selected = m_chooser->findData(tableName);
    m_chooser->setCurrentIndex(selected < 0 ? 0 : selected);
    m_name = new SableQt::LineEdit(tableRow);
    m_name->setObjectName(QStringLiteral("enumTableName"));
    m_name->setPlaceholderText(translateText("新枚举表名称"));
    auto *saveAs = new SableQt::PushButton(translateText("另存为工程枚举"), tableRow);
    saveAs->setObjectName(QStringLiteral("saveProjectEnum"));
    tableLayout->addWidget(m_chooser, 1);
    tableLayout->addWidget(m_name, 1);
    tableLayout->addWidget(saveAs);
    tableRow->setVisible(allowProjectEnums);
    viewLayout()->addWidget(tableRow);

    m_table = new SableQt::TableWidget(content);
    m_table->setObjectName(QStringLiteral("enumMappingRows"));
    setupTableView(m_table, 42);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    QStringList headers{translateText("数值"), translateText("文字"), translateText("颜色")};
    if (isLed)
        headers << translateText("灯效");
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    m_table->setColumnWidth(0, 132);
    viewLayout()->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new SableQt::PushButton(translateText("添加"), content);
    add->setObjectName(QStringLiteral("addEnumRow"));
    auto *remove = new SableQt::PushButton(translateText("删除所选"), content);
    remove->setObjectName(QStringLiteral("deleteEnumRow"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    viewLayout()->addLayout(buttons);

    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(new SableQt::BodyLabel(translateText("预览值"), content));
    m_previewValue = new SableQt::LineEdit(content);
    m_previewValue->setObjectName(QStringLiteral("enumPreviewValue"));
    m_previewValue->setMaximumWidth(110);
    const QJsonValue start = props.value(isLed ? QLatin1String("stateValue") : QLatin1String("value"));
    QString startText = start.isString() ? start.toString() : start.isDouble() ? QString::number(start.toDouble())
                        : start.isBool()                    ? (start.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                                            : QString();
    m_previewValue->setText(startText.isEmpty() ? QStringLiteral("0") : startText);
    previewRow->addWidget(m_previewValue);
    m_preview.reset(createWidget(type, props, content, QString()));
    if (m_preview) {
        m_preview->setObjectName(QStringLiteral("enumMappingPreview"));
        m_preview->setMinimumSize(isLed ? QSize(180, 45) : QSize(180, 70));
        QSizePolicy policy = m_preview->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_preview->setSizePolicy(policy);
        previewRow->addWidget(m_preview.get(), 1);
        m_preview->show();
    } else {
        previewRow->addStretch(1);
    }
    viewLayout()->addLayout(previewRow);

    m_message = new SableQt::BodyLabel(content);
    m_message->setObjectName(QStringLiteral("enumMappingMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextColor(SableQt::systemColor(SableQt::SystemColor::Critical, SableQt::Theme::Light),
                            SableQt::systemColor(SableQt::SystemColor::Critical, SableQt::Theme::Dark));
    m_message->hide();
    viewLayout()->addWidget(m_message);

    connect(add, &QAbstractButton::clicked, this, [this] { addNewRow(); });
    connect(remove, &QAbstractButton::clicked, this, [this] { deleteCurrentRow(); });
    connect(m_previewValue, &QLineEdit::textChanged, this, [this] { updatePreview(); });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            [this] { updatePreview(); });
    connect(m_chooser, &SableQt::ComboBox::currentIndexChanged, this, [this] { switchSource(); });
    connect(saveAs, &QAbstractButton::clicked, this, [this] { saveAsProjectEnum(); });
    // The row being edited is the one "删除所选" removes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !m_table->viewport()->isAncestorOf(now))
            return;
        const QPoint centre = now->mapTo(m_table->viewport(), now->rect().center());
        const QModelIndex index = m_table->indexAt(centre);
        if (index.isValid())
            m_table->setCurrentCell(index.row(), index.column());
    });

    reloadRows();
    setAcceptCheck([this] {
        if (isCombo && tableName.isEmpty()) {
            showMessage(translateText("请为枚举表命名并另存为工程枚举"));
            return false;
        }
        return commitRows();
    });
}

QString MappingDialog::sourceText() const
{
    return tableName.isEmpty() ? ownText : enumTables.value(tableName).toString();
}

void MappingDialog::reloadRows()
{
    {
        const QSignalBlocker blocker(m_table);
        m_table->setRowCount(0);
    }
    const QString source = sourceText();
    const EnumMap rows = enumMapByValue(source);
    const LedEffectMap effects = parseLedEffects(ledEffects);
    for (const QString &raw : source.split(QLatin1Char('\n'))) {
        if (raw.trimmed().isEmpty())
            continue;
        const QString value = raw.section(QLatin1Char('='), 0, 0).trimmed();
        const QString key = valueKeyText(QVariant(value));
        const QPair<QString, QString> found = rows.value(key);
        addRow(value, found.first, found.second, effects.value(key));
    }
    loadedEffects = QJsonObject();
    const CollectedRows collected = collectRows();
    if (collected.message.isEmpty()) {
        loadedText = collected.text;
        loadedEffects = collected.effects;
    }
    updatePreview();
}

void MappingDialog::addRow(const QString &value, const QString &text, const QString &colour, const QString &effect)
{
    const QSignalBlocker blocker(m_table);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QStringList captions{translateText("数值"), translateText("文字"), translateText("颜色"), translateText("灯效")};
    const auto prepare = [&](QWidget *cell, int column) {
        cell->setAccessibleName(captions.at(column));
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setPaddedCellWidget(m_table, row, column, cell);
    };

    auto *valueEdit = new SableQt::LineEdit(m_table);
    valueEdit->setText(value);
    SableQt::setCustomStyleSheet(valueEdit, valueErrorSheets().first, valueErrorSheets().second);
    prepare(valueEdit, 0);
    connect(valueEdit, &QLineEdit::textChanged, this, [this] { updatePreview(); });

    auto *textEdit = new SableQt::LineEdit(m_table);
    textEdit->setText(text);
    prepare(textEdit, 1);
    connect(textEdit, &QLineEdit::textChanged, this, [this] { updatePreview(); });

    auto *colourEdit = new SableQt::LineEdit(m_table);
    colourEdit->setPlaceholderText(translateText("自动"));
    colourEdit->setText(colour);
    QAction *pick = colourEdit->addAction(swatchIcon(colour), QLineEdit::TrailingPosition);
    pick->setToolTip(translateText("选择颜色"));
    pick->setObjectName(QStringLiteral("pickEnumColor"));
    prepare(colourEdit, 2);
    const QPointer<SableQt::LineEdit> colourGuard(colourEdit);
    connect(pick, &QAction::triggered, this, [this, colourGuard] {
        if (!colourGuard)
            return;
        colourGuard->setFocus();
        const QColor chosen = pickColor(QColor(colourGuard->text().trimmed()), translateText("选择颜色"), this);
        if (chosen.isValid() && colourGuard)
            colourGuard->setText(chosen.name(QColor::HexRgb).toLower());
    });
    connect(colourEdit, &QLineEdit::textChanged, this, [this, pick](const QString &now) {
        pick->setIcon(swatchIcon(now));
        updatePreview();
    });

    if (isLed) {
        auto *effectBox = new SableQt::ComboBox(m_table);
        effectBox->addItem(translateText("常亮"), QIcon(), QStringLiteral("steady"));
        effectBox->addItem(translateText("熄灭"), QIcon(), QStringLiteral("off"));
        effectBox->addItem(translateText("慢闪（1 秒）"), QIcon(), QStringLiteral("slow"));
        effectBox->addItem(translateText("快闪（0.5 秒）"), QIcon(), QStringLiteral("fast"));
        const int index = effectBox->findData(effect.isEmpty() ? QStringLiteral("steady") : effect);
        effectBox->setCurrentIndex(index < 0 ? 0 : index);
        prepare(effectBox, 3);
        connect(effectBox, &SableQt::ComboBox::currentIndexChanged, this, [this] { updatePreview(); });
    }
}

QString MappingDialog::checkEnumRows()
{
    const int count = m_table->rowCount();
    QStringList keys;
    QHash<QString, int> occurrences;
    for (int row = 0; row < count; ++row) {
        const SableQt::LineEdit *edit = lineAt(row, 0);
        const QString key = edit ? valueKeyText(QVariant(edit->text().trimmed())) : QString();
        keys << key;
        if (!key.isEmpty())
            ++occurrences[key];
    }
    QStringList duplicates;
    for (int row = 0; row < count; ++row) {
        SableQt::LineEdit *edit = lineAt(row, 0);
        if (!edit)
            continue;
        const bool duplicate = !keys.at(row).isEmpty() && occurrences.value(keys.at(row)) > 1;
        const QString message = duplicate ? translateText("第 %1 行的数值重复").arg(row + 1) : QString();
        if (duplicate)
            duplicates << QString::number(row + 1);
        if (edit->isError() != duplicate) {
            edit->setError(duplicate);
            SableQt::repolish(edit);
        }
        if (edit->toolTip() != message) {
            if (message.isEmpty())
                edit->setToolTip(QString());
            else
                setHintToolTip(edit, message);
        }
        if (edit->accessibleDescription() != message)
            edit->setAccessibleDescription(message);
    }
    return duplicates.isEmpty() ? QString() : translateText("第 %1 行包含重复的枚举值").arg(duplicates.join(QLatin1String(", ")));
}

CollectedRows MappingDialog::collectRows()
{
    CollectedRows out;
    out.message = checkEnumRows();
    if (!out.message.isEmpty())
        return out;
    QStringList lines;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString value = lineAt(row, 0) ? lineAt(row, 0)->text().trimmed() : QString();
        const QString key = valueKeyText(QVariant(value));
        const QString text = lineAt(row, 1) ? lineAt(row, 1)->text().trimmed() : QString();
        const QString colour = lineAt(row, 2) ? lineAt(row, 2)->text().trimmed() : QString();
        if (key.isEmpty() || text.isEmpty() || text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\n'))
            || text.contains(QLatin1Char('\r'))) {
            out.message = translateText("请检查第 %1 行的数值和文字").arg(row + 1);
            return out;
        }
        QString line = value + QLatin1Char('=') + text;
        if (!colour.isEmpty())
            line += QLatin1Char('|') + colour;
        lines << line;
        if (isLed) {
            auto *effectBox = qobject_cast<SableQt::ComboBox *>(cellInnerWidget(m_table, row, 3));
            const QString effect = effectBox ? comboCurrentValue(effectBox) : QString();
            if (!effect.isEmpty() && effect != QLatin1String("steady"))
                out.effects.insert(key, effect);
        }
    }
    out.text = lines.join(QLatin1Char('\n'));
    parseEnumMapping(out.text, &out.message);
    return out;
}

void MappingDialog::showMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (m_preview)
        m_preview->setVisible(message.isEmpty());
}

void MappingDialog::updatePreview()
{
    const CollectedRows collected = collectRows();
    showMessage(collected.message);
    if (!collected.message.isEmpty() || !m_preview)
        return;
    QJsonObject props = properties;
    const QString previewValue = m_previewValue->text();
    if (isCombo) {
        const QString name = tableName.isEmpty() ? QStringLiteral("_preview") : tableName;
        props.insert(QStringLiteral("enumTable"), name);
        m_preview->setValueMaps(QJsonObject{{name, collected.text}});
        m_preview->setProperties(props);
        m_preview->setValue(previewValue, BindingSpec());
        return;
    }
    props.insert(QStringLiteral("enumTable"), tableName);
    if (tableName.isEmpty())
        props.insert(QStringLiteral("textList"), collected.text);
    else
        m_preview->setValueMaps(QJsonObject{{tableName, collected.text}});
    if (isLed)
        props.insert(QStringLiteral("ledEffects"), collected.effects);
    props.insert(isLed ? QStringLiteral("stateValue") : QStringLiteral("value"), previewValue);
    m_preview->setProperties(props);
}

bool MappingDialog::commitRows()
{
    const CollectedRows collected = collectRows();
    showMessage(collected.message);
    if (!collected.message.isEmpty())
        return false;
    if (collected.text != loadedText) {
        if (tableName.isEmpty())
            ownText = collected.text;
        else
            enumTables.insert(tableName, collected.text);
        loadedText = collected.text;
    }
    if (isLed && collected.effects != loadedEffects) {
        ledEffects = collected.effects;
        loadedEffects = collected.effects;
    }
    return true;
}

void MappingDialog::switchSource()
{
    if (commitRows()) {
        tableName = comboCurrentValue(m_chooser);
        reloadRows();
        return;
    }
    const QSignalBlocker blocker(m_chooser);
    const int index = m_chooser->findData(tableName);
    m_chooser->setCurrentIndex(index < 0 ? 0 : index);
}

void MappingDialog::saveAsProjectEnum()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || enumTables.contains(name)) {
        m_message->setText(translateText("请填写尚未使用的枚举表名称"));
        m_message->show();
        m_name->setFocus();
        return;
    }
    const CollectedRows collected = collectRows();
    showMessage(collected.message);
    if (!collected.message.isEmpty())
        return;
    // Untouched rows keep the source's own wording, spacing and empty lines included.
    enumTables.insert(name, collected.text == loadedText ? sourceText() : collected.text);
    if (isLed && collected.effects != loadedEffects)
        ledEffects = collected.effects;
    {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->addItem(name, QIcon(), name);
        m_chooser->setCurrentIndex(m_chooser->count() - 1);
    }
    tableName = name;
    reloadRows();
    m_name->clear();
}

void MappingDialog::addNewRow()
{
    addRow(QString(), QString(), QString(), QString());
    updatePreview();
    m_table->doItemsLayout();
    const int row = m_table->rowCount() - 1;
    m_table->setCurrentCell(row, 0);
    m_table->scrollToItem(m_table->item(row, 0));
    if (SableQt::LineEdit *edit = lineAt(row, 0))
        edit->setFocus();
}

void MappingDialog::deleteCurrentRow()
{
    if (m_table->currentRow() >= 0)
        m_table->removeRow(m_table->currentRow());
    updatePreview();
}

} // namespace

std::optional<EnumMappingResult> editEnumMapping(const QString &type, const QJsonObject &properties,
                                                 const QJsonObject &projectEnumTables, bool offerProjectTable,
                                                 QWidget *parent)
{
    QPointer<MappingDialog> dialog =
        new MappingDialog(type, properties, projectEnumTables, offerProjectTable, dialogParentWindow(parent));
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    std::optional<EnumMappingResult> result;
    if (accepted)
        result = dialog->result();
    delete dialog;
    return result;
}

} // namespace vtl
