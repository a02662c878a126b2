/*
 * Shows the project's alarms as one coloured line with two action buttons, and builds those
 * buttons for other alarm widgets too. Each alarmsChanged signal leads to updateText, which goes
 * once through all alarm states, counts them, picks the one to name and hands text and colour pair
 * to the label. The label keeps both colours and chooses between them when it paints.
 */
#include "runtime/hmi/alarms/alarmbanner.h"

#include "kit/components/buttons/button.h"
#include "kit/components/kitpaint.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace vtl {

namespace {

QString bannerText(const char *source)
{
    return QCoreApplication::translate("HmiWidget", source);
}

} // namespace

QList<QWidget *> addAlarmActionButtons(HmiWidget *owner, QLayout *layout)
{
    // Both buttons get the owner as parent at once, so they have one even if the layout passed in
    // is not yet installed on a widget.
    auto *acknowledgeAll = new SableQt::PushButton(QCoreApplication::translate("vtl", "确认全部"), owner);
    acknowledgeAll->setObjectName(QStringLiteral("alarmAcknowledgeAll"));
    auto *silence = new SableQt::PushButton(QCoreApplication::translate("vtl", "消音"), owner);
    silence->setObjectName(QStringLiteral("alarmSilence"));
    layout->addWidget(acknowledgeAll);
    layout->addWidget(silence);
    QPointer<HmiWidget> guarded(owner);
    // The runtime is looked up at the click, not captured here, so the buttons can be built before
    // the owner is attached and follow it through later attachments.
    QObject::connect(acknowledgeAll, &QPushButton::clicked, owner, [guarded] {
        RuntimeContext *context = guarded ? guarded->runtime() : nullptr;
        if (context && context->projectData())
            context->projectData()->acknowledge(QString());
    });
    QObject::connect(silence, &QPushButton::clicked, owner, [guarded] {
        RuntimeContext *context = guarded ? guarded->runtime() : nullptr;
        if (context && context->projectData())
            context->projectData()->silence();
    });
    return {acknowledgeAll, silence};
}

void AlarmBannerLabel::setLevelColors(const QColor &light, const QColor &dark)
{
    // updateText sets the colours at each alarm change; equal ones cause no repaint here.
    if (light == m_light && dark == m_dark)
        return;
    m_light = light;
    m_dark = dark;
    update();
}

void AlarmBannerLabel::paintEvent(QPaintEvent *event)
{
    // Until setLevelColors has given a valid light colour, the label paints as its base class
    // does.
    if (!m_light.isValid()) {
        SableQt::BodyLabel::paintEvent(event);
        return;
    }
    // As the label draws plain text, in the level's colour.
    QPainter painter(this);
    QPalette colours = palette();
    // The theme is read at each paint, so a theme switch needs a repaint but no new call of
    // setLevelColors.
    colours.setColor(QPalette::WindowText, SableQt::isDarkTheme() ? m_dark : m_light);
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | (wordWrap() ? Qt::TextWordWrap : 0);
    const int m = margin();
    style()->drawItemText(&painter, contentsRect().adjusted(m, m, -m, -m), flags, colours, isEnabled(), text(),
                          QPalette::WindowText);
}

AlarmBannerWidget::AlarmBannerWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    m_label = new AlarmBannerLabel(this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText); // alarm texts come from the project
    layout->addWidget(m_label, 1);
    addAlarmActionButtons(this, layout);
}

void AlarmBannerWidget::applyProperties()
{
    updateText();
}

void AlarmBannerWidget::onRuntimeAttached()
{
    if (ProjectData *data = runtime()->projectData())
        trackConnection(connect(data, &ProjectData::alarmsChanged, this, &AlarmBannerWidget::updateText));
    updateText();
}

void AlarmBannerWidget::updateText()
{
    RuntimeContext *context = runtime();
    // Returns before the colours are touched: the label keeps the ones it had.
    if (!context || !context->projectData()) {
        m_label->setText(bannerText("报警栏 · 运行后显示工程报警"));
        return;
    }
    const QList<AlarmState> states = context->projectData()->alarms();
    int active = 0;
    int unacknowledged = 0;
    int unknown = 0;
    int bestLevel = 0;
    QDateTime bestTime;
    QString bestText;
    for (const AlarmState &state : states) {
        if (state.active)
            ++active;
        if (!state.acknowledged)
            ++unacknowledged;
        if (!state.conditionKnown)
            ++unknown;
        // Only pending alarms compete for the line, yet one that is inactive and acknowledged has
        // already been counted above if its condition is unknown.
        if (!state.active && state.acknowledged)
            continue;
        // An invalid time is earlier than every valid one; a tie goes to the later alarm.
        const bool notEarlier = !bestTime.isValid() || (state.raisedAt.isValid() && state.raisedAt >= bestTime);
        // A higher level wins whatever its time; within a level the later raisedAt does. Level 2
        // at 10:00, level 3 at 09:00 and level 3 at 09:30 replace each other in turn, and the last
        // one is named.
        if (state.level > bestLevel || (state.level == bestLevel && notEarlier)) {
            bestLevel = state.level;
            bestTime = state.raisedAt;
            bestText = state.text;
        }
    }
    QString text = states.isEmpty() ? bannerText("未配置报警")
                                    : bannerText("%1 条活动 · %2 条未确认").arg(QString::number(active),
                                                                              QString::number(unacknowledged));
    // Both values go into one arg call, so a %1 inside an alarm's own text is left as it is
    // instead of being replaced.
    if (bestLevel != 0)
        text += bannerText(" · 最高 %1 级：%2").arg(QString::number(bestLevel), bestText);
    if (unknown > 0)
        text += bannerText(" · %1 条数据未知").arg(QString::number(unknown));
    m_label->setText(text);

    // The neutral pair has to be set explicitly, or the line would keep the colour of the last
    // pending alarm.
    if (bestLevel == 0) {
        m_label->setLevelColors(QColor(QStringLiteral("#273549")), QColor(QStringLiteral("#e8edf4")));
        return;
    }
    // Level 3 and above share one colour, and whatever is neither that nor 2 gets the last one.
    // The dark theme uses the same hue, lightened.
    const QColor colour(bestLevel >= 3 ? QStringLiteral("#d13438")
                        : bestLevel == 2 ? QStringLiteral("#b96a00")
                                         : QStringLiteral("#0078d4"));
    m_label->setLevelColors(colour, colour.lighter(150));
}

} // namespace vtl
