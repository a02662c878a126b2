#pragma once

#include "kit/components/dialogs/messageboxbase.h"

class QLabel;
Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE("kit/components/basic/label.h")

namespace SableQt {

class BodyLabel;

// A question or notice over the parent's window: title, content and OK / Cancel. The content
// is wrapped by display width and re-wrapped when the window is resized.
class MessageBox : public MessageBoxBase
{
    Q_OBJECT
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)
    Q_PROPERTY(SableQt::BodyLabel *contentLabel READ contentLabel)

public:
    MessageBox(const QString &title, const QString &content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    BodyLabel *contentLabel() const { return m_contentLabel; }
    QString content() const { return m_content; }

    // Columns of the content: from the covered window's width, 30 to 100 (140 for a window
    // with a parent, 100 without one).
    int wrapWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void adjustText();

    QString m_content;
    QLabel *m_titleLabel = nullptr;
    BodyLabel *m_contentLabel = nullptr;
};

} // namespace SableQt
