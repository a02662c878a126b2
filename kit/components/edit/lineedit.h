#pragma once

#include <QLineEdit>

class QToolButton;

namespace SableQt {

// The kit's line edit with an optional clear button inside its right end.
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget *parent = nullptr);
    LineEdit(const QString &text, QWidget *parent = nullptr);

    bool isClearButtonEnabled() const { return m_clearButtonEnabled; }
    QToolButton *clearButton() const { return m_clearButton; }
    // Sets the text margins: 30 per leading button on the left, 28 for the clear button on the right.
    virtual void setClearButtonEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    void updateClearButton();

    QToolButton *m_clearButton = nullptr;
    bool m_clearButtonEnabled = false;
};

} // namespace SableQt
