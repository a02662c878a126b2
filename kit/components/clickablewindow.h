#pragma once

#include <QPixmap>
#include <QWidget>

namespace SableQt {

// A frameless 292 x 72 tile that reports a left-button release as a click.
class ClickableWindow : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ClickableWindow(QWidget *parent = nullptr);

    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The tile itself, shared with the variants that draw on top of it.
    void paintTile(QPainter &painter);

private:
    bool m_pressed = false;
    bool m_hovered = false;
};

// The tile with an add symbol; the symbol follows the theme in force when it was made.
class AddFolderCard : public ClickableWindow
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AddFolderCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_icon;
};

} // namespace SableQt
