#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <memory>

class QAbstractButton;
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace SableQt {

class AcrylicBrush;
class IconWidget;
class ImageLabel;
class TransparentToolButton;

enum class FlyoutAnimationType { PullUp = 0, DropDown = 1, SlideLeft = 2, SlideRight = 3, FadeIn = 4, None = 5 };

// The content of a flyout: a rounded opaque panel.
class FlyoutViewBase : public QFrame
{
    Q_OBJECT

public:
    explicit FlyoutViewBase(QWidget *parent = nullptr);

    virtual void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft);
    virtual QColor backgroundColor() const;
    virtual QColor borderColor() const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A view base painted with the acrylic material.
class AcrylicFlyoutViewBase : public FlyoutViewBase
{
    Q_OBJECT

public:
    explicit AcrylicFlyoutViewBase(QWidget *parent = nullptr);
    ~AcrylicFlyoutViewBase() override;

    virtual QPainterPath borderPath() const;
    AcrylicBrush *acrylicBrush() const { return m_acrylicBrush.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<AcrylicBrush> m_acrylicBrush;
};

// The standard content: icon, title, content text, an optional image and a close button.
class FlyoutView : public FlyoutViewBase
{
    Q_OBJECT

public:
    explicit FlyoutView(QWidget *parent = nullptr);
    FlyoutView(const QString &title, const QString &content, const QIcon &icon = QIcon(),
               const QImage &image = QImage(), bool isClosable = false, QWidget *parent = nullptr);

    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft) override;

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    bool isClosable() const { return m_isClosable; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    IconWidget *iconWidget() const { return m_iconWidget; }
    ImageLabel *imageLabel() const { return m_imageLabel; }
    QAbstractButton *closeButton() const;
    QVBoxLayout *widgetLayout() const { return m_widgetLayout; }
    QHBoxLayout *viewLayout() const { return m_viewLayout; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(const QIcon &icon, const QImage &image);
    void adjustText();
    void adjustImage();

    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    IconWidget *m_iconWidget = nullptr;
    ImageLabel *m_imageLabel = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QHBoxLayout *m_viewLayout = nullptr;
    QVBoxLayout *m_widgetLayout = nullptr;
    QString m_title;
    QString m_content;
    bool m_isClosable = false;
};

// The standard view on the acrylic material.
class AcrylicFlyoutView : public FlyoutView
{
    Q_OBJECT

public:
    explicit AcrylicFlyoutView(QWidget *parent = nullptr);
    AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon = QIcon(),
                      const QImage &image = QImage(), bool isClosable = false, QWidget *parent = nullptr);
    ~AcrylicFlyoutView() override;

    virtual QPainterPath borderPath() const;
    AcrylicBrush *acrylicBrush() const { return m_acrylicBrush.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<AcrylicBrush> m_acrylicBrush;
};

// A frameless pop-up that shows a view next to a target or at a point and closes on an
// outside press.
class Flyout : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int animationType READ animationType WRITE setAnimationType)
    Q_PROPERTY(bool popupMode READ popupMode WRITE setPopupMode)

public:
    explicit Flyout(QWidget *parent = nullptr);
    Flyout(FlyoutViewBase *view, QWidget *parent = nullptr, bool isDeleteOnClose = true);

    static Flyout *make(FlyoutViewBase *view, QWidget *target = nullptr, QWidget *parent = nullptr,
                        FlyoutAnimationType type = FlyoutAnimationType::PullUp, bool isDeleteOnClose = true);

    void exec(const QPoint &pos, FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    void showAt(QWidget *target);

    int animationType() const { return m_animationType; }
    bool popupMode() const { return m_popupMode; }
    bool isDeleteOnClose() const { return m_isDeleteOnClose; }
    FlyoutViewBase *view() const { return m_view; }
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void fadeOut();
    void setAnimationType(int type) { m_animationType = type; }
    void setDeleteOnClose(bool enabled) { m_isDeleteOnClose = enabled; }
    void setPopupMode(bool popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QObject *installAnimationManager(int type);
    void grabAcrylicBackdrop(const QPoint &pos);

    int m_animationType = int(FlyoutAnimationType::DropDown);
    QPointer<FlyoutViewBase> m_view;
    bool m_isDeleteOnClose = true;
    bool m_popupMode = true;
    bool m_isEventFilterInstalled = false;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
};

// A flyout that only carries its own style class.
class AcrylicFlyout : public Flyout
{
    Q_OBJECT

public:
    explicit AcrylicFlyout(QWidget *parent = nullptr);
};

// Placement rules, kept apart so that they can be checked without a screen.
// The point clamped so that a flyout of this size hint stays on the available area.
QPoint flyoutClampToScreen(const QPoint &pos, const QSize &sizeHint, const QRect &available);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::FlyoutAnimationType)
