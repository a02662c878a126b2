/*
 * Shows incoming data in a table, either as one field and value pair per row that is refreshed in
 * place, or as a growing log with configured columns. applyProperties builds the columns and
 * m_columnSources, whose indexes match in log mode. onRuntimeAttached then picks a single feed:
 * received messages, a record timer, or project value changes. All log feeds end in appendRows,
 * which applies the pause and the row limit. Export turns the table's current cells into CSV and
 * writes them through an atomic file helper.
 */
#include "runtime/hmi/widgets/datatablewidget.h"

#include "core/binding/valueconversion.h"
#include "core/common/atomicfile.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/common/sourcefilter.h"
#include "gui/dialoghelpers.h"
#include "gui/savetarget.h"
#include "gui/tablelook.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vtl {

namespace {

// Reserved source name for the column that appendRows fills with the clock time instead of a data
// value.
const QString kTimeField = QStringLiteral("@time");

// Quotes a field only when it needs it, doubling inner quotes first. For example a"b,c becomes
// "a""b,c", while plain text is returned unchanged.
QString tableCsvField(const QString &text)
{
    // A lone CR is quoted too: spreadsheet readers take it as a line end.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString cellText(const QTableWidgetItem *item)
{
    // Cells and headers that were never set have no item, and they read as empty text.
    return item ? item->text() : QString();
}

} // namespace

DataTableWidget::DataTableWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_toolBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(4);
    bar->addStretch(1);
    m_pause = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Pause), m_toolBar);
    m_pause->setObjectName(QStringLiteral("tablePause"));
    m_pause->setCheckable(true);
    setHintToolTip(m_pause, tr("暂停刷新"));
    auto *clear = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Delete), m_toolBar);
    clear->setObjectName(QStringLiteral("tableClear"));
    setHintToolTip(clear, tr("清空表格"));
    auto *exportButton = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Save), m_toolBar);
    exportButton->setObjectName(QStringLiteral("tableExport"));
    setHintToolTip(exportButton, tr("导出表格 (CSV)"));
    for (SableQt::ToolButton *button : {m_pause, clear, exportButton}) {
        button->setFixedSize(26, 26);
        bar->addWidget(button);
    }
    // Hidden until a runtime is attached, and hidden again on detach.
    m_toolBar->hide();
    layout->addWidget(m_toolBar);

    m_table = new SableQt::TableWidget(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setupTableView(m_table, 34);
    enableHorizontalWheel(m_table);
    layout->addWidget(m_table, 1);

    m_hint = new SableQt::BodyLabel(tr("请在设计器配置逐行记录的源字段和列标题"), this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint, 1);

    m_recordTimer = new QTimer(this);

    connect(m_pause, &QAbstractButton::toggled, this, [this](bool on) { setPaused(on); });
    connect(clear, &QAbstractButton::clicked, this, [this] { clearRows(); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] { exportCsv(); });
}

DataTableWidget::~DataTableWidget() = default;

// Rebuilds the columns from the properties and drops all rows, since old cells may no longer fit
// the new columns. In field and value mode m_columnSources stays empty, which also makes
// appendRows do nothing.
void DataTableWidget::applyProperties()
{
    m_columnSources.clear();
    QStringList headers;
    const bool rowMode = stringProperty(QStringLiteral("recordMode")) == QStringLiteral("逐行记录");
    if (!rowMode) {
        headers << tr("字段") << tr("值");
    } else {
        for (const QJsonValue &value : property(QStringLiteral("recordColumns")).toArray()) {
            const QJsonObject column = value.toObject();
            const QString field = column.value(QStringLiteral("field")).toVariant().toString().trimmed();
            // Skipped before either list grows, so header i always describes source i.
            if (field.isEmpty())
                continue;
            m_columnSources << field;
            const QString label = column.value(QStringLiteral("label")).toVariant().toString().trimmed();
            // The label wins, then a translated name for the time column, then the field name
            // itself.
            headers << (!label.isEmpty() ? label : field == kTimeField ? tr("时间") : field);
        }
    }
    // A log needs at least one real data column. With only time columns configured, the hint
    // replaces the table and appendRows refuses to record.
    bool dataColumn = false;
    for (const QString &source : std::as_const(m_columnSources))
        dataColumn = dataColumn || source != kTimeField;
    const bool showHint = rowMode && !dataColumn;
    m_table->setVisible(!showHint);
    m_hint->setVisible(showHint);

    m_table->setRowCount(0);
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(!rowMode);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    if (!headers.isEmpty()) {
        if (!rowMode) {
            m_table->setColumnWidth(0, 170);
        } else {
            // A time column never cuts its milliseconds off, whatever the table's font.
            // The kit's cells draw 13-pixel text with wide side padding.
            QFont cellFont = m_table->font();
            cellFont.setPixelSize(13);
            // Measures a sample time of the same length as the real ones and adds 48 pixels for
            // padding, but never goes below 124.
            const int timeWidth =
                std::max(124, QFontMetrics(cellFont).horizontalAdvance(QStringLiteral("88:88:88.888")) + 48);
            // Stops before the last column, which stretches to fill the rest. With three columns,
            // only 0 and 1 get a width.
            for (int i = 0; i + 1 < m_columnSources.size(); ++i)
                m_table->setColumnWidth(i, m_columnSources.at(i) == kTimeField ? timeWidth : 136);
        }
    }
}

