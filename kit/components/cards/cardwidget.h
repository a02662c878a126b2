#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <QGraphicsDropShadowEffect>
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QVariantAnimation;
class QVBoxLayout;

namespace SableQt {

// A rounded translucent panel that fades its fill between a normal, a hover and a pressed
// colour; a selected card is filled with the theme colour.
class CardWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)

public:
    explicit CardWidget(QWidget *parent = nullptr);

    int borderRadius() const { return m_borderRadius; }
    bool isSelected() const { return m_selected; }
    bool isHover() const { return m_isHover; }
    bool isPressed() const { return m_isPressed; }
    // clicked is emitted only while enabled; off at construction.
    bool isClickEnabled() const { return m_clickEnabled; }
    void setClickEnabled(bool enabled) { m_clickEnabled = enabled; }
    // The colour the card fills with now.
    QColor backgroundColor() const;
    QVariantAnimation *backgroundAnimation() const { return m_bgAni; }

Q_SIGNALS:
    void clicked();
    void selectedChanged(bool selected);

public Q_SLOTS:
    void setBorderRadius(int radius);
    void setSelected(bool selected);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    virtual QColor normalBackgroundColor() const;
    virtual QColor hoverBackgroundColor() const;
    virtual QColor pressedBackgroundColor() const;
    virtual QColor selectedBackgroundColor() const;

    void startBackgroundFade();
    void paintSimple(QPainter *painter);

    bool m_isHover = false;
    bool m_isPressed = false;
    bool m_selected = false;
    int m_borderRadius = 5;
    bool m_clickEnabled = false;
    QVariantAnimation *m_bgAni;
};

// A card with a thin border whose fill does not react to the mouse.
class SimpleCardWidget : public CardWidget
{
    Q_OBJECT

public:
    explicit SimpleCardWidget(QWidget *parent = nullptr);

protected:
    QColor hoverBackgroundColor() const override;
    QColor pressedBackgroundColor() const override;
    void paintEvent(QPaintEvent *event) override;
};

// Lifts itself by 3 pixels and fades in a shadow under the mouse.
class ElevatedCardWidget : public SimpleCardWidget
{
    Q_OBJECT

public:
    explicit ElevatedCardWidget(QWidget *parent = nullptr);

    QPoint originPos() const { return m_originPos; }
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QPropertyAnimation *shadowAnimation() const { return m_shadowAni; }
    QPropertyAnimation *positionAnimation() const { return m_posAni; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    QColor hoverBackgroundColor() const override;
    QColor pressedBackgroundColor() const override;

private:
    void setShadow(bool on);
    void fadeShadow(bool on);
    void moveTo(const QPoint &end);

    QPointer<QGraphicsDropShadowEffect> m_shadowEffect;
    QPropertyAnimation *m_shadowAni;
    bool m_shadowOn = false;
    QPropertyAnimation *m_posAni;
    QPoint m_originPos;
};

// The 3-pixel separator line of the header cards.
class CardSeparator : public QWidget
{
    Q_OBJECT

public:
    explicit CardSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A simple card with a titled 48-pixel header strip, a separator and a content area.
class HeaderCardWidget : public SimpleCardWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit HeaderCardWidget(QWidget *parent = nullptr);

    QString title() const;
    QWidget *headerView() const { return m_headerView; }
    QLabel *headerLabel() const { return m_headerLabel; }
    CardSeparator *separator() const { return m_separator; }
    QWidget *view() const { return m_view; }
    QHBoxLayout *headerLayout() const { return m_headerLayout; }
    QHBoxLayout *viewLayout() const { return m_viewLayout; }

public Q_SLOTS:
    void setTitle(const QString &title);

protected:
    QWidget *m_headerView;
    QLabel *m_headerLabel;
    CardSeparator *m_separator;
    QWidget *m_view;
    QHBoxLayout *m_headerLayout;
    QHBoxLayout *m_viewLayout;
};

// A header card whose content area is prepared for stacked groups.
class GroupHeaderCardWidget : public HeaderCardWidget
{
    Q_OBJECT

public:
    explicit GroupHeaderCardWidget(QWidget *parent = nullptr);

    QVBoxLayout *groupLayout() const { return m_groupLayout; }

private:
    QVBoxLayout *m_groupLayout;
};

// A title and a content line; neither program builds it.
class CardGroupWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)

public:
    explicit CardGroupWidget(QWidget *parent = nullptr);

    QString title() const;
    QString content() const;

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);

private:
    QLabel *m_titleLabel;
    QLabel *m_contentLabel;
};

} // namespace SableQt
