/*
 * Shows a live table of a project's data points, one window per ProjectData, and offers a dialog
 * that changes a single parameter. The constructor builds one row per point from the logic object,
 * and from then on a row's index in the table equals its index in m_rows. Names of changed points
 * arrive in collect, gather for a short interval and reach the cells through flush and refreshRow,
 * which reads the current state back from the project data. Filtering hides rows without removing
 * them, so stored indexes stay valid. When the project data is destroyed, the window leaves the
 * registry and closes.
 */
#include "runtime/hmi/panels/projectdatamonitor.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/inputrule.h"
#include "core/project/datapoints.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace vtl {

namespace {

// Columns 0, 2 and 5 hold the name, the unit and the sample time. These numbers must agree with
// the header labels in the constructor and with the order of the texts array in refreshRow.
constexpr int kColumnCount = 7;
constexpr int kValueColumn = 1;
constexpr int kQualityColumn = 3;
constexpr int kSourceColumn = 4;
constexpr int kGroupColumn = 6;
// Longest time a changed value waits before its row is redrawn. The timer is not restarted by
// later values, so changes at 0, 40 and 140 ms share one redraw at about 150 ms, and a steady
// stream cannot postpone it for ever.
constexpr int kCoalesceMs = 150;

QString monitorText(const char *source)
{
    return QCoreApplication::translate("ProjectDataMonitor", source);
}

bool darkTheme()
{
    return SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
}

// The open monitor of each running project data.
QHash<const ProjectData *, QPointer<QWidget>> &monitorRegistry()
{
    // The QPointer turns null by itself when a window is deleted, so a lookup yields either a
    // living monitor or null.
    static QHash<const ProjectData *, QPointer<QWidget>> registry;
    return registry;
}

// The first six fields are read once from the project and stay fixed. The others remember what a
// row already shows, so that refreshRow can leave out work that would change nothing.
struct RowMeta
{
    QString name;
    QString unit;
    QString group;
    QString expression;
    QJsonObject binding;
    bool isParameter = false;
    // Only meaningful once colourApplied is true. Clearing colourApplied forces the colour to be
    // set again even though the quality has not changed, which is how recolour follows a theme
    // change.
    bool problemShown = false;
    bool colourApplied = false;
    // The source text of a bound row for the card and endpoint it was made with: the
    // description is rebuilt only when those change, not with every value.
    bool sourceKnown = false;
    QString sourceCard;
    QString sourceEndpoint;
    QString sourceText;
};

// Local "HH:mm:ss.zzz" of a time stamp. The zone is looked up once per second of time
// stamps: samples of one poll share their second, and the zone never changes within one.
class SampleTimeFormatter
{
public:
    QString format(const QDateTime &time)
    {
        const qint64 msecs = time.toMSecsSinceEpoch();
        // Rounds down for times before 1970 too, where plain division would round towards zero: -1
        // ms gives (-1 - 999) / 1000 = -1, and -1001 ms gives -2. Without this, the last second
        // before the epoch and the first one after it would both be second 0.
        const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        if (!m_known || second != m_second) {
            m_known = true;
            m_second = second;
            m_offsetSeconds = QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toLocalTime().offsetFromUtc();
        }
        // Formatting with a fixed offset gives local time without asking for the zone again; the
        // milliseconds come from the full stamp, not from the cached second.
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, m_offsetSeconds)
            .toString(QStringLiteral("HH:mm:ss.zzz"));
    }

private:
    bool m_known = false;
    qint64 m_second = 0;
    int m_offsetSeconds = 0;
};

// Closes the monitor when its host window is closed.
class HostCloseWatcher : public QObject
{
public:
    // The monitor is the parent, so the watcher is deleted with it, and Qt then drops the event
    // filter from the host.
    HostCloseWatcher(QWidget *host, QWidget *monitor)
        : QObject(monitor)
        , m_host(host)
        , m_monitor(monitor)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::Close && m_monitor)
            m_monitor->close();
        // The event is only observed: returning false lets the host go on handling its own close.
        return false;
    }

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_monitor;
};

// Holds the project data through a QPointer, because the window can outlive it for a moment:
// closing only schedules the deletion. Methods that read point states therefore check m_data
// first.
class ProjectDataMonitor : public SableQt::SableWidget
{
public:
    ProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *host);