void DataTableWidget::onRuntimeAttached()
{
    m_pause->setChecked(false);
    // Called directly because unchecking emits toggled only if the button was checked, and the
    // paused state must be reset either way.
    setPaused(false);
    m_toolBar->show();
    const bool rowMode = stringProperty(QStringLiteral("recordMode")) == QStringLiteral("逐行记录");
    if (rowMode && stringProperty(QStringLiteral("recordSource")) == QLatin1String("points")) {
        const int interval = intProperty(QStringLiteral("recordIntervalMs"));
        // A positive interval takes precedence, and the trigger point is then ignored.
        if (interval > 0) {
            trackConnection(connect(m_recordTimer, &QTimer::timeout, this, [this] { onRecordTimer(); }));
            m_recordTimer->start(interval);
        } else {
            const QString trigger = stringProperty(QStringLiteral("recordTriggerPoint"));
            // The trigger is captured by value, so the handler keeps using the name read at attach
            // time.
            trackConnection(connect(runtime()->projectData(), &ProjectData::valuesChanged, this,
                                    [this, trigger](const Message &changed) { onPointsChanged(changed, trigger); }));
        }
        // A points log must not also listen to messages, or it would gain rows from two feeds.
        return;
    }
    trackConnection(connect(runtime()->commHub(), &CommHub::messageReceived, this,
                            [this](const Message &message, const DataSource &source) {
                                onMessageReceived(message, source);
                            }));
}

void DataTableWidget::onRuntimeDetached()
{
    // The timer belongs to the widget and was started on attach, so it has to be stopped here.
    m_recordTimer->stop();
    m_toolBar->hide();
}

// In log mode a message adds at most one row. Otherwise it updates the values in place if its
// field names match the rows, and rebuilds the table if they do not.
void DataTableWidget::onMessageReceived(const Message &message, const DataSource &source)
{
    if (m_paused || !isAttached() || !runtime()->isActive())
        return;
    if (!matchesSource({stringProperty(QStringLiteral("sourceCardId")), stringProperty(QStringLiteral("sourceEndpoint"))},
                       source))
        return;
    if (stringProperty(QStringLiteral("recordMode")) == QStringLiteral("逐行记录")) {
        // One matching data column is enough to record the message, and columns it lacks stay
        // blank. A message without any configured field leaves no row.
        for (const QString &field : std::as_const(m_columnSources)) {
            if (field != kTimeField && message.contains(field)) {
                appendRows(message);
                return;
            }
        }
        return;
    }
    const auto &entries = message.entries();
    // Names must match in the same order, not just in number: rows a, b followed by a message with
    // b, a cause a rebuild.
    bool sameLayout = m_table->rowCount() == entries.size();
    for (int row = 0; sameLayout && row < entries.size(); ++row)
        sameLayout = cellText(m_table->item(row, 0)) == entries.at(row).first;
    if (sameLayout) {
        // Only the value cells change here, so selection and scroll position survive frequent
        // updates.
        for (int row = 0; row < entries.size(); ++row) {
            const QString text = valueToText(entries.at(row).second);
            if (QTableWidgetItem *item = m_table->item(row, 1))
                item->setText(text);
            else
                m_table->setItem(row, 1, new QTableWidgetItem(text));
        }
        return;
    }
    // Going through zero rows removes every old item before the new ones are placed.
    m_table->setRowCount(0);
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(entries.at(row).first));
        m_table->setItem(row, 1, new QTableWidgetItem(valueToText(entries.at(row).second)));
    }
}

