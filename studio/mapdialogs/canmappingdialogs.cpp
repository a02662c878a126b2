#include "studio/mapdialogs/canmappingdialogs.h"

#include "core/can/canchannel.h"
#include "core/can/caninitialstate.h"
#include "core/can/canreceivefilter.h"
#include "core/can/cansignalset.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/common/themecolor.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/can/cansignalsources.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The mapping read against one source: its DBC file and the card's signal text.
QString checkMappingOnSource(const Project *project, const QJsonObject &properties, const QString &dbcFile,
                             const QString &mappingText, const CanReceiveFilter &filter)
{
    QString error;
    const QSharedPointer<const CanDatabase> database = loadCanDatabase(project, dbcFile, &error);
    if (!error.isEmpty())
        return error;
    const std::optional<CanSignalSet> set =
        buildCanSignalSet(database, properties.value(QLatin1String("canSignals")).toString(), &error);
    if (!set)
        return error;
    const std::optional<CanInitialMapping> mapping = parseCanInitialMapping(*set, mappingText, &error);
    if (!mapping)
        return error;
    if (!canInitialSourceAllowed(*mapping, filter, &error))
        return error;
    return QString();
}

SableQt::TableWidget *mappingTable(QWidget *parent, const QString &first, const QString &second)
{
    auto *table = new SableQt::TableWidget(parent);
    setupTableView(table, 38);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({first, second});
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(64);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, 220);
    return table;
}

SableQt::BodyLabel *problemLine(QWidget *parent, const char *name)
{
    auto *label = new SableQt::BodyLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextColor(SableQt::systemColor(SableQt::SystemColor::Critical, SableQt::Theme::Light),
                        SableQt::systemColor(SableQt::SystemColor::Critical, SableQt::Theme::Dark));
    return label;
}

// What the two CAN card dialogs share: two add buttons and "删除所选" over a two-column
// table, and the problem line under it.
struct RowsDialog
{
    QPointer<AppDialog> dialog;
    SableQt::PushButton *first = nullptr;
    SableQt::PushButton *second = nullptr;
    SableQt::TableWidget *table = nullptr;
    SableQt::BodyLabel *problem = nullptr;
};

struct RowsDialogLook
{
    QString title;
    const char *name;
    QSize size;
    QString hint; // none when empty
    QString firstText;
    const char *firstName;
    QString secondText;
    const char *secondName;
    const char *removeName;
    QString leftHeader;
    QString rightHeader;
    const char *tableName;
    const char *problemName;
};

RowsDialog rowsDialog(QWidget *parent, const RowsDialogLook &look)
{
    RowsDialog parts;
    parts.dialog = new AppDialog(look.title, dialogParentWindow(parent));
    AppDialog *dialog = parts.dialog;
    dialog->setObjectName(QLatin1String(look.name));
    dialog->setContentSize(look.size);
    QWidget *content = dialog->widget();
    if (!look.hint.isEmpty()) {
        auto *hint = new SableQt::CaptionLabel(look.hint, content);
        hint->setWordWrap(true);
        dialog->viewLayout()->addWidget(hint);
    }

    auto *buttons = new QHBoxLayout;
    parts.first = new SableQt::PushButton(look.firstText, content);
    parts.first->setObjectName(QLatin1String(look.firstName));
    parts.second = new SableQt::PushButton(look.secondText, content);
    parts.second->setObjectName(QLatin1String(look.secondName));
    auto *remove = new SableQt::PushButton(translateText("删除所选"), content);
    remove->setObjectName(QLatin1String(look.removeName));
    buttons->addWidget(parts.first);
    buttons->addWidget(parts.second);
    buttons->addStretch(1);
    buttons->addWidget(remove);
    dialog->viewLayout()->addLayout(buttons);

    parts.table = mappingTable(content, look.leftHeader, look.rightHeader);
    parts.table->setObjectName(QLatin1String(look.tableName));
    dialog->viewLayout()->addWidget(parts.table, 1);
    parts.problem = problemLine(content, look.problemName);
    dialog->viewLayout()->addWidget(parts.problem);

    SableQt::TableWidget *table = parts.table;
    QObject::connect(remove, &QAbstractButton::clicked, dialog, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    return parts;
}

// Runs the dialog; the text its accept check left in result, nothing when cancelled.
std::optional<QString> runRowsDialog(QPointer<AppDialog> dialog, const QString &result)
{
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    if (!accepted)
        return std::nullopt;
    return result;
}

QString trimmedCellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The card alone, so the pickers offer this card's channels and nothing else.
QJsonArray cardOnly(const QJsonObject &card)
{
    return QJsonArray{card};
}

} // namespace

QString checkCanCardReceiveSettings(const Project *project, const QJsonObject &cardProperties,
                                    const QString &mappingText, const QString &filterText)
{
    QString error;
    const std::optional<CanReceiveFilter> filter = parseCanReceiveFilter(filterText, &error);
    if (!filter)
        return error;
    if (mappingText.trimmed().isEmpty())
        return QString();
    // Every channel opens with its own DBC file at run time, so the mapping must hold on each.
    const QList<CanChannel> channels = readCanChannels(cardProperties);
    if (channels.isEmpty())
        return checkMappingOnSource(project, cardProperties,
                                    cardProperties.value(QLatin1String("dbcFile")).toString().trimmed(), mappingText,
                                    *filter);
    for (const CanChannel &channel : channels) {
        const QString problem =
            checkMappingOnSource(project, cardProperties, cardDbcFile(cardProperties, channel), mappingText, *filter);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

void appendMappingRow(QTableWidget *table, const QString &first, const QString &second)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(first));
    table->setItem(row, 1, new QTableWidgetItem(second));
    table->setCurrentCell(row, 0);
}

