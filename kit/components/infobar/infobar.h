#pragma once

#include "kit/components/infobar/infobaricon.h"

#include <QFrame>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace SableQt {

class InfoBarIconWidget;
class TransparentToolButton;

// A transient notification inside a parent widget: kind icon, bold title, content and an
// optional close button. It fades out after its duration (never for a negative one) or closes
// at once from its close button, and then deletes itself. The manager of its position places,
// stacks and slides it.
class InfoBar : public QFrame
{
    Q_OBJECT

public:
    InfoBar(InfoBarIcon kind, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);

    // Creates and shows a bar; it belongs to its parent and deletes itself once closed.
    static InfoBar *create(InfoBarIcon kind, const QString &title, const QString &content,
                           Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
                           InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *info(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                         bool isClosable = true, int duration = 1000,
                         InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *success(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                            bool isClosable = true, int duration = 1000,
                            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *warning(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                            bool isClosable = true, int duration = 1000,
                            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *error(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                          bool isClosable = true, int duration = 1000,
                          InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);

    InfoBarIcon kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString content() const { return m_content; }
    Qt::Orientation orient() const { return m_orient; }
    bool isClosable() const { return m_isClosable; }
    int duration() const { return m_duration; }
    InfoBarPosition position() const { return m_position; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    InfoBarIconWidget *iconWidget() const { return m_iconWidget; }
    TransparentToolButton *closeButton() const { return m_closeButton; }

    // Columns the title and the content wrap at, from the parent's width (900 without one).
    int titleColumns() const;
    int contentColumns() const;

Q_SIGNALS:
    void closedSignal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setUpLayout();
    void adjustText();
    void fadeOut();

    InfoBarIcon m_kind;
    QString m_title;
    QString m_content;
    Qt::Orientation m_orient;
    bool m_isClosable;
    int m_duration;
    InfoBarPosition m_position;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    InfoBarIconWidget *m_iconWidget = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
    QBoxLayout *m_textLayout = nullptr;
    QGraphicsOpacityEffect *m_opacityEffect = nullptr;
    QPropertyAnimation *m_opacityAni = nullptr;
    QTimer *m_closeTimer = nullptr;
    bool m_closed = false;
};

} // namespace SableQt
