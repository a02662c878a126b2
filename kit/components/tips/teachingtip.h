#pragma once

#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QToolButton;
class QVBoxLayout;

namespace SableQt {

class IconWidget;
class ImageLabel;

// Where a teaching tip's tail sits.
enum class TeachingTipTailPosition {
    Top = 0, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
    LeftTop, LeftBottom, RightTop, RightBottom, None
};

// The position's name; any value outside the list reads "Bottom".
QString teachingTipTailPositionName(TeachingTipTailPosition position);

// Where a tip of the given size goes for its target (global top-left and size): the tail's
// table, then kept on the available screen area (an empty area leaves it unchanged).
QPoint teachingTipPosition(TeachingTipTailPosition tail, const QPoint &targetTopLeft, const QSize &targetSize,
                           const QSize &tipSize, int viewHeight, const QMargins &margins,
                           const QRect &availableGeometry);

// The content of a teaching tip: icon, title, content, close button and an optional image
// that stands beside or above or below the text depending on the tail.
class TeachingTipView : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(bool closable READ isClosable WRITE setClosable)

public:
    explicit TeachingTipView(const QString &title = QString(), const QString &content = QString(),
                             const QIcon &icon = QIcon(), const QImage &image = QImage(), bool closable = true,
                             TeachingTipTailPosition tail = TeachingTipTailPosition::Bottom,
                             QWidget *parent = nullptr);
    ~TeachingTipView() override;

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    bool isClosable() const { return m_closable; }
    TeachingTipTailPosition tailPosition() const { return m_tailPosition; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    IconWidget *iconWidget() const { return m_iconWidget; }
    ImageLabel *imageLabel() const { return m_imageLabel; }
    QToolButton *closeButton() const { return m_closeButton; }
    QHBoxLayout *viewLayout() const { return m_viewLayout; }
    QVBoxLayout *widgetLayout() const { return m_widgetLayout; }
    QHBoxLayout *sideLayout() const { return m_sideLayout; }
    QVBoxLayout *outerLayout() const { return m_outerLayout; }
    bool hasImage() const { return !m_image.isNull(); }

    // Extra widgets below the texts.
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft);

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setClosable(bool closable);
    void setIcon(const QIcon &icon);
    void setImage(const QImage &image);
    void setTailPosition(SableQt::TeachingTipTailPosition position);

private:
    void adjustLayout();

    QString m_title;
    QString m_content;
    bool m_closable;
    QImage m_image;
    TeachingTipTailPosition m_tailPosition;
    IconWidget *m_iconWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QToolButton *m_closeButton = nullptr;
    ImageLabel *m_imageLabel = nullptr;
    QVBoxLayout *m_outerLayout = nullptr;
    QHBoxLayout *m_viewLayout = nullptr;
    QVBoxLayout *m_widgetLayout = nullptr;
    QHBoxLayout *m_sideLayout = nullptr;
};

class TeachingTipBubble;

// A pop-up that points with a tail at a target widget and fades out after its duration
// (a negative duration keeps it until closed).
class TeachingTip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration)

public:
    TeachingTip(QWidget *view, QWidget *target, int duration = 1000,
                TeachingTipTailPosition tail = TeachingTipTailPosition::Bottom, QWidget *parent = nullptr);

    // Builds a tip around a new view and shows it.
    static TeachingTip *create(QWidget *target, const QString &title, const QString &content,
                               const QIcon &icon = QIcon(), const QImage &image = QImage(), bool closable = true,
                               int duration = 1000, TeachingTipTailPosition tail = TeachingTipTailPosition::Bottom,
                               QWidget *parent = nullptr);

    int duration() const { return m_duration; }
    TeachingTipTailPosition tailPosition() const { return m_tailPosition; }
    QWidget *view() const { return m_view; }
    QWidget *target() const { return m_target; }
    TeachingTipBubble *bubble() const { return m_bubble; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }
    // Where the tip goes for its target now.
    QPoint targetPosition() const;

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void setDuration(int duration);
    void setTailPosition(SableQt::TeachingTipTailPosition position);
    void reposition();
    void fadeOut();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_target;
    TeachingTipBubble *m_bubble;
    int m_duration;
    TeachingTipTailPosition m_tailPosition = TeachingTipTailPosition::None;
    QPropertyAnimation *m_opacityAnimation;
};

// The rounded body around the view, with the tail drawn on the side the tail position names.
class TeachingTipBubble : public QWidget
{
    Q_OBJECT

public:
    explicit TeachingTipBubble(QWidget *view, QWidget *parent = nullptr);

    TeachingTipTailPosition tailPosition() const { return m_tailPosition; }
    int tailMargin() const { return m_tailMargin; }
    void setTailPosition(TeachingTipTailPosition position);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TeachingTipTailPosition m_tailPosition = TeachingTipTailPosition::None;
    int m_tailMargin = 8;
};

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::TeachingTipTailPosition)