QStringList tableRowTexts(const QTableWidget *table, QChar separator)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        QString text = trimmedCellText(table, row, 0);
        const QString second = trimmedCellText(table, row, 1);
        if (!second.isEmpty() || separator == QLatin1Char('='))
            text += separator + second;
        texts << text;
    }
    return texts;
}

std::optional<QString> editCanInitialMapping(const Project *project, const QJsonObject &card, QWidget *parent)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString cardId = card.value(QLatin1String("id")).toString();

    const RowsDialog parts = rowsDialog(
        parent, {translateText("发送初值映射"), "canInitialMappingDialog", QSize(720, 435),
                 translateText("先选控制端，再选反馈端。双击表格可重新选择。"), translateText("添加报文映射…"), "addCanMessageMapping",
                 translateText("添加信号映射…"), "addCanSignalMapping", "deleteCanMapping", translateText("控制报文或信号"),
                 translateText("反馈报文或信号"), "canInitialMappingRows", "canInitialMappingProblem"});
    const QPointer<AppDialog> dialog = parts.dialog;
    SableQt::TableWidget *table = parts.table;
    SableQt::BodyLabel *problem = parts.problem;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Comments are kept aside in their order and come back first.
    QStringList comments;
    const QString stored = properties.value(QLatin1String("canTxInitialState")).toString();
    for (const QString &raw : stored.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("//"))) {
            comments << raw;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        appendMappingRow(table, equals < 0 ? line : line.left(equals).trimmed(),
                         equals < 0 ? QString() : line.mid(equals + 1).trimmed());
    }
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);

    const auto pick = [=](bool messageMode, int column, const QString &current) {
        return pickCanMappingReference(project, card, cardId, table, dialog, messageMode, column, current);
    };
    const auto addMapping = [=](bool messageMode) {
        const std::optional<CanSignalPick> control = pick(messageMode, 0, QString());
        if (!control)
            return;
        const std::optional<CanSignalPick> feedback = pick(messageMode, 1, QString());
        if (!feedback)
            return;
        appendMappingRow(table, control->key, feedback->key);
    };
    QObject::connect(parts.first, &QAbstractButton::clicked, dialog, [=] { addMapping(true); });
    QObject::connect(parts.second, &QAbstractButton::clicked, dialog, [=] { addMapping(false); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, dialog, [=](int row, int column) {
        const bool signalMode = trimmedCellText(table, row, 0).contains(QLatin1Char('.'))
                                || trimmedCellText(table, row, 1).contains(QLatin1Char('.'));
        const std::optional<CanSignalPick> chosen = pick(!signalMode, column, trimmedCellText(table, row, column));
        if (!chosen)
            return;
        if (QTableWidgetItem *item = table->item(row, column))
            item->setText(chosen->key);
        else
            table->setItem(row, column, new QTableWidgetItem(chosen->key));
    });

    const QString filterText = properties.value(QLatin1String("canFilter")).toString();
    QString result;
    dialog->setAcceptCheck([&, table, problem] {
        QStringList lines = comments;
        lines += tableRowTexts(table, QLatin1Char('='));
        const QString text = lines.join(QLatin1Char('\n'));
        if (table->rowCount() == 0) {
            result = text;
            return true;
        }
        const QString message = checkCanCardReceiveSettings(project, properties, text, filterText);
        problem->setText(message);
        if (!message.isEmpty())
            return false;
        result = text;
        return true;
    });
    return runRowsDialog(dialog, result);
}

std::optional<QString> editCanReceiveFilter(const Project *project, const QJsonObject &card, QWidget *parent)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString cardId = card.value(QLatin1String("id")).toString();

    const RowsDialog parts =
        rowsDialog(parent, {translateText("CAN 接收过滤"), "canReceiveFilterDialog", QSize(610, 385), QString(),
                            translateText("从报文选择…"), "chooseCanFilterMessage", translateText("添加 ID 或范围"),
                            "addCanFilterRange", "deleteCanFilterRange", translateText("起始 ID"),
                            translateText("结束 ID（可空）"), "canReceiveFilterRows", "canReceiveFilterProblem"});
    const QPointer<AppDialog> dialog = parts.dialog;
    SableQt::TableWidget *table = parts.table;
    SableQt::BodyLabel *problem = parts.problem;

    QString stored = properties.value(QLatin1String("canFilter")).toString();
    stored.replace(QChar(0xFF0C), QLatin1Char(','));
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString &part : stored.split(separators, Qt::SkipEmptyParts)) {
        const int dash = part.indexOf(QLatin1Char('-'));
        appendMappingRow(table, dash < 0 ? part : part.left(dash), dash < 0 ? QString() : part.mid(dash + 1));
    }
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);

    QObject::connect(parts.first, &QAbstractButton::clicked, dialog, [=] {
        const std::optional<CanSignalPick> chosen =
            chooseCanMessage(project, cardOnly(card), DataRoute{cardId, QString()}, QString(), dialog, true);
        if (chosen)
            appendMappingRow(table, chosen->key, QString());
    });
    QObject::connect(parts.second, &QAbstractButton::clicked, dialog, [table] {
        appendMappingRow(table, QString(), QString());
        table->editItem(table->item(table->rowCount() - 1, 0));
    });

    const QString mappingText = properties.value(QLatin1String("canTxInitialState")).toString();
    QString result;
    dialog->setAcceptCheck([&, table, problem] {
        const QString text = tableRowTexts(table, QLatin1Char('-')).join(QLatin1String(", "));
        const QString message = checkCanCardReceiveSettings(project, properties, mappingText, text);
        problem->setText(message);
        if (!message.isEmpty())
            return false;
        result = text;
        return true;
    });
    return runRowsDialog(dialog, result);
}

} // namespace vtl
