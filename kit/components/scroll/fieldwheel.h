#pragma once

#include <QObject>

class QWidget;

namespace SableQt {

// A number field, a slider or a date field that sits in the scrolled content of a scroll area
// takes the wheel only while it has the focus; otherwise the wheel goes on to the area, which
// scrolls. A user scrolling a long form passes over many fields: none of them may change.
// Fields outside any scroll area keep the wheel as Qt gives it.
class FieldWheelGuard : public QObject
{
public:
    explicit FieldWheelGuard(QWidget *field);

    // Whether the field sits in the scrolled content of a scroll area of its window.
    static bool inScrolledContent(const QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The wheel alone gives no focus in scrolled content: a click or Tab has to.
    void placeFocusPolicy();

    QWidget *m_field;
    bool m_tookWheelFocus = false;
};

// Every kit field that reacts to the wheel calls this in each of its constructors.
void guardFieldWheel(QWidget *field);

} // namespace SableQt
