#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QList>

class QLayout;

namespace SableQt {
class BodyLabel;
} // namespace SableQt

namespace vtl {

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
    SableQt::BodyLabel *summaryLabel() const { return m_label; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    SableQt::BodyLabel *m_label = nullptr;
};

} // namespace vtl
