/*
 * Declares a modal question box whose parts are built once in the constructor and handed out
 * through getters and read-only properties, so callers can adjust them before showing it. An OK
 * click passes through validate(), which a subclass can override to refuse; after that the dialog
 * closes and yesSignal() follows, while Cancel skips the check. The size, position and fade are
 * worked out anew on every show.
 */
#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
// The code moc generates for the pointer properties needs the complete types, while this header
// gets by with forward declarations.
Q_MOC_INCLUDE(<QFrame>)
Q_MOC_INCLUDE(<QHBoxLayout>)
Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QPushButton>)
Q_MOC_INCLUDE(<QVBoxLayout>)
Q_MOC_INCLUDE("kit/components/basic/label.h")
Q_MOC_INCLUDE("kit/components/buttons/button.h")

namespace SableQt {

class BodyLabel;
class PrimaryPushButton;

// The simple question dialog: a frameless translucent window of its own, centred on the
// parent's window, with a window-title strip, title, wrapped content and OK / Cancel.
// Unlike the message box it closes at once.
class Dialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QFrame *widget READ widget)
    Q_PROPERTY(QFrame *view READ view)
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)
    Q_PROPERTY(QLabel *windowTitleLabel READ windowTitleLabel)
    Q_PROPERTY(SableQt::BodyLabel *contentLabel READ contentLabel)
    Q_PROPERTY(QFrame *buttonGroup READ buttonGroup)
    Q_PROPERTY(SableQt::PrimaryPushButton *yesButton READ yesButton)
    Q_PROPERTY(QPushButton *cancelButton READ cancelButton)
    Q_PROPERTY(QVBoxLayout *vBoxLayout READ vBoxLayout)
    Q_PROPERTY(QVBoxLayout *textLayout READ textLayout)
    Q_PROPERTY(QVBoxLayout *viewLayout READ textLayout)
    Q_PROPERTY(QHBoxLayout *buttonLayout READ buttonLayout)

public:
    Dialog(const QString &title, const QString &content, QWidget *parent = nullptr);

    QFrame *widget() const { return m_widget; }
    // The same frame as widget(), under a second name.
    QFrame *view() const { return m_widget; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *windowTitleLabel() const { return m_windowTitleLabel; }
    BodyLabel *contentLabel() const { return m_contentLabel; }
    QFrame *buttonGroup() const { return m_buttonGroup; }
    PrimaryPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }
    QVBoxLayout *textLayout() const { return m_textLayout; }
    // The same layout as textLayout(); widgets added here appear below the content and above the
    // buttons.
    QVBoxLayout *viewLayout() const { return m_textLayout; }
    QHBoxLayout *buttonLayout() const { return m_buttonLayout; }

    // Can be called repeatedly. There is no counterpart that removes the stretch it adds.
    void hideCancelButton();
    // Columns of the content, computed once at construction.
    int wrapWidth() const;

    // False keeps the dialog open when OK is clicked.
    virtual bool validate();

Q_SIGNALS:
    // Emitted after the dialog has closed, and only if it survived closing.
    void yesSignal();
    void cancelSignal();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onYesClicked();
    void onCancelClicked();

    // The widgets are children of the dialog or of its frame, so Qt deletes them with it.
    QFrame *m_widget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_windowTitleLabel = nullptr;
    BodyLabel *m_contentLabel = nullptr;
    QFrame *m_buttonGroup = nullptr;
    PrimaryPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    bool m_cancelStretchAdded = false;
};

} // namespace SableQt
