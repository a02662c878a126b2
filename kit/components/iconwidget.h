#pragma once

#include "kit/common/sableicon.h"

#include <QIcon>
#include <QWidget>

namespace SableQt {

// Paints one icon, centred; without an icon size the icon fills the widget.
class IconWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    Q_INVOKABLE explicit IconWidget(QWidget *parent = nullptr);
    IconWidget(const QIcon &icon, QWidget *parent = nullptr);
    IconWidget(SableIcon icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void iconChanged(QIcon icon);

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIcon(SableQt::SableIcon icon);
    void setIconSize(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QSize m_iconSize;
};

} // namespace SableQt
