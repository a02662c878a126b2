#pragma once

#include "kit/components/infobar/infobaricon.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QWidget;

namespace SableQt {

// Places the info bars of one position: at the parent's edge, stacked in order of arrival,
// sliding in, closing the gap when one goes and following the parent's size. One manager per
// position serves every parent.
class InfoBarManager : public QObject
{
    Q_OBJECT

public:
    // Null for None and unknown values; created on first use and kept for the program's life.
    static InfoBarManager *managerFor(InfoBarPosition position);

    void add(QWidget *bar);
    // True when the bar was listed.
    bool remove(QWidget *parent, QWidget *bar);
    // Moves the parent's re-stacked bars to their places with animation.
    void updateDropAni(QWidget *parent);
    void removeParent(QWidget *parent);

    // Where the bar belongs; an invalid size means the parent's current size.
    virtual QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const = 0;
    virtual QPoint slideStartPos(QWidget *bar) const = 0;

    int spacing() const { return m_spacing; }
    int margin() const { return m_margin; }

protected:
    InfoBarManager() = default;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Sum of (height + spacing) over the bars before this one; 0 when first or not listed.
    int stackOffset(QWidget *bar) const;
    static QSize parentSize(QWidget *bar, const QSize &given);

private:
    int m_spacing = 16;
    int m_margin = 24;
    QHash<QWidget *, QList<QWidget *>> m_infoBars;
    QHash<QWidget *, QParallelAnimationGroup *> m_aniGroups;
    QHash<QWidget *, QPropertyAnimation *> m_slideAnis;
    QHash<QWidget *, QPropertyAnimation *> m_dropAnis;
};

class TopInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

class TopRightInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

class TopLeftInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

class BottomInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

class BottomRightInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

class BottomLeftInfoBarManager : public InfoBarManager
{
public:
    QPoint pos(QWidget *bar, const QSize &parentSize = QSize()) const override;
    QPoint slideStartPos(QWidget *bar) const override;
};

} // namespace SableQt
