#include "studio/workspace/dbcpointimport.h"

#include "core/can/canchannel.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/cansignalsources.h"
#include "studio/studioshared.h"
#include "studio/workspace/logicjson.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QTableWidgetItem>

namespace vtl {

namespace {

enum SignalColumn { Message = 0, Signal, Key, Unit, Bits, NewName, Group, Status, ColumnCount };

const QString kNamedSignal = QStringLiteral("CAN 信号名称");

class DbcImportDialog : public AppDialog
{
public:
    DbcImportDialog(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);

    QStringList importedNames;

private:
    void fillEndpoints(const QString &endpoint);
    void reloadSource();
    void refreshPreview();
    void applyFilter();
    void updateSummary();
    void setVisibleChecked(bool check);
    void updateGroupColumn();
    QString groupFor(const QString &message) const;
    void browseDbcFile();
    bool commit();
    DataRoute selectedRoute() const;

    ProjectEdits m_edits;
    Project m_project;
    SableQt::ComboBox *m_card = nullptr;
    SableQt::ComboBox *m_endpoint = nullptr;
    SableQt::ComboBox *m_messages = nullptr;
    SableQt::EditableComboBox *m_group = nullptr;
    SableQt::LineEdit *m_search = nullptr;
    SableQt::BodyLabel *m_dbcLabel = nullptr;
    SableQt::BodyLabel *m_warningsTitle = nullptr;
    SableQt::PlainTextEdit *m_warnings = nullptr;
    SableQt::BodyLabel *m_summary = nullptr;
    SableQt::CheckBox *m_autoGroup = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::PushButton *m_browse = nullptr;
    QSharedPointer<const CanDatabase> m_database;
    QString m_browsedDbcPath;
    QString m_channelDbcPath;
    QString m_errorText;
};

DbcImportDialog::DbcImportDialog(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)
    : AppDialog(tr("从 DBC 批量导入数据点"), parent)
    , m_edits(edits)
    , m_project(edits.current ? edits.current() : Project())
{
    setObjectName(QStringLiteral("dbcPointImportDialog"));
    setContentSize(QSize(1160, 770));

    auto *grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_card = new SableQt::ComboBox(this);
    m_card->setObjectName(QStringLiteral("dbcImportCard"));
    m_endpoint = new SableQt::ComboBox(this);
    m_endpoint->setObjectName(QStringLiteral("dbcImportEndpoint"));
    grid->addWidget(new SableQt::BodyLabel(tr("CAN 连接卡"), this), 0, 0);
    grid->addWidget(m_card, 0, 1);
    grid->addWidget(new SableQt::BodyLabel(tr("逻辑子通道"), this), 0, 2);
    grid->addWidget(m_endpoint, 0, 3);
    m_browse = new SableQt::PushButton(tr("选择 DBC 文件…"), this);
    m_browse->setObjectName(QStringLiteral("browseImportDbc"));
    m_dbcLabel = new SableQt::BodyLabel(this);
    m_dbcLabel->setWordWrap(true);
    grid->addWidget(m_browse, 1, 0);
    grid->addWidget(m_dbcLabel, 1, 1, 1, 3);
    // What the reader skipped (a malformed message, multiplexed signals, a statement without
    // its semicolon) would otherwise only show as signals missing from the table.
    m_warningsTitle = new SableQt::BodyLabel(this);
    m_warningsTitle->setObjectName(QStringLiteral("dbcImportWarningsTitle"));
    m_warningsTitle->setTextColor(QColor(0x9D, 0x5D, 0x00), QColor(0xFC, 0xE1, 0x00));
    m_warningsTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_warnings = new SableQt::PlainTextEdit(this);
    m_warnings->setObjectName(QStringLiteral("dbcImportWarnings"));
    m_warnings->setReadOnly(true);
    m_warnings->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_warnings->setFixedHeight(96);
    grid->addWidget(m_warningsTitle, 2, 0);
    grid->addWidget(m_warnings, 2, 1, 1, 3);
    m_warningsTitle->hide();
    m_warnings->hide();
    viewLayout()->addLayout(grid);

    auto *searchRow = new QHBoxLayout();
    m_search = new SableQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("dbcImportSearch"));
    m_search->setPlaceholderText(tr("搜索报文、信号或完整键"));
    m_search->setClearButtonEnabled(true);
    m_messages = new SableQt::ComboBox(this);
    m_messages->setObjectName(QStringLiteral("dbcMessageFilter"));
    auto *selectVisible = new SableQt::PushButton(tr("全选可见"), this);
    selectVisible->setObjectName(QStringLiteral("dbcSelectVisible"));
    auto *clearSelection = new SableQt::PushButton(tr("清空选择"), this);
    clearSelection->setObjectName(QStringLiteral("dbcClearSelection"));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_messages);
    searchRow->addWidget(selectVisible);
    searchRow->addWidget(clearSelection);
    viewLayout()->addLayout(searchRow);

