// The alarm list's filter panel (inline or in a dialog) and the history export.
#include "runtime/hmi/alarms/alarmlist.h"

#include "core/common/atomicfile.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/datetimeinput.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Named context given by hand, since a free function has no tr(); a catalogue entry is found only
// under the context it was filed with.
QString filterText(const char *source)
{
    return QCoreApplication::translate("HmiWidget", source);
}

// A string, number or boolean gives its text; null, missing, array and object values give an empty
// quoted field, so the columns stay aligned. Quotes inside are doubled before the outer pair goes
// on: say "hi" becomes "say ""hi""".
QString alarmCsvField(const QJsonValue &value)
{
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QByteArray alarmHistoryCsv(const QJsonArray &entries)
{
    QString text = QStringLiteral("time,level,id,event,text\r\n");
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        QJsonValue time = entry.value(QLatin1String("time"));
        // An offset in the text is honoured, so 08:00 at +08:00 comes out as 00:00Z; text without
        // an offset is read as local time. A time that does not parse keeps its stored value, so
        // the entry is still exported.
        const QDateTime parsed = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
        if (time.isString() && parsed.isValid())
            time = parsed.toUTC().toString(Qt::ISODateWithMs); // UTC prints with the Z
        QStringList fields{alarmCsvField(time)};
        for (const char *key : {"level", "id", "event", "text"})
            fields.append(alarmCsvField(entry.value(QLatin1String(key))));
        text += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// Null while the panel is hidden or inline, and after the dialog has been destroyed.
SableQt::Dialog *AlarmListWidget::filterDialog() const
{
    return m_filterDialog.data();
}

// Brings the controls, the count on the toggle and the refresh timer in line with the chosen
// criteria. The table rows are left alone, which is why resetFilters() calls refresh() after it.
void AlarmListWidget::applyFilter()
{
    if (!m_filterPanel) {
        // Every criterion at its default: none active, no relative window to follow.
        m_filterToggle->setText(filterText("筛选"));
        m_refreshTimer->stop();
        return;
    }
    const bool history = m_mode->currentIndex() == 1;
    m_state->setVisible(!history);
    m_event->setVisible(history);
    const bool custom = m_timeRange->currentIndex() == 4;
    m_customTimeRow->setVisible(custom);
    // Outside the custom range both ends stay invalid, and "missing" is tested together with
    // "custom" so that this raises no message.
    const QDateTime start = custom ? m_from->dateTime() : QDateTime();
    const QDateTime end = custom ? m_to->dateTime() : QDateTime();
    const bool missing = custom && (!start.isValid() || !end.isValid());
    m_timeProblem->setText(missing ? filterText("此本地时间不存在，请调整起止时间")
                                   : filterText("起始时间不能晚于结束时间"));
    // Equal start and end times are accepted; only a start after the end, or an end that is not a
    // valid time, shows the message.
    m_timeProblem->setVisible(custom && (missing || start > end));

    int active = 0;
    if (!m_keyword->text().trimmed().isEmpty())
        ++active;
    if (m_level->currentIndex() != 0)
        ++active;
    // Counts the box that belongs to the current mode; a choice left in the hidden one adds
    // nothing.
    if ((history ? m_event : m_state)->currentIndex() != 0)
        ++active;
    if (m_timeRange->currentIndex() != 0)
        ++active;
    m_filterToggle->setText(active == 0 ? filterText("筛选")
                                        : filterText("筛选 · %1 项").arg(QString::number(active)));

    // Entries 1 to 3 are windows relative to now, whose contents change as time passes, so they
    // need the timer. Entry 0 sets no limit and entry 4 has fixed ends.
    const int range = m_timeRange->currentIndex();
    if (isAttached() && range >= 1 && range <= 3)
        m_refreshTimer->start();
    else
        m_refreshTimer->stop();
}

void AlarmListWidget::resetFilters()
{
    if (!m_filterPanel) {
        applyFilter();
        refresh();
        return;
    }
    // Blocked so that five changes do not each run the connected handlers; one applyFilter() and
    // one refresh() follow instead. The custom start and end times keep their values.
    QList<QObject *> controls{m_keyword, m_level, m_state, m_event, m_timeRange};
    QList<bool> wereBlocked;
    for (QObject *control : std::as_const(controls))
        wereBlocked.append(control->blockSignals(true));
    m_keyword->clear();
    for (SableQt::ComboBox *combo : {m_level, m_state, m_event, m_timeRange})
        combo->setCurrentIndex(0);
    applyFilter();
    refresh();
    // Puts back the earlier state instead of plainly unblocking, so a caller's own block survives.
    for (int i = 0; i < controls.size(); ++i)
        controls.at(i)->blockSignals(wereBlocked.at(i));
}

// Tells whether the panel fits inline above a table that still shows its header and one row.
// Depends on the widget's size, not on which optional rows are visible.
bool AlarmListWidget::filterPanelFits() const
{
    // The panel's rows are measured, so it is built for the question (hidden, as always).
    const_cast<AlarmListWidget *>(this)->filterPanel();
    const QMargins margins = m_root->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    auto *panelLayout = static_cast<QVBoxLayout *>(m_filterPanel->layout());
    QLayout *timeLayout = m_customTimeRow->layout();
    const int timeHeight = timeLayout->hasHeightForWidth() ? timeLayout->heightForWidth(width)
                                                           : timeLayout->sizeHint().height();
    int needed = m_toolbar->heightForWidth(width);
    needed += 2 * (m_root->spacing() + m_table->frameWidth() + panelLayout->spacing());
    // The problem line and the custom time row count even while hidden, so picking the custom
    // range later cannot outgrow a panel that was judged to fit.
    needed += m_timeProblem->sizeHint().height() + m_filterRow->heightForWidth(width) + timeHeight;
    needed += m_table->horizontalHeader()->sizeHint().height() + m_table->verticalHeader()->defaultSectionSize();
    needed += margins.top() + margins.bottom();
    return height() >= needed;
}

// Switching on shows the panel inline when it fits and otherwise moves it into a window-modal
// dialog; show() returns at once, so the way back runs through the finished signal.
void AlarmListWidget::onFilterToggled(bool checked)
{
    if (!checked) {
        if (m_filterDialog)
            m_filterDialog->reject(); // its finished handler puts the panel back
        if (m_filterPanel)
            m_filterPanel->hide();
        return;
    }
    filterPanel();
    if (filterPanelFits()) {
        m_filterPanel->show();
        return;
    }
    QWidget *window = dialogParentWindow(this);
    auto *dialog = new SableQt::Dialog(filterText("报警筛选"), QString(), window);
    dialog->setObjectName(QStringLiteral("alarmFilterDialog"));
    dialog->hideCancelButton();
    dialog->contentLabel()->hide();
    dialog->yesButton()->setText(filterText("关闭"));
    dialog->setWindowModality(Qt::WindowModal);
    auto *area = new SableQt::ScrollArea(dialog);
    area->enableTransparentBackground(true);
    area->setWidgetResizable(true);
    // Shrinks the scroll area on small screens: with 600 x 300 available, room is 492 x 115 and
    // becomes the minimum. The 1 x 1 floor keeps the size positive when the subtraction goes below
    // zero.
    QSize minimum(520, 190);
    QScreen *screen = window ? window->screen() : nullptr;
    if (screen) {
        const QSize room = screen->availableGeometry().size() - QSize(108, 185);
        minimum = minimum.boundedTo(room.expandedTo(QSize(1, 1)));
    }
    area->setMinimumSize(minimum);
    // Hands the panel to the scroll area, which takes it out of the root layout and owns it until
    // restoreFilterPanel() takes it back.
    area->setWidget(m_filterPanel);
    m_filterPanel->show();
    dialog->textLayout()->addWidget(area, 1);
    connect(dialog, &QDialog::finished, this, [this, area, dialog] { restoreFilterPanel(area, dialog); });
    m_filterDialog = dialog;
    dialog->show();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // right() is the last pixel inside, hence the + 1: on a screen from 0 to 799 a dialog 600
        // wide gets x of at most 200. One wider than the screen is aligned to the left edge.
        const int x = qMax(available.left(),
                           qMin(dialog->x(), qMax(available.left(), available.right() - dialog->width() + 1)));
        const int y = qMax(available.top(),
                           qMin(dialog->y(), qMax(available.top(), available.bottom() - dialog->height() + 1)));
        dialog->move(x, y);
    }
}

void AlarmListWidget::restoreFilterPanel(QScrollArea *area, SableQt::Dialog *dialog)
{
    // The panel must leave the scroll area before the dialog is deleted, or it would be destroyed
    // along with it while m_filterPanel still points to it.
    if (area && area->widget() == m_filterPanel)
        area->takeWidget();
    m_filterPanel->setParent(this);
    m_root->insertWidget(1, m_filterPanel);
    m_filterPanel->hide();
    // Blocked because unchecking would otherwise report a toggle for a closing that is already
    // under way.
    const bool wasBlocked = m_filterToggle->blockSignals(true);
    m_filterToggle->setChecked(false);
    m_filterToggle->blockSignals(wasBlocked);
    m_filterDialog.clear();
    // Deferred, since this runs inside the dialog's own finished signal.
    if (dialog)
        dialog->deleteLater();
}

void AlarmListWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // The order of the tests matters: filterPanelFits() builds the panel, so it is asked last,
    // when an inline panel is switched on. A panel in the dialog stays there however the list is
    // resized.
    if (m_filterToggle->isChecked() && !m_filterDialog && !filterPanelFits())
        m_filterToggle->setChecked(false);
}

void AlarmListWidget::exportHistory(bool filtered)
{
    if (!isAttached())
        return;
    // The entries of this moment, before the file dialog lets time pass.
    const QJsonArray entries = historyEntries(filtered);
    const QString path = QFileDialog::getSaveFileName(dialogParentWindow(this), filterText("导出报警历史"),
                                                      QStringLiteral("alarms.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    writeHistoryFile(entries, path);
}

bool AlarmListWidget::exportHistoryTo(bool filtered, const QString &path)
{
    if (!isAttached())
        return false;
    return writeHistoryFile(historyEntries(filtered), path);
}

// Shared end of both exports; a failure is reported through the runtime and returned as false.
bool AlarmListWidget::writeHistoryFile(const QJsonArray &entries, const QString &path)
{
    QString error;
    const bool written = writeFileAtomically(path, alarmHistoryCsv(entries), &error);
    if (!written) {
        // The runtime is looked up again here because the list may have been detached while the
        // file dialog was open.
        if (RuntimeContext *context = runtime())
            Q_EMIT context->notificationRequested(filterText("导出报警历史"), error, QStringLiteral("错误"), 2000);
    }
    return written;
}

} // namespace vtl
