#pragma once

#include <QToolButton>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace SableQt {

// The state tool tip's close cross: hover and press feedback only.
class StateCloseButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isEnter READ isEnter)

public:
    explicit StateCloseButton(QWidget *parent = nullptr);

    bool isPressed() const { return m_pressed; }
    bool isEnter() const { return m_enter; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
    bool m_enter = false;
};

// A small accent-coloured note for a running task: a rotating state icon while it runs;
// once done it shows a tick and fades out a second later.
class StateToolTip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(bool done READ isDone WRITE setDone NOTIFY doneChanged)
    Q_PROPERTY(int rotateAngle READ rotateAngle WRITE setRotateAngle)
    Q_PROPERTY(int deltaAngle READ deltaAngle WRITE setDeltaAngle)

public:
    explicit StateToolTip(const QString &title = QString(), const QString &content = QString(),
                          QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    bool isDone() const { return m_done; }
    int rotateAngle() const { return m_rotateAngle; }
    int deltaAngle() const { return m_deltaAngle; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    StateCloseButton *closeButton() const { return m_closeButton; }
    QTimer *rotateTimer() const { return m_rotateTimer; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }
    QGraphicsOpacityEffect *opacityEffect() const { return m_opacityEffect; }

Q_SIGNALS:
    void closedSignal();
    void doneChanged(bool done);

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);
    // "Not done" by default: the task is running again.
    void setState(bool done = false);
    void setDone(bool done = true);
    void setRotateAngle(int angle);
    void setDeltaAngle(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void layoutParts();
    void startFade();

    QLabel *m_titleLabel;
    QLabel *m_contentLabel;
    StateCloseButton *m_closeButton;
    QGraphicsOpacityEffect *m_opacityEffect;
    QPropertyAnimation *m_opacityAnimation;
    QTimer *m_rotateTimer;
    QTimer *m_doneTimer;
    bool m_done = false;
    int m_rotateAngle = 0;
    int m_deltaAngle = 20;
};

} // namespace SableQt