    m_table = new SableQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("dbcImportSignals"));
    setupTableView(m_table, 36);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({tr("报文"), tr("信号名称"), tr("完整键"), tr("单位"), tr("起始位 / 位长"),
                                        tr("新点名称"), tr("分类"), tr("导入状态")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(Key, QHeaderView::Stretch);
    const QList<QPair<int, int>> widths{{0, 168}, {1, 136}, {3, 66}, {4, 108}, {5, 146}, {6, 144}, {7, 132}};
    for (const auto &[column, width] : widths)
        m_table->setColumnWidth(column, width);
    viewLayout()->addWidget(m_table, 1);

    auto *groupRow = new QHBoxLayout();
    m_autoGroup = new SableQt::CheckBox(tr("按报文名称自动设置分类"), this);
    m_autoGroup->setObjectName(QStringLiteral("dbcAutoGroup"));
    m_autoGroup->setChecked(true);
    m_group = new SableQt::EditableComboBox(this);
    m_group->setObjectName(QStringLiteral("dbcImportGroup"));
    m_group->addItem(QString());
    m_group->addItems(dataPointGroupNames(m_project.logic));
    m_group->setPlaceholderText(tr("统一分类（可留空）"));
    m_group->setEnabled(false);
    groupRow->addWidget(m_autoGroup);
    groupRow->addWidget(m_group, 1);
    viewLayout()->addLayout(groupRow);

    m_summary = new SableQt::BodyLabel(this);
    m_summary->setObjectName(QStringLiteral("dbcImportSummary"));
    m_summary->setWordWrap(true);
    viewLayout()->addWidget(m_summary);
    yesButton()->setText(tr("导入所选数据点"));

    {
        const QSignalBlocker blocker(m_card);
        for (const CanSignalSource &source : collectCanSignalSources(m_project.widgets, DataRoute())) {
            if (m_card->findData(source.cardId) < 0)
                m_card->addItem(source.cardId, QIcon(), source.cardId);
        }
        selectComboValue(m_card, route.cardId);
    }
    m_browse->setEnabled(m_card->count() > 0);
    fillEndpoints(route.endpoint);

    connect(m_card, &SableQt::ComboBox::currentIndexChanged, this, [this] { fillEndpoints(QString()); });
    connect(m_endpoint, &SableQt::ComboBox::currentIndexChanged, this, [this] { reloadSource(); });
    connect(m_browse, &QAbstractButton::clicked, this, [this] { browseDbcFile(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_messages, &SableQt::ComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(selectVisible, &QAbstractButton::clicked, this, [this] { setVisibleChecked(true); });
    connect(clearSelection, &QAbstractButton::clicked, this, [this] { setVisibleChecked(false); });
    connect(m_autoGroup, &QAbstractButton::toggled, this, [this](bool checked) {
        m_group->setEnabled(!checked);
        updateGroupColumn();
    });
    connect(m_group, &QLineEdit::textChanged, this, [this] { updateGroupColumn(); });
    connect(m_table, &QTableWidget::itemChanged, this, [this] { updateSummary(); });
    setAcceptCheck([this] { return commit(); });
}

DataRoute DbcImportDialog::selectedRoute() const
{
    return DataRoute{comboCurrentValue(m_card), comboCurrentValue(m_endpoint)};
}

void DbcImportDialog::fillEndpoints(const QString &endpoint)
{
    const bool blocked = m_endpoint->blockSignals(true);
    m_endpoint->clear();
    const QString card = comboCurrentValue(m_card);
    if (!card.isEmpty()) {
        for (const CanSignalSource &source : collectCanSignalSources(m_project.widgets, DataRoute{card, QString()})) {
            if (source.cardId != card)
                continue;
            m_endpoint->addItem(source.endpoint.isEmpty() ? tr("单通道") : source.label, QIcon(), source.endpoint);
        }
    }
    selectComboValue(m_endpoint, endpoint);
    reloadSource();
    m_endpoint->blockSignals(blocked);
}

void DbcImportDialog::reloadSource()
{
    m_browsedDbcPath.clear();
    const DataRoute route = selectedRoute();
    m_channelDbcPath.clear();
    if (!route.cardId.isEmpty()) {
        const QList<CanSignalSource> sources = collectCanSignalSources(m_project.widgets, route);
        for (const CanSignalSource &source : sources) {
            if (source.cardId == route.cardId && source.endpoint == route.endpoint) {
                m_channelDbcPath = source.properties.value(QLatin1String("dbcFile")).toString();
                break;
            }
        }
    }
    refreshPreview();
}

void DbcImportDialog::refreshPreview()
{
    m_errorText.clear();
    const QString path = m_browsedDbcPath.isEmpty() ? m_channelDbcPath : m_browsedDbcPath;
    m_database = loadCanDatabase(&m_project, path, &m_errorText);
    m_dbcLabel->setText(path.isEmpty() ? tr("此通道尚未关联 DBC 文件") : path);
    m_dbcLabel->setToolTip(m_dbcLabel->text());
    const QStringList warnings = m_database ? m_database->warnings : QStringList();
    m_warningsTitle->setText(tr("DBC 文件有 %1 条警告").arg(warnings.size()));
    m_warnings->setPlainText(warnings.join(QLatin1Char('\n')));
    m_warningsTitle->setVisible(!warnings.isEmpty());
    m_warnings->setVisible(!warnings.isEmpty());

    const bool tableBlocked = m_table->blockSignals(true);
    const bool filterBlocked = m_messages->blockSignals(true);
    m_messages->clear();
    m_messages->addItem(tr("全部报文"));
    m_table->setRowCount(0);

    QSet<QString> existing = existingCanSignalKeys(m_project, selectedRoute());
    const QStringList names = dataPointNames(m_project.logic, false);
    QSet<QString> taken(names.cbegin(), names.cend());
    if (m_database) {
        for (const CanMessageDef &message : m_database->messages) {
            if (message.signals.isEmpty())
                continue;
            if (m_messages->findData(message.name) < 0)
                m_messages->addItem(message.name, QIcon(), message.name);
            for (const CanSignalDef &signal : message.signals) {
                const QString key = message.name + QLatin1Char('.') + signal.name;
                const bool skipped = existing.contains(key);
                existing.insert(key);
                QString name = signal.name;
                if (!skipped) {
                    if (taken.contains(name)) {
                        const QString base = message.name + QLatin1Char('_') + signal.name;
                        name = base;
                        for (int n = 2; taken.contains(name); ++n)
                            name = base + QLatin1Char('_') + QString::number(n);
                    }
                    taken.insert(name);
                }
                QString status = tr("待导入");
                if (skipped)
                    status = tr("已存在（跳过）");
                else if (name != signal.name)
                    status = tr("已调整点名");
                const QStringList cells{message.name,
                                        signal.name,
                                        key,
                                        signal.unit,
                                        QStringLiteral("%1 / %2").arg(signal.startBit).arg(signal.bitLength),
                                        skipped ? QString() : name,
                                        skipped ? QString() : groupFor(message.name),
                                        status};
                const int row = m_table->rowCount();
                m_table->insertRow(row);
                for (int c = 0; c < ColumnCount; ++c) {
                    auto *item = new QTableWidgetItem(cells.at(c));
                    item->setToolTip(cells.at(c));
                    if (c == Message) {
                        if (skipped) {
                            item->setCheckState(Qt::Unchecked);
                            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
                        } else {
                            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                            item->setCheckState(Qt::Checked);
                        }
                    }
                    m_table->setItem(row, c, item);
                }
            }
        }
    }
    if (m_card->count() == 0)
        m_errorText = tr("请先在画布添加 CAN 连接卡");
    applyFilter();
    m_messages->blockSignals(filterBlocked);
    m_table->blockSignals(tableBlocked);
}

void DbcImportDialog::applyFilter()
{
    const QString text = m_search->text().trimmed();
    const QString message = comboCurrentValue(m_messages);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const bool hidden = (!message.isEmpty() && m_table->item(r, Message)->text() != message)
                         || !m_table->item(r, Key)->text().contains(text, Qt::CaseInsensitive);
        m_table->setRowHidden(r, hidden);
    }
    updateSummary();
}

void DbcImportDialog::updateSummary()
{
    int visible = 0;
    int selected = 0;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (!m_table->isRowHidden(r))
            ++visible;
        if (m_table->item(r, Message)->checkState() == Qt::Checked)
            ++selected;
    }
    m_summary->setText(m_errorText.isEmpty() ? tr("可见 %1 / 共 %2 个信号，已选 %3 项")
                                                   .arg(visible)
                                                   .arg(m_table->rowCount())
                                                   .arg(selected)
                                             : m_errorText);
    yesButton()->setEnabled(selected > 0 && m_errorText.isEmpty());
}

void DbcImportDialog::setVisibleChecked(bool check)
{
    {
        const QSignalBlocker blocker(m_table);
        for (int r = 0; r < m_table->rowCount(); ++r) {
            QTableWidgetItem *item = m_table->item(r, Message);
            if (!(item->flags() & Qt::ItemIsUserCheckable))
                continue;
            if (!check)
                item->setCheckState(Qt::Unchecked);
            else if (!m_table->isRowHidden(r))
                item->setCheckState(Qt::Checked);
        }
    }
    updateSummary();
}

QString DbcImportDialog::groupFor(const QString &message) const
{
    return m_autoGroup->isChecked() ? message : m_group->text().trimmed();
}

void DbcImportDialog::updateGroupColumn()
{
    const QSignalBlocker blocker(m_table);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, NewName)->text().isEmpty())
            continue;
        const QString group = groupFor(m_table->item(r, Message)->text());
        m_table->item(r, Group)->setText(group);
        m_table->item(r, Group)->setToolTip(group);
    }
}

