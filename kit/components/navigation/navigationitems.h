/*
 * Declares the panel entries that are more than an icon with text: a heading, an avatar with a
 * name, and a user card built on the avatar. All share the compacted and expanded states of
 * NavigationWidget and override setCompacted to change their own size. The card adds a radius and
 * a text opacity animation, run together in one group.
 */
#pragma once

#include "kit/components/navigation/navigationwidget.h"

class QParallelAnimationGroup;
class QVariantAnimation;

namespace SableQt {

class AvatarWidget;

// A section heading in the panel; it folds away to nothing in the icon strip.
class NavigationItemHeader : public NavigationWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit NavigationItemHeader(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Owned by the heading; setCompacted sets its start and end values again on each call.
    QVariantAnimation *heightAnimation() const { return m_heightAni; }

public Q_SLOTS:
    void setText(const QString &text);
    void setCompacted(bool compacted) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_heightAni;
    QString m_text;
};

// A round avatar with a name beside it when expanded.
class NavigationAvatarWidget : public NavigationWidget
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)

public:
    explicit NavigationAvatarWidget(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    AvatarWidget *avatar() const { return m_avatar; }

public Q_SLOTS:
    void setName(const QString &name);
    void setAvatar(const QImage &image);
    void setAvatar(const QPixmap &pixmap);
    void setAvatar(const QString &path);
    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Called after each change of image or state; an override decides where the avatar sits.
    virtual void placeAvatar();
    // Draws only what lies under the text, so that subclasses can add their own on the same
    // painter.
    void paintBase(QPainter *painter);

    QString m_name;
    AvatarWidget *m_avatar;
};

// A user card: the avatar grows and a title and subtitle fade in when expanded.
class NavigationUserCard : public NavigationAvatarWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle)
    Q_PROPERTY(double textOpacity READ textOpacity WRITE setTextOpacity)

public:
    explicit NavigationUserCard(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    double textOpacity() const { return m_textOpacity; }
    // Written by the opacity animation through the textOpacity property; each write repaints.
    void setTextOpacity(double opacity);
    QParallelAnimationGroup *animationGroup() const { return m_animationGroup; }

public Q_SLOTS:
    // Also sets the inherited name, and with it the avatar's text.
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setTitleFontSize(int size);
    void setSubtitleFontSize(int size);
    void setAvatarIcon(const QIcon &icon);
    void setAvatarBackgroundColor(const QColor &light, const QColor &dark);
    // Does nothing when already compacted; when already expanded it only applies the width again.
    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void placeAvatar() override;

private:
    QString m_title;
    QString m_subtitle;
    int m_titleFontSize = 14;
    int m_subtitleFontSize = 12;
    // In milliseconds; the radius animation takes all of it, the opacity animation eight tenths.
    int m_animationDuration = 250;
    // From 0 to 1. At 0 no text is painted, so a new card shows only its avatar.
    double m_textOpacity = 0.0;
    QPropertyAnimation *m_radiusAni;
    QPropertyAnimation *m_opacityAni;
    QParallelAnimationGroup *m_animationGroup;
};

} // namespace SableQt