// Collects the current value of each data column, including points that did not just change. Time
// columns are left to appendRows, and a field used by two columns is looked up once.
Message DataTableWidget::currentPointValues() const
{
    Message values;
    ProjectData *data = runtime()->projectData();
    for (const QString &field : m_columnSources) {
        if (field == kTimeField || values.contains(field))
            continue;
        values.append(field, data->pointState(field).value);
    }
    return values;
}

// Decides whether a change is worth a row. Without a trigger, a valid new value in any column is
// enough. With one, only that point counts, and it need not be a column itself. The row then holds
// a snapshot of all columns, not just the changed values.
void DataTableWidget::onPointsChanged(const Message &changed, const QString &trigger)
{
    bool record = false;
    if (trigger.isEmpty()) {
        for (const QString &field : std::as_const(m_columnSources)) {
            if (changed.contains(field) && changed.value(field).isValid()) {
                record = true;
                break;
            }
        }
    } else {
        record = changed.contains(trigger) && changed.value(trigger).isValid();
    }
    if (record && isAttached() && runtime()->isActive())
        appendRows(currentPointValues());
}

void DataTableWidget::onRecordTimer()
{
    if (isAttached() && runtime()->isActive())
        appendRows(currentPointValues());
}

void DataTableWidget::appendRows(const Message &values)
{
    // isHidden tells whether the hint itself was hidden, whatever the state of its parents.
    // isVisible would also be false on a page that is not showing, and would not tell the two
    // cases apart.
    if (m_paused || m_columnSources.isEmpty() || !m_hint->isHidden())
        return;
    // Limits below 10 are raised to 10. With 10 rows present, the oldest is removed, leaving 9,
    // and the new row goes in at index 9.
    const int limit = std::max(10, intProperty(QStringLiteral("maxRows")));
    if (m_table->rowCount() >= limit)
        m_table->removeRow(0);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Taken once per row, so several time columns show the same moment.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    for (int i = 0; i < m_columnSources.size(); ++i) {
        const QString &field = m_columnSources.at(i);
        QString text;
        if (field == kTimeField)
            text = time;
        else if (values.contains(field) && values.value(field).isValid())
            text = valueToText(values.value(field));
        m_table->setItem(row, i, new QTableWidgetItem(text));
    }
    m_table->scrollToBottom();
}

// Data arriving during a pause is dropped, not queued, so resuming continues with new data only.
void DataTableWidget::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setIcon(SableQt::sableIconToIcon(paused ? SableQt::SableIcon::Play : SableQt::SableIcon::Pause));
    m_pause->setToolTip(paused ? tr("恢复刷新") : tr("暂停刷新"));
}

void DataTableWidget::clearRows()
{
    // Headers and columns stay, so recording can go on at once.
    m_table->setRowCount(0);
}

QString DataTableWidget::withCsvSuffix(const QString &path)
{
    return withFileSuffix(path, QStringLiteral(".csv"));
}

// Exports the header line and then each row, with CR LF line ends. An empty table still yields its
// header line.
QByteArray DataTableWidget::csvBytes() const
{
    QString text;
    QStringList fields;
    for (int c = 0; c < m_table->columnCount(); ++c)
        fields << tableCsvField(cellText(m_table->horizontalHeaderItem(c)));
    text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < m_table->rowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < m_table->columnCount(); ++c)
            fields << tableCsvField(cellText(m_table->item(r, c)));
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The leading UTF-8 byte order mark lets spreadsheet programs recognise the encoding, without
    // which Chinese headers may be garbled.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool DataTableWidget::writeCsv(const QString &path, QString *error) const
{
    return writeFileAtomically(path, csvBytes(), error);
}

void DataTableWidget::exportCsv()
{
    const QString chosen = QFileDialog::getSaveFileName(dialogParentWindow(this), tr("导出表格 (CSV)"),
                                                        QStringLiteral("table.csv"), tr("CSV文件 (*.csv)"));
    // Adding the suffix can turn the chosen name into a different file, so the final name is
    // confirmed too. exportTo receives the name as chosen and adds the suffix itself.
    if (!chosen.isEmpty() && confirmFinalSaveTarget(chosen, withCsvSuffix(chosen), this))
        exportTo(chosen);
}

bool DataTableWidget::exportTo(const QString &chosen)
{
    QString error;
    if (writeCsv(withCsvSuffix(chosen), &error))
        return true;
    // The notification goes through the runtime, so it is sent only while attached. The return
    // value reports the failure in either case.
    if (isAttached())
        Q_EMIT runtime()->notificationRequested(tr("保存失败"), error, QStringLiteral("错误"), 2000);
    return false;
}

} // namespace vtl
