#pragma once

#include "runtime/hmi/hmiwidget.h"

class QPushButton;

namespace vtl {

// "PushButton": one kit button that sends the widget's command on click, on press, as a
// press/release pair while held, or periodically; automation rules can press it too.
class PushButtonWidget : public HmiWidget
{
    Q_OBJECT

public:
    explicit PushButtonWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setProperties(const QJsonObject &properties) override;
    void setValue(const QVariant &value, const BindingSpec &binding) override;
    void setPeriodicActive(bool active) override;

    CommandResult pressCommand() const;
    CommandResult releaseCommand() const;
    // Sends the press command once on behalf of a rule; false when nothing went out.
    bool triggerFromRule();

    QPushButton *button() const { return m_button; }
    bool isHeld() const { return m_held; }

public Q_SLOTS:
    // Sends the release command a held press still owes; the surface calls it before a clear.
    void releaseHeld();

protected:
    void applyProperties() override;
    void onRuntimeDetached() override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildButton(const QString &style);
    void sendCommand();
    void buttonPressed();
    // Shows text on the button, ended in an ellipsis where it does not fit, whole as tool tip.
    void showText(const QString &text);
    void fitText();

    QPushButton *m_button = nullptr;
    QString m_style;
    QString m_caption;
    QString m_shownText;
    bool m_held = false;
};

} // namespace vtl
