#pragma once

#include "kit/components/basic/label.h"
#include "runtime/hmi/hmiwidget.h"

#include <QColor>
#include <QList>

class QLayout;

namespace vtl {

// The banner's line, painted in the colour of the highest level. A colour held by a style sheet
// would make every banner of the page parse its sheet anew at each change of level.
class AlarmBannerLabel : public SableQt::BodyLabel
{
public:
    using SableQt::BodyLabel::BodyLabel;

    void setLevelColors(const QColor &light, const QColor &dark);
    QColor lightColor() const { return m_light; }
    QColor darkColor() const { return m_dark; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_light;
    QColor m_dark;
};

// "确认全部" and "消音" for the owner's layout, acknowledge-all first. They act on the
// owner's running project data and do nothing while it is detached.
QList<QWidget *> addAlarmActionButtons(HmiWidget *owner, QLayout *layout);

// "AlarmBanner": one line of alarm counts, the highest pending alarm and the unknown
// conditions, coloured by the highest level, with the two alarm actions.
class AlarmBannerWidget : public HmiWidget
{
public:
    explicit AlarmBannerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void updateText();
    AlarmBannerLabel *summaryLabel() const { return m_label; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    AlarmBannerLabel *m_label = nullptr;
};

} // namespace vtl
