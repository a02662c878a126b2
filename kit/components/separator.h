#pragma once

#include <QWidget>

namespace SableQt {

// A thin line in the theme's divider colour, 3 pixels thick.
class HorizontalSeparator : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HorizontalSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class VerticalSeparator : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit VerticalSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The divider colour of the effective theme.
QColor separatorColor();

} // namespace SableQt
