#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

namespace SableQt {

class IconWidget;
class SableTitleBar;

// A splash widget: the theme's window colour with a centred icon and an optional title bar.
// The kit's windows lay it over themselves while they start.
class SplashScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit SplashScreen(const QIcon &icon = QIcon(), QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }
    SableTitleBar *titleBar() const;
    IconWidget *iconWidget() const { return m_iconWidget; }

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);
    // Takes the window's title bar; a previous, different one is deleted later.
    void setTitleBar(SableQt::SableTitleBar *titleBar);
    void finish();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeIcon();

    QIcon m_icon;
    QSize m_iconSize{96, 96};
    QPointer<SableTitleBar> m_titleBar;
    IconWidget *m_iconWidget = nullptr;
};

} // namespace SableQt
