#pragma once

#include <memory>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

class QAbstractItemView;
class QHelpEvent;
class QStyleOptionViewItem;

namespace SableQt {

class AcrylicBrush;

enum class ToolTipPosition { Top = 0, Bottom = 1, Left = 2, Right = 3, TopLeft = 4, TopRight = 5, BottomLeft = 6,
                             BottomRight = 7 };
enum class ItemViewToolTipType { List = 0, Table = 1, Tree = 2 };

// The kit's tool tip: a frameless window with a rounded, shadowed container and a label, faded
// in and hidden again `duration` ms later (never, for a duration <= 0).
class ToolTip : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int duration READ duration WRITE setDuration)
    Q_PROPERTY(QFrame *container READ container)
    Q_PROPERTY(QHBoxLayout *containerLayout READ containerLayout)
    Q_PROPERTY(QLabel *label READ label)
    Q_PROPERTY(QPropertyAnimation *opacityAni READ opacityAni)
    Q_PROPERTY(QGraphicsDropShadowEffect *shadowEffect READ shadowEffect)

public:
    explicit ToolTip(QWidget *parent = nullptr);
    ToolTip(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    int duration() const { return m_duration; }
    void setDuration(int duration) { m_duration = duration; }
    bool deleteOnHide() const { return m_deleteOnHide; }

    QFrame *container() const { return m_container; }
    QHBoxLayout *containerLayout() const { return m_containerLayout; }
    QLabel *label() const { return m_label; }
    QPropertyAnimation *opacityAni() const { return m_opacityAni; }
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QTimer *hideTimer() const { return m_timer; }

protected:
    // For variants that bring their own container.
    ToolTip(QFrame *container, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build(QFrame *container, const QString &text);

    QFrame *m_container = nullptr;
    QHBoxLayout *m_containerLayout = nullptr;
    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    QPropertyAnimation *m_opacityAni = nullptr;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    int m_duration = 1000;
    bool m_deleteOnHide = false;
};

class AcrylicToolTipContainer : public QFrame
{
    Q_OBJECT

public:
    explicit AcrylicToolTipContainer(QWidget *parent = nullptr);
    ~AcrylicToolTipContainer() override;
    AcrylicBrush *acrylicBrush() const { return m_acrylicBrush.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<AcrylicBrush> m_acrylicBrush;
};

class AcrylicToolTip : public ToolTip
{
    Q_OBJECT

public:
    explicit AcrylicToolTip(QWidget *parent = nullptr);
    AcrylicToolTip(const QString &text, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

// The global top-left for a tool tip beside its target, kept on the screen.
QPoint toolTipPosition(const QWidget *toolTip, const QWidget *target, ToolTipPosition position);

// Swallows the native tool tip of the widget it is installed on and shows the kit's after a delay.
// Install it on its parent: widget->installEventFilter(new ToolTipFilter(widget, 300)).
class ToolTipFilter : public QObject
{
    Q_OBJECT

public:
    explicit ToolTipFilter(QWidget *parent, int showDelay = 300, ToolTipPosition position = ToolTipPosition::Top);

    ToolTip *toolTip() const { return m_tooltip; }
    int showDelay() const { return m_showDelay; }
    ToolTipPosition position() const { return m_position; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    virtual bool canShowToolTip(QObject *object) const;
    virtual ToolTip *createToolTip(const QString &text, QWidget *parent);

private Q_SLOTS:
    void showToolTip();

private:
    ToolTip *toolTipFor(QWidget *widget, const QString &text);
    void hideToolTip();

    QString m_text;
    ToolTipPosition m_position;
    QTimer m_timer;
    QPointer<ToolTip> m_tooltip;
    QPointer<QWidget> m_hoverWidget;
    int m_showDelay;
    bool m_isEnter = false;
};

class AcrylicToolTipFilter : public ToolTipFilter
{
    Q_OBJECT

public:
    using ToolTipFilter::ToolTipFilter;

protected:
    ToolTip *createToolTip(const QString &text, QWidget *parent) override;
};

// The kit tool tip for the items of a view, called from an item delegate's helpEvent.
class ItemViewToolTipDelegate : public QObject
{
    Q_OBJECT

public:
    ItemViewToolTipDelegate(QAbstractItemView *view, int showDelay = 100,
                            ItemViewToolTipType type = ItemViewToolTipType::Table);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index);
    ToolTip *toolTip() const { return m_tooltip; }
    // Where the tool tip stands for an item rectangle of the view.
    QPoint position(const QAbstractItemView *view, const QRect &rect) const;

public Q_SLOTS:
    void hideToolTip();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void showToolTip();

private:
    QPointer<QAbstractItemView> m_view;
    ItemViewToolTipType m_type;
    QPointer<ToolTip> m_tooltip;
    QTimer m_timer;
    QString m_text;
    QPersistentModelIndex m_currentIndex;
    int m_showDelay;
    int m_toolTipDuration = -1;
    bool m_isEnter = false;
};

} // namespace SableQt