private:
    void refreshRow(int row, bool dark);
    void filterRow(int row);
    void filterAll();
    void updateDetails();
    void collect(const Message &values);
    void flush();
    void recolour();
    void editParameter();
    void place(QWidget *host);

    QPointer<ProjectData> m_data;
    SableQt::ComboBox *m_groupFilter = nullptr;
    SableQt::LineEdit *m_search = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::CaptionLabel *m_detail = nullptr;
    SableQt::PushButton *m_edit = nullptr;
    QList<RowMeta> m_rows;
    QHash<QString, int> m_rowOfName; // a repeated name: the later row
    // Names changed since the last flush. As a set it keeps a point once however often it changes,
    // and the value itself is not stored, so a flush shows the newest state.
    QSet<QString> m_pending;
    QTimer *m_refreshTimer = nullptr;
    SampleTimeFormatter m_timeFormatter;
};

ProjectDataMonitor::ProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *host)
    : m_data(data)
{
    setObjectName(QStringLiteral("projectDataMonitor"));
    // Closing is what frees the window. The close button, the host and the end of the run all go
    // through close().
    setAttribute(Qt::WA_DeleteOnClose);
    if (SableQt::SableConfig::instance()->micaEnabled())
        setMicaEffectEnabled(true);
    setWindowTitle(monitorText("工程数据监视"));
    const QIcon hostIcon = host ? host->windowIcon() : QIcon();
    setWindowIcon(!hostIcon.isNull() ? hostIcon : QIcon(QStringLiteral(":/vantelo/logo.png")));

    auto *layout = new QVBoxLayout(this);
    // The layout covers the whole frameless window, title bar included, so the top margin has to
    // make room for the bar.
    layout->setContentsMargins(20, titleBar()->height() + 12, 20, 20);
    layout->setSpacing(12);

    auto *filterRow = new QHBoxLayout;
    m_groupFilter = new SableQt::ComboBox(this);
    m_groupFilter->setObjectName(QStringLiteral("projectDataGroupFilter"));
    m_groupFilter->setAccessibleName(monitorText("分类"));
    m_groupFilter->addItem(monitorText("全部分类"));
    m_search = new SableQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("projectDataSearchEdit"));
    m_search->setPlaceholderText(monitorText("搜索点名、分类、来源或单位"));
    m_search->setClearButtonEnabled(true);
    filterRow->addWidget(m_groupFilter, 0);
    filterRow->addWidget(m_search, 1);
    layout->addLayout(filterRow);

    m_table = new SableQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("projectDataReadings"));
    setupTableView(m_table, 36);
    enableHorizontalWheel(m_table);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting would move table rows away from their entries in m_rows and m_rowOfName, and values
    // would then be written to the wrong points.
    m_table->setSortingEnabled(false);
    m_table->setColumnCount(kColumnCount);
    m_table->setHorizontalHeaderLabels({monitorText("数据点"), monitorText("最近有效值"), monitorText("单位"),
                                        monitorText("数据质量"), monitorText("来源"), monitorText("最近采样"),
                                        monitorText("分类")});
    layout->addWidget(m_table, 1);

    m_detail = new SableQt::CaptionLabel(this);
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->hide();
    layout->addWidget(m_detail);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_edit = new SableQt::PushButton(monitorText("修改工程参数…"), this);
    m_edit->setObjectName(QStringLiteral("projectDataEditParameter"));
    m_edit->setEnabled(false);
    auto *closeButton = new SableQt::PrimaryPushButton(this);
    closeButton->setText(monitorText("关闭"));
    closeButton->setObjectName(QStringLiteral("appDialogAccept"));
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    // The widgets created above are later siblings and would otherwise lie over the title bar.
    titleBar()->raise();

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kCoalesceMs);

    // 1. One row per point, in the project's order, for the window's whole life.
    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    m_table->setRowCount(int(points.size()));
    for (int row = 0; row < points.size(); ++row) {
        const QJsonObject point = points.at(row).toObject();
        RowMeta meta;
        meta.name = point.value(QLatin1String("name")).toString();
        meta.unit = point.value(QLatin1String("unit")).toString();
        meta.group = dataPointGroup(point).trimmed();
        meta.expression = point.value(QLatin1String("expression")).toString();
        meta.binding = point.value(QLatin1String("binding")).toObject();
        meta.isParameter = isParameterPoint(point);
        m_rowOfName.insert(meta.name, row);
        m_rows.append(meta);
        // Every cell gets its item here, because refreshRow and filterRow use item() without a
        // null check.
        for (int column = 0; column < kColumnCount; ++column)
            m_table->setItem(row, column, new QTableWidgetItem);
    }

    // 2. Group filter, shown only when the project has groups.
    const QStringList groups = dataPointGroupNames(logic);
    if (!groups.isEmpty()) {
        const bool anyUngrouped =
            std::any_of(m_rows.cbegin(), m_rows.cend(), [](const RowMeta &row) { return row.group.isEmpty(); });
        // The entry carries an empty string as its data, which equals the group of a point without
        // one. filterRow thus needs no special case for it.
        if (anyUngrouped)
            m_groupFilter->addItem(monitorText("未分类"), QIcon(), QString());
        for (const QString &group : groups)
            m_groupFilter->addItem(group, QIcon(), group);
    }
    m_groupFilter->setCurrentIndex(0);
    m_groupFilter->setVisible(!groups.isEmpty());
    m_table->setColumnHidden(kGroupColumn, groups.isEmpty());

    // 3.
    connect(m_groupFilter, &SableQt::ComboBox::currentIndexChanged, this, &ProjectDataMonitor::filterAll);
    // The signals are connected only after the combo box is filled and its index set, so building
    // the list does not start any filtering.
    connect(m_search, &QLineEdit::textChanged, this, &ProjectDataMonitor::filterAll);
    connect(m_refreshTimer, &QTimer::timeout, this, &ProjectDataMonitor::flush);
    connect(data, &ProjectData::valuesChanged, this, &ProjectDataMonitor::collect);
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            &ProjectDataMonitor::recolour);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &ProjectDataMonitor::updateDetails);
    connect(m_edit, &QAbstractButton::clicked, this, &ProjectDataMonitor::editParameter);
    connect(closeButton, &QAbstractButton::clicked, this, &QWidget::close);

    // 4.
    const bool dark = darkTheme();
    // Fills all rows at once instead of waiting for values to change. It must come before the
    // column widths are measured below, which depend on the texts.
    for (int row = 0; row < m_rows.size(); ++row)
        refreshRow(row, dark);

    // 5.
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_table->resizeColumnsToContents();
    header->setSectionResizeMode(kSourceColumn, QHeaderView::Stretch);
    // The name column follows its content within limits: a measured 90 becomes 130 and 300 becomes
    // 220. The value, quality and time columns have only a lower limit, since their texts may be
    // short or empty now and grow during the run.
    m_table->setColumnWidth(0, qBound(130, m_table->columnWidth(0), 220));
    m_table->setColumnWidth(kValueColumn, qMax(110, m_table->columnWidth(kValueColumn)));
    m_table->setColumnWidth(kQualityColumn, qMax(90, m_table->columnWidth(kQualityColumn)));
    m_table->setColumnWidth(5, qMax(110, m_table->columnWidth(5)));

    // 6. and 7.
    updateDetails();
    place(host);
}