void DbcImportDialog::browseDbcFile()
{
    const QString base = m_project.baseDirectory();
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("选择 DBC 文件"), base, tr("DBC 文件 (*.dbc)"));
    if (chosen.isEmpty())
        return;
    const QString relative = QDir(base).relativeFilePath(chosen);
    m_browsedDbcPath = m_project.filePath.isEmpty() || relative.startsWith(QLatin1String("../"))
                         ? QFileInfo(chosen).absoluteFilePath()
                         : relative;
    refreshPreview();
}

bool DbcImportDialog::commit()
{
    bool ok = false;
    const DataRoute route = selectedRoute();
    struct Row
    {
        QString key;
        QString name;
        QString unit;
        QString group;
    };
    QList<Row> rows;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, Message)->checkState() != Qt::Checked)
            continue;
        rows.append({m_table->item(r, Key)->text(), m_table->item(r, NewName)->text(), m_table->item(r, Unit)->text(),
                     groupFor(m_table->item(r, Message)->text())});
    }
    const QString channelDbc = m_channelDbcPath;
    const QString browsed = m_browsedDbcPath;
    const QSharedPointer<const CanDatabase> database = m_database;
    QStringList imported;
    m_edits.edit(
        [&](Project &p) {
            const QList<CanSignalSource> sources = collectCanSignalSources(p.widgets, route);
            if (sources.size() != 1 || sources.first().cardId != route.cardId || sources.first().endpoint != route.endpoint
                || sources.first().properties.value(QLatin1String("dbcFile")).toString() != channelDbc)
                return;
            if (loadCanDatabase(&p, browsed.isEmpty() ? channelDbc : browsed) != database)
                return;
            QJsonArray points = p.logic.value(QLatin1String("points")).toArray();
            QSet<QString> existing = existingCanSignalKeys(p, route);
            const QStringList names = dataPointNames(p.logic, false);
            QSet<QString> taken(names.cbegin(), names.cend());
            QStringList groups;
            QStringList made;
            for (const Row &row : rows) {
                if (existing.contains(row.key))
                    continue;
                if (taken.contains(row.name))
                    return;
                QJsonObject point{{QStringLiteral("name"), row.name},
                                  {QStringLiteral("binding"),
                                   QJsonObject{{QStringLiteral("parseMode"), kNamedSignal},
                                               {QStringLiteral("key"), row.key},
                                               {QStringLiteral("sourceCardId"), route.cardId},
                                               {QStringLiteral("sourceEndpoint"), route.endpoint}}},
                                  {QStringLiteral("unit"), row.unit}};
                if (!row.group.isEmpty()) {
                    point.insert(QStringLiteral("group"), row.group);
                    groups << row.group;
                }
                points.append(point);
                existing.insert(row.key);
                taken.insert(row.name);
                made << row.name;
            }
            if (made.isEmpty())
                return;
            if (!browsed.isEmpty() && !storeCardDbcFile(p, route, browsed))
                return;
            p.logic.insert(QStringLiteral("points"), points);
            addDataPointGroups(p, groups);
            imported = made;
            ok = true;
        },
        QString());
    if (ok) {
        importedNames = imported;
        return true;
    }
    m_project = m_edits.current ? m_edits.current() : Project();
    reloadSource();
    m_summary->setText(tr("工程或 DBC 已变化，请重新核对预览"));
    return false;
}

} // namespace

