/*
 * Shows communication traffic as coloured, time-stamped lines in a read-out with a small tool bar
 * for pausing and clearing. Once a run time is attached, signals of its hub go either to addEvent,
 * for link events and slave logs, or to addMessage, for decoded messages. Both filter by the
 * widget's source properties, add the source label and end in formatLine, the one place that
 * checks the pause state and writes to the view. The pause state lives in m_paused and is kept in
 * step with the checkable button through its toggled signal.
 */
#include "runtime/hmi/widgets/logboxwidget.h"

#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/common/sourcefilter.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/consoleview.h"

#include <QHBoxLayout>
#include <QHash>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace vtl {

namespace {

const QHash<QString, QString> &logLevelColours()
{
    // Built on the first call and then shared, so colouring a line costs two look-ups and no
    // rebuilding.
    static const QHash<QString, QString> colours{
        {QStringLiteral("info"), QStringLiteral("#a8d8ea")},  {QStringLiteral("warn"), QStringLiteral("#FFD54F")},
        {QStringLiteral("error"), QStringLiteral("#EF5350")}, {QStringLiteral("ok"), QStringLiteral("#81C784")},
        {QStringLiteral("sent"), QStringLiteral("#F9E2AF")},  {QStringLiteral("system"), QStringLiteral("#9399b2")},
    };
    return colours;
}

} // namespace

QString LogBoxWidget::levelColour(const QString &level)
{
    const auto &colours = logLevelColours();
    return colours.value(level, colours.value(QStringLiteral("info")));
}

LogBoxWidget::LogBoxWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_toolBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(4);
    // The stretch comes before the buttons and so pushes them to the right edge.
    bar->addStretch(1);
    m_pause = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Pause), m_toolBar);
    m_pause->setObjectName(QStringLiteral("logPause"));
    m_pause->setCheckable(true);
    m_pause->setFixedSize(24, 24);
    setHintToolTip(m_pause, tr("暂停日志"));
    auto *clear = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Delete), m_toolBar);
    clear->setObjectName(QStringLiteral("logClear"));
    clear->setFixedSize(24, 24);
    setHintToolTip(clear, tr("清空日志"));
    bar->addWidget(m_pause);
    bar->addWidget(clear);
    // The bar stays hidden until onRuntimeAttached shows it.
    m_toolBar->hide();
    layout->addWidget(m_toolBar);

    m_log = createConsoleTextEdit(this);
    layout->addWidget(m_log, 1);

    // Listening to toggled rather than clicked means that setChecked from code also passes through
    // setPaused.
    connect(m_pause, &QAbstractButton::toggled, this, [this](bool on) { setPaused(on); });
    connect(clear, &QAbstractButton::clicked, m_log, &QTextEdit::clear);
}

void LogBoxWidget::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setIcon(SableQt::sableIconToIcon(paused ? SableQt::SableIcon::Play : SableQt::SableIcon::Pause));
    m_pause->setToolTip(paused ? tr("恢复日志") : tr("暂停日志"));
}

void LogBoxWidget::applyProperties()
{
    // The floor of 50 also keeps out 0 and negative values, which QTextDocument takes as "no
    // limit". Beyond the limit the document drops its oldest blocks.
    m_log->document()->setMaximumBlockCount(std::max(50, intProperty(QStringLiteral("maxLines"))));
}

void LogBoxWidget::onRuntimeAttached()
{
    m_paused = false;
    // If the button was still checked, this emits toggled, and setPaused then restores the icon
    // and tool tip as well.
    m_pause->setChecked(false);
    m_toolBar->show();
    CommHub *hub = runtime()->commHub();
    trackConnection(connect(hub, &CommHub::linkConnected, this, [this](const QString &d, const DataSource &s) {
        addEvent(tr("已连接: %1").arg(d), QStringLiteral("ok"), s);
    }));
    trackConnection(connect(hub, &CommHub::linkDisconnected, this, [this](const QString &d, const DataSource &s) {
        addEvent(tr("已断开: %1").arg(d), QStringLiteral("warn"), s);
    }));
    trackConnection(connect(hub, &CommHub::linkError, this, [this](const QString &m, const DataSource &s) {
        addEvent(tr("错误: %1").arg(m), QStringLiteral("error"), s);
    }));
    trackConnection(connect(hub, &CommHub::linkWarning, this, [this](const QString &m, const DataSource &s) {
        addEvent(tr("警告: %1").arg(m), QStringLiteral("warn"), s);
    }));
    trackConnection(connect(hub, &CommHub::linkInfo, this, [this](const QString &m, const DataSource &s) {
        addEvent(m, QStringLiteral("info"), s);
    }));
    trackConnection(connect(hub, &CommHub::messageReceived, this,
                            [this](const Message &m, const DataSource &s) { addMessage(m, s); }));
    trackConnection(connect(hub, &CommHub::slaveLog, this, [this](const QString &t, const QString &l,
                                                                 const DataSource &s) { addEvent(t, l, s); }));
}

void LogBoxWidget::onRuntimeDetached()
{
    // Only the bar goes away; lines already logged stay readable.
    m_toolBar->hide();
}

void LogBoxWidget::addEvent(const QString &text, const QString &level, const DataSource &source)
{
    // The filter is read from the properties for each event, so a changed source applies from the
    // next line on.
    const SourceFilter filter{stringProperty(QStringLiteral("sourceCardId")),
                              stringProperty(QStringLiteral("sourceEndpoint"))};
    // Events use the loose match and messages in addMessage the plain one, so the two need not
    // agree about the same source.
    if (matchesSourceLoose(filter, source))
        formatLine(withSourceLabel(text, source), level);
}

void LogBoxWidget::addMessage(const Message &message, const DataSource &source)
{
    // Messages count only while the run time is active, whereas addEvent has no such test.
    // isAttached comes first because runtime() is dereferenced right after it.
    if (!isAttached() || !runtime()->isActive())
        return;
    const SourceFilter filter{stringProperty(QStringLiteral("sourceCardId")),
                              stringProperty(QStringLiteral("sourceEndpoint"))};
    if (matchesSource(filter, source))
        formatLine(withSourceLabel(messageText(message), source), QStringLiteral("info"));
}

void LogBoxWidget::formatLine(const QString &text, const QString &level)
{
    // Lines arriving during a pause are dropped, not queued, so resuming does not bring them back.
    if (m_paused)
        return;
    // Escaping must come before the line breaks are inserted, or the <br> tags would be escaped
    // too. The text "a<b", newline, "c" becomes "a&lt;b<br>c".
    const QString body = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // All three values go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the body would itself be replaced. The time is that of logging, not one
    // carried by the message.
    m_log->append(QStringLiteral("<span style=\"color:#9399b2\">[%1]</span> <span style=\"color:%2\">%3</span>")
                      .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), levelColour(level), body));
}

} // namespace vtl
