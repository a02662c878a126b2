#pragma once

#include "kit/components/navigation/navigationpanel.h"

#include <memory>
#include <QColor>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QHBoxLayout;
class QStackedWidget;
class QTimer;

namespace SableQt {

class NavigationBar;
class NavigationCornerBackdrop;
class NavigationHistory;
class PopUpAniStackedWidget;
class SableTitleBar;
class SplashScreen;
class WindowFrameHandler;
class EdgeResizer;

// The Windows backdrop of a window: dark mode, rounded corners and Mica or none. Does nothing
// where the system has no such thing. force clears a Mica backdrop first.
void applyBackdrop(QWidget *window, bool micaEnabled, bool force);

// What the three frameless windows share: frame handler, backdrop timer and colours.
class WindowChrome
{
public:
    explicit WindowChrome(QWidget *window);
    ~WindowChrome();

    WindowFrameHandler *frameHandler() const { return m_handler.get(); }
    bool micaEffectEnabled() const { return m_micaEffectEnabled; }
    void setMicaEffectEnabled(bool enabled);
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }
    void setBackgroundColors(const QColor &light, const QColor &dark);
    QColor windowBackgroundColor() const;
    QTimer *backdropTimer() const { return m_backdropTimer; }

    // The shared parts of the overrides.
    void paint();
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result);
    void windowStateChanged();
    void addFrameStyle();

private:
    void onThemeChanged();

    QWidget *m_window;
    std::unique_ptr<WindowFrameHandler> m_handler;
    EdgeResizer *m_resizer = nullptr;
    QTimer *m_backdropTimer;
    QMetaObject::Connection m_themeConnection;
    QColor m_lightBackgroundColor{240, 244, 249};
    QColor m_darkBackgroundColor{32, 32, 32};
    bool m_micaEffectEnabled = false;
};

// A plain frameless window with the kit title bar over its top edge.
class SableWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor)

public:
    explicit SableWidget(QWidget *parent = nullptr);
    ~SableWidget() override;

    SableTitleBar *titleBar() const { return m_titleBar; }
    WindowFrameHandler *frameHandler() const;
    bool isMicaEffectEnabled() const;
    QColor lightBackgroundColor() const;
    QColor darkBackgroundColor() const;
    QColor windowBackgroundColor() const;

public Q_SLOTS:
    void setMicaEffectEnabled(bool enabled);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    void setTitleBar(SableQt::SableTitleBar *titleBar);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTitleBarGeometry();

    std::unique_ptr<WindowChrome> m_chrome;
    SableTitleBar *m_titleBar;
};

// The main-window shape: title bar across the top, navigation down the left and a page area
// whose pages are addressed by route key.
class SableWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)

public:
    explicit SableWindow(QWidget *parent = nullptr);
    ~SableWindow() override;

    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                        int position, bool isTransparent = false);
    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey = QString());
    bool switchTo(const QString &routeKey);
    bool switchToPage(QWidget *page);
    QWidget *findPage(const QString &routeKey) const;

    SableTitleBar *titleBar() const { return m_titleBar; }
    NavigationInterface *navigationInterface() const { return m_navigationInterface; }
    PopUpAniStackedWidget *stackedWidget() const { return m_stackedWidget; }
    NavigationHistory *history() const { return m_history; }
    QWidget *cornerBackdrop() const;
    WindowFrameHandler *frameHandler() const;
    SplashScreen *splashScreen() const;
    bool isMicaEffectEnabled() const;
    QColor windowBackgroundColor() const;

public Q_SLOTS:
    void setMicaEffectEnabled(bool enabled);
    void setSplashScreen(SableQt::SplashScreen *splashScreen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

    void updateTitleBarGeometry();
    void setTitleBarLeftOffset(int offset) { m_titleBarLeftOffset = offset; }
    QHBoxLayout *widgetLayout() const { return m_widgetLayout; }

private:
    void onCurrentInterfaceChanged(int index);
    void onReturn();
    void updateStackedTransparency();

    std::unique_ptr<WindowChrome> m_chrome;
    NavigationHistory *m_history;
    SableTitleBar *m_titleBar;
    QWidget *m_content;
    QHBoxLayout *m_hBoxLayout;
    NavigationInterface *m_navigationInterface;
    QHBoxLayout *m_widgetLayout;
    PopUpAniStackedWidget *m_stackedWidget;
    NavigationCornerBackdrop *m_cornerBackdrop;
    int m_titleBarLeftOffset = -1;
    QPointer<SplashScreen> m_splashScreen;
    bool m_navigatingBack = false;
};

// The main window with the title bar across the full width.
class SplitSableWindow : public SableWindow
{
    Q_OBJECT

public:
    explicit SplitSableWindow(QWidget *parent = nullptr);
};

// A main window with a navigation bar and a plain page stack.
class MSSableWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)

public:
    explicit MSSableWindow(QWidget *parent = nullptr);
    ~MSSableWindow() override;

    SableTitleBar *titleBar() const { return m_titleBar; }
    NavigationBar *navigationBar() const { return m_navigationBar; }
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    QStringList routeKeys() const { return m_routeKeys; }
    bool isMicaEffectEnabled() const;

public Q_SLOTS:
    void setMicaEffectEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

private:
    void updateStackedTransparency();

    std::unique_ptr<WindowChrome> m_chrome;
    SableTitleBar *m_titleBar;
    QWidget *m_content;
    NavigationBar *m_navigationBar;
    QStackedWidget *m_stackedWidget;
    QStringList m_routeKeys;
};

} // namespace SableQt
