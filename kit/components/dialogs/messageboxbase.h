#pragma once

#include "kit/components/dialogs/maskdialogbase.h"

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
Q_MOC_INCLUDE(<QFrame>)
Q_MOC_INCLUDE(<QHBoxLayout>)
Q_MOC_INCLUDE(<QPushButton>)
Q_MOC_INCLUDE(<QVBoxLayout>)
Q_MOC_INCLUDE("kit/components/buttons/button.h")

namespace SableQt {

class PrimaryPushButton;

// The masked dialog with the standard body: a content area (viewLayout) above a button row
// with "OK" and "Cancel". validate() gates OK; both buttons do nothing during the fade-out.
class MessageBoxBase : public MaskDialogBase
{
    Q_OBJECT
    Q_PROPERTY(QFrame *buttonGroup READ buttonGroup)
    Q_PROPERTY(SableQt::PrimaryPushButton *yesButton READ yesButton)
    Q_PROPERTY(QPushButton *cancelButton READ cancelButton)
    Q_PROPERTY(QVBoxLayout *vBoxLayout READ vBoxLayout)
    Q_PROPERTY(QVBoxLayout *viewLayout READ viewLayout)
    Q_PROPERTY(QHBoxLayout *buttonLayout READ buttonLayout)
    Q_PROPERTY(QFrame *view READ view)

public:
    explicit MessageBoxBase(QWidget *parent = nullptr);

    QFrame *buttonGroup() const { return m_buttonGroup; }
    PrimaryPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    QHBoxLayout *buttonLayout() const { return m_buttonLayout; }
    QFrame *view() const { return widget(); }

    void hideCancelButton();

    // False keeps the dialog open when OK is clicked.
    virtual bool validate();

Q_SIGNALS:
    void yesSignal();
    void cancelSignal();

protected:
    // Puts button in the Cancel button's place (same row slot, same cancel action) and
    // deletes the old one; cancelButton() returns the new one. Null is ignored.
    void replaceCancelButton(QPushButton *button);

private:
    void onYesClicked();
    void onCancelClicked();

    QFrame *m_buttonGroup = nullptr;
    PrimaryPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    bool m_cancelStretchAdded = false;
};

} // namespace SableQt
