#pragma once

#include <QFrame>
#include <QPointer>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace SableQt {

class CaptionLabel;
class TitleBarToolButton;

// The title bar the frameless kit windows lay over their top edge: icon, title and the three
// window buttons. It follows the window it sits in, moves it when dragged and toggles
// maximise on a double click.
class SableTitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit SableTitleBar(QWidget *parent = nullptr);

    CaptionLabel *titleLabel() const { return m_titleLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QAbstractButton *minimizeButton() const;
    QAbstractButton *maximizeButton() const;
    QAbstractButton *closeButton() const;
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }
    // True where a press drags the window: inside the bar and on none of the buttons.
    bool isDragArea(const QPoint &position) const;

public Q_SLOTS:
    void setTitle(const QString &title);
    void setWindowIcon(const QIcon &icon);
    void updateMaximizeButtonState();
    void toggleMaximized();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void attachToWindow();
    void retranslateToolTips();

    QPointer<QWidget> m_window;
    CaptionLabel *m_titleLabel;
    QLabel *m_iconLabel;
    TitleBarToolButton *m_minBtn;
    TitleBarToolButton *m_maxBtn;
    TitleBarToolButton *m_closeBtn;
    QHBoxLayout *m_hBoxLayout;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace SableQt
