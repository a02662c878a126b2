#pragma once

#include "kit/components/dialogs/messageboxbase.h"

#include <QSize>
#include <functional>

namespace vtl {

// The application's modal dialog: the kit's masked message box with a title line, fixed
// object names for its buttons ("appDialogAccept", "appDialogCancel"), a preferred frame
// size bounded by the dialog's own size, and an optional check before accepting.
class AppDialog : public SableQt::MessageBoxBase
{
    Q_OBJECT

public:
    explicit AppDialog(const QString &title, QWidget *parent = nullptr);
    ~AppDialog() override;

    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize &size);
    // Consulted before accepting; a later call replaces the earlier check.
    void setAcceptCheck(std::function<bool()> check);
    bool validate() override;
    // The frame: the preferred size within the dialog less its margins, at least 1 x 1.
    void fitContent();

public Q_SLOTS:
    // Shows without blocking; the answer comes through finished().
    void open() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QSize m_contentSize{640, 480};
    std::function<bool()> m_acceptCheck;
};

} // namespace vtl