QSet<QString> existingCanSignalKeys(const Project &project, const DataRoute &route)
{
    QSet<QString> keys;
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (!isDevicePoint(point))
            continue;
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        if (binding.value(QLatin1String("parseMode")).toString() == kNamedSignal
            && binding.value(QLatin1String("sourceCardId")).toString() == route.cardId
            && binding.value(QLatin1String("sourceEndpoint")).toString() == route.endpoint)
            keys.insert(binding.value(QLatin1String("key")).toString());
    }
    return keys;
}

bool storeCardDbcFile(Project &project, const DataRoute &route, const QString &path)
{
    const QJsonObject properties = findWidget(project.widgets, route.cardId).value(QLatin1String("properties")).toObject();
    QString key;
    QJsonValue value;
    if (route.endpoint.isEmpty()) {
        key = QStringLiteral("dbcFile");
        value = path;
    } else {
        key = QStringLiteral("canChannels");
        const QList<CanChannel> channels = readCanChannels(properties);
        int index = -1;
        for (int i = 0; i < channels.size(); ++i) {
            if (channels.at(i).id == route.endpoint) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return false;
        QJsonArray array = properties.value(key).toArray();
        QJsonObject entry = array.at(index).toObject();
        entry.insert(QStringLiteral("dbcFile"), path);
        array.replace(index, entry);
        value = array;
    }
    return replaceWidgetProperty(project.widgets, route.cardId, QStringLiteral("CanConfigCard"), key,
                                 properties.value(key), value);
}

QStringList importDbcPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)
{
    DbcImportDialog dialog(edits, route, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.importedNames;
}

} // namespace vtl
