#pragma once

#include "kit/components/infobar/infobaricon.h"

#include <QIcon>
#include <QWidget>

Q_MOC_INCLUDE("kit/components/buttons/statusbutton.h")

namespace SableQt {

enum class InfoBarSeverity;

// The kind icon of an info bar, 36 x 36. The light Info icon takes the accent colour.
class InfoBarIconWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(SableQt::InfoBarIcon icon READ icon WRITE setIcon)

public:
    explicit InfoBarIconWidget(InfoBarIcon kind, QWidget *parent = nullptr);

    InfoBarIcon icon() const { return m_kind; }
    QIcon customIcon() const { return m_customIcon; }

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    // Another kind drops a custom icon; the current kind changes nothing.
    void setIcon(SableQt::InfoBarIcon kind);
    // Success, Warning and Error map to their kinds, every other value to Info.
    void setIcon(SableQt::InfoBarSeverity severity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InfoBarIcon m_kind;
    QIcon m_customIcon;
};

} // namespace SableQt