// Centres the window on the host, or on the primary screen without one, and then pushes it back
// inside the usable area. Without a screen only the size is set.
void ProjectDataMonitor::place(QWidget *host)
{
    QScreen *screen = host ? host->screen() : QGuiApplication::primaryScreen();
    QSize size(1050, 580);
    if (!screen) {
        resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Takes at most 90% of each dimension: on a usable area of 1024 x 768 the limit is 922 x 691,
    // so the window becomes 922 x 580.
    size = size.boundedTo(QSize(qRound(available.width() * 0.9), qRound(available.height() * 0.9)));
    resize(size);
    const QRect around = host ? host->frameGeometry() : available;
    int x = around.center().x() - size.width() / 2;
    int y = around.center().y() - size.height() / 2;
    // With a usable area from 0 to 1919, a width of 1050 and a host centred at 1800, x starts at
    // 1275 and is cut to 869.
    if (x > available.right() - size.width())
        x = available.right() - size.width();
    else if (x < available.left())
        x = available.left();
    if (y > available.bottom() - size.height())
        y = available.bottom() - size.height();
    else if (y < available.top())
        y = available.top();
    move(x, y);
}

// Brings one row up to date from the current point state. It touches only cells whose text differs
// and the colour only when it has to, because it runs for every changed point on each flush.
void ProjectDataMonitor::refreshRow(int row, bool dark)
{
    if (!m_data)
        return;
    RowMeta &meta = m_rows[row];
    const PointState state = m_data->pointState(meta.name);
    QString source;
    // A parameter comes first, then a calculated point, whose source is its expression. Only the
    // remaining points describe their binding.
    if (meta.isParameter) {
        source = monitorText("工程参数");
    } else if (!meta.expression.isEmpty()) {
        source = meta.expression;
    } else {
        // A binding that names no card is shown with the card the value really came from. A card
        // set in the project is never replaced by the one in the state.
        const bool cardFromState =
            meta.binding.value(QLatin1String("sourceCardId")).toString().isEmpty() && !state.source.cardId.isEmpty();
        // With an ambiguous source no single endpoint is filled in, even if the state carries one.
        const bool endpointFromState = state.quality != ProjectData::AmbiguousSource
                                       && !state.source.subchannel.isEmpty()
                                       && meta.binding.value(QLatin1String("sourceEndpoint")).toString().isEmpty();
        const QString card = cardFromState ? state.source.cardId : QString();
        const QString endpoint = endpointFromState ? state.source.subchannel : QString();
        // Compares only the parts taken from the state, as the binding itself does not change.
        // sourceKnown is needed for the first pass, when both parts may be empty and would equal
        // the initial values.
        if (!meta.sourceKnown || card != meta.sourceCard || endpoint != meta.sourceEndpoint) {
            QJsonObject binding = meta.binding;
            if (cardFromState)
                binding.insert(QStringLiteral("sourceCardId"), card);
            if (endpointFromState)
                binding.insert(QStringLiteral("sourceEndpoint"), endpoint);
            meta.sourceKnown = true;
            meta.sourceCard = card;
            meta.sourceEndpoint = endpoint;
            meta.sourceText = describePointSource(binding);
        }
        source = meta.sourceText;
    }
    const QString texts[kColumnCount] = {
        meta.name,
        state.value.isValid() ? valueToText(state.value) : QString(),
        meta.unit,
        qualityText(state.quality),
        source,
        state.timestamp.isValid() ? m_timeFormatter.format(state.timestamp) : QString(),
        meta.group,
    };
    // Compared before the cells are written, while the old text is still there.
    const bool sourceChanged = m_table->item(row, kSourceColumn)->text() != source;
    for (int column = 0; column < kColumnCount; ++column) {
        QTableWidgetItem *item = m_table->item(row, column);
        if (item->text() != texts[column])
            item->setText(texts[column]);
    }
    // Of the searched texts only the source can change during a run, so the row is checked against
    // the filter again just then. It has to follow the cell update, because filterRow reads the
    // source from the table.
    if (sourceChanged)
        filterRow(row);

    // Relies on the order of the quality values: Stale and everything after it counts as a
    // problem.
    const bool problem = state.quality >= ProjectData::Stale;
    if (!meta.colourApplied || meta.problemShown != problem) {
        meta.colourApplied = true;
        meta.problemShown = problem;
        QTableWidgetItem *quality = m_table->item(row, kQualityColumn);
        if (problem)
            quality->setForeground(QColor(dark ? QStringLiteral("#ffb270") : QStringLiteral("#93400d")));
        else
            quality->setData(Qt::ForegroundRole, QVariant());
    }
}

void ProjectDataMonitor::filterRow(int row)
{
    const RowMeta &meta = m_rows.at(row);
    const QString search = m_search->text().trimmed();
    // Index 0 is the entry for all groups; a combo box without a selection, index -1, lets every
    // row pass as well.
    const bool groupPasses =
        m_groupFilter->currentIndex() <= 0 || meta.group == m_groupFilter->currentData().toString();
    const auto has = [&search](const QString &text) { return text.contains(search, Qt::CaseInsensitive); };
    const bool searchPasses = search.isEmpty() || has(meta.name) || has(meta.group) || has(meta.unit)
                              || has(m_table->item(row, kSourceColumn)->text());
    m_table->setRowHidden(row, !(groupPasses && searchPasses));
}

void ProjectDataMonitor::filterAll()
{
    for (int row = 0; row < m_rows.size(); ++row)
        filterRow(row);
    updateDetails();
}

void ProjectDataMonitor::updateDetails()
{
    const int row = m_table->currentRow();
    // A selected row that the filter hides counts as no selection, so the edit button cannot act
    // on a parameter the user does not see.
    if (row < 0 || row >= m_rows.size() || m_table->isRowHidden(row) || !m_data) {
        m_detail->clear();
        m_detail->hide();
        m_edit->setEnabled(false);
        return;
    }
    const QString detail = m_data->pointState(m_rows.at(row).name).detail;
    if (m_detail->text() != detail)
        m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_edit->setEnabled(m_rows.at(row).isParameter);
}

void ProjectDataMonitor::collect(const Message &values)
{
    for (const Message::Entry &entry : values.entries())
        m_pending.insert(entry.first);
    if (!m_pending.isEmpty() && !m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void ProjectDataMonitor::flush()
{
    if (m_pending.isEmpty())
        return;
    const bool dark = darkTheme();
    // The set is emptied before the loop, so names collected from here on belong to the next flush
    // and are not lost.
    const QSet<QString> names = std::exchange(m_pending, {});
    const int current = m_table->currentRow();
    bool currentRefreshed = false;
    for (const QString &name : names) {
        const auto it = m_rowOfName.constFind(name);
        // Values can carry names that are not among the listed points; they are skipped.
        if (it == m_rowOfName.constEnd())
            continue;
        refreshRow(*it, dark);
        currentRefreshed = currentRefreshed || *it == current;
    }
    // The detail line depends on the selected point alone, so it is rebuilt once after the loop
    // and only if that row was among the changed ones.
    if (currentRefreshed)
        updateDetails();
}

void ProjectDataMonitor::recolour()
{
    const bool dark = darkTheme();
    for (int row = 0; row < m_rows.size(); ++row) {
        // The quality flag alone would tell refreshRow that nothing changed, and a problem row
        // would keep the colour of the previous theme.
        m_rows[row].colourApplied = false;
        refreshRow(row, dark);
    }
}

void ProjectDataMonitor::editParameter()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size() || m_table->isRowHidden(row))
        return;
    editParameterValue(m_data, m_rows.at(row).name, this);
}

} // namespace

void openProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *host)
{
    if (!data)
        return;
    // An open monitor is brought to the front and keeps the rows it was built with; the logic
    // passed in is not read then.
    if (QWidget *open = monitorRegistry().value(data)) {
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
        activateWindowSafely(open);
        return;
    }
    QWidget *hostWindow = dialogParentWindow(host);
    auto *monitor = new ProjectDataMonitor(logic, data, hostWindow);
    monitorRegistry().insert(data, monitor);
    QObject::connect(monitor, &QObject::destroyed, [data, monitor] {
        auto &registry = monitorRegistry();
        const auto it = registry.find(data);
        // Only this window's entry, or one already null, may go. If the run ended and a new
        // ProjectData got the same address, the key can already belong to a newer monitor while
        // the old one is still waiting for its deletion.
        if (it != registry.end() && (it->isNull() || it->data() == monitor))
            registry.erase(it);
    });
    // The run stopping ends the monitor; a later run at the same address gets its own.
    QObject::connect(data, &QObject::destroyed, monitor, [data, monitor] {
        // Removed at once rather than when the window is deleted, since a new run may ask for its
        // monitor before that happens.
        monitorRegistry().remove(data);
        monitor->close();
    });
    if (hostWindow) {
        hostWindow->installEventFilter(new HostCloseWatcher(hostWindow, monitor));
        // Covers a host that is destroyed without receiving a close event.
        QObject::connect(hostWindow, &QObject::destroyed, monitor, &QWidget::close);
    }
    monitor->show();
    monitor->raise();
    activateWindowSafely(monitor);
}

