#pragma once

#include "runtime/hmi/hmiwidget.h"

class QTextEdit;

namespace SableQt {
class ToolButton;
}

namespace vtl {

class Message;
struct DataSource;

// "LogBox": link events, slave logs and decoded messages as coloured lines.
class LogBoxWidget : public HmiWidget
{
public:
    explicit LogBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void addEvent(const QString &text, const QString &level, const DataSource &source);
    void addMessage(const Message &message, const DataSource &source);
    void formatLine(const QString &text, const QString &level);

    // Read-outs for tests and the shot program.
    QTextEdit *logView() const { return m_log; }
    QWidget *toolBar() const { return m_toolBar; }
    SableQt::ToolButton *pauseButton() const { return m_pause; }
    bool isPaused() const { return m_paused; }
    // The colour of a level word; unknown words take the "info" colour.
    static QString levelColour(const QString &level);

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    void setPaused(bool paused);

    QWidget *m_toolBar = nullptr;
    SableQt::ToolButton *m_pause = nullptr;
    QTextEdit *m_log = nullptr;
    bool m_paused = false;
};

} // namespace vtl
