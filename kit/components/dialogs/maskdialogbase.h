#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QPointer>

class QFrame;
class QHBoxLayout;
Q_MOC_INCLUDE(<QFrame>)
Q_MOC_INCLUDE(<QHBoxLayout>)

namespace SableQt {

// A modal dialog without a window of its own: it lies over its parent's whole top-level window
// as a translucent child, dims it with a mask and shows its content in a centred frame with a
// painted shadow. It fades in when shown and finishes only after fading out.
//
// While it is shown, keyboard shortcuts of the covered window do not fire and Tab keeps the
// focus inside the dialog: the window must not act behind the mask.
class MaskDialogBase : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QFrame *widget READ widget)
    Q_PROPERTY(QWidget *windowMask READ windowMask)
    Q_PROPERTY(QHBoxLayout *hBoxLayout READ hBoxLayout)
    Q_PROPERTY(bool closableOnMaskClicked READ closableOnMaskClicked WRITE setClosableOnMaskClicked)
    Q_PROPERTY(bool draggable READ isDraggable WRITE setDraggable)

public:
    explicit MaskDialogBase(QWidget *parent = nullptr);
    ~MaskDialogBase() override;

    QFrame *widget() const { return m_widget; }
    QWidget *windowMask() const { return m_windowMask; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }

    bool closableOnMaskClicked() const { return m_closableOnMaskClicked; }
    void setClosableOnMaskClicked(bool closable) { m_closableOnMaskClicked = closable; }
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    // True from a visible done() until its fade-out has ended.
    bool isClosing() const { return m_isClosing; }

    QColor maskColor() const { return m_maskColor; }
    void setMaskColor(const QColor &color);
    void setShadowEffect(int blurRadius = 60, const QPoint &offset = QPoint(0, 10),
                         const QColor &color = QColor(0, 0, 0, 100));
    int shadowBlurRadius() const { return m_shadowBlurRadius; }
    QPoint shadowOffset() const { return m_shadowOffset; }
    QColor shadowColor() const { return m_shadowColor; }

    // Layers of the painted shadow for a blur radius: radius / 2, kept within [4, 30].
    static int shadowLayerCount(int blurRadius);

public Q_SLOTS:
    // Finishes after a 100 ms fade-out when visible, at once when hidden; a call arriving
    // during the fade-out is ignored. accept(), reject() and Escape all come through here.
    void done(int result) override;

protected:
    // Covers the parent's top-level window (or takes 600 x 400 without one).
    void fitToWindow();
    // Starts the 200 ms fade-in; the message box runs it after its own layout pass.
    void fadeIn();
    QWidget *coveredWindow() const;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void keepMaskBelowFrame();
    void takeFocus();

    QFrame *m_widget = nullptr;
    QWidget *m_windowMask = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
    bool m_closableOnMaskClicked = false;
    bool m_draggable = false;
    bool m_isClosing = false;
    QPoint m_dragPos;
    QColor m_maskColor;
    int m_shadowBlurRadius = 60;
    QPoint m_shadowOffset = QPoint(0, 10);
    QColor m_shadowColor = QColor(0, 0, 0, 100);
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_focusBefore;
};

} // namespace SableQt