void editParameterValue(ProjectData *data, const QString &name, QWidget *parent)
{
    if (!data)
        return;
    AppDialog dialog(monitorText("修改工程参数 · %1").arg(name), parent);
    dialog.setContentSize(QSize(470, 250));
    auto *form = new QFormLayout;
    dialog.viewLayout()->addLayout(form);
    auto *edit = new SableQt::LineEdit(dialog.view());
    edit->setObjectName(QStringLiteral("parameterValueEdit"));
    edit->setText(valueToText(data->pointState(name).value));
    auto *error = new SableQt::CaptionLabel(dialog.view());
    error->setObjectName(QStringLiteral("parameterValueError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    form->addRow(monitorText("当前值"), edit);
    form->addRow(QString(), error);
    // exec() runs its own event loop, in which the run can end and the project data disappear, so
    // the check must not hold a plain pointer.
    QPointer<ProjectData> guarded(data);
    // Called when the user accepts; false keeps the dialog open with the error shown. The name is
    // captured as a copy, since the monitor passes a reference into its row list.
    dialog.setAcceptCheck([guarded, name, edit, error] {
        if (guarded && guarded->setParameter(name, edit->text(), false, std::nullopt)) {
            error->clear();
            return true;
        }
        error->setText(monitorText("工程参数的值与类型不匹配"));
        return false;
    });
    dialog.exec();
}

} // namespace vtl
