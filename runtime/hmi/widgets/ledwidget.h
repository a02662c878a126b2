#pragma once

#include "core/project/valuemaps.h"
#include "runtime/hmi/hmiwidget.h"

#include <QColor>

class QTimer;

namespace SableQt {
class BodyLabel;
}

namespace vtl {

// "LEDIndicator": a self-drawn lamp and one caption line. On/off mode compares the value
// with the on and off texts; multi-state mode looks the value up in a mapping table and
// a table of lamp effects (off, steady, slow or fast blink).
class LedWidget : public HmiWidget
{
public:
    explicit LedWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    // Lamp diameter for the current size, caption and properties.
    double ledDiameter() const;

    // Read-outs for tests and the shot program.
    SableQt::BodyLabel *label() const { return m_label; }
    QTimer *blinkTimer() const { return m_blinkTimer; }
    bool isKnown() const { return m_known; }
    bool isOn() const { return m_on; }
    bool blinkPhaseOn() const { return m_blinkPhaseOn; }
    int blinkIntervalMs() const { return m_blinkIntervalMs; }
    QColor stateColor() const { return m_stateColor; }
    QString stateText() const { return m_stateText; }

protected:
    void applyProperties() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyStateValue(const QVariant &value);
    void updateBlinkTimer();
    void relayoutLabel();
    void onBlinkTimeout();
    bool isLabelInside() const;
    // The quality badge's width plus a gap when it shares the label's band, else 0.
    int badgeRoom(const QMargins &margins) const;

    SableQt::BodyLabel *m_label = nullptr;
    QTimer *m_blinkTimer = nullptr;
    EnumMap m_mappingRows;
    LedEffectMap m_effects;
    QVariant m_lastValue;
    QString m_stateText;
    QString m_statusLine;
    QString m_fullCaption; // the caption before eliding
    QColor m_stateColor;
    int m_blinkIntervalMs = 0;
    bool m_multiState = false;
    bool m_blinkPhaseOn = true;
    bool m_on = true;
    bool m_known = true;
};

} // namespace vtl
