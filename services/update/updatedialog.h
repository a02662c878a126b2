#pragma once

#include "kit/components/dialogs/messageboxbase.h"
#include "services/update/releaseinfo.h"

namespace SableQt {
class CaptionLabel;
class ProgressBar;
class PushButton;
class TextBrowser;
} // namespace SableQt

namespace vtl {

class UpdateInstaller;
class UpdateService;

// Offers a newer release and, on the user's word, downloads, verifies and unpacks it while
// the user watches. Accepted means: restart into the prepared update now. The service and the
// installer are lent by the owner.
class UpdateDialog : public SableQt::MessageBoxBase
{
    Q_OBJECT

public:
    enum State { Offer, Working, Ready, Failed };
    Q_ENUM(State)

    UpdateDialog(const ReleaseInfo &release, UpdateService *service, UpdateInstaller *installer, bool showSkip,
                 QWidget *parent = nullptr);

    State state() const { return m_state; }
    // Why this release cannot be installed here; empty when it can.
    QString blockedReason() const { return m_blockedReason; }
    SableQt::ProgressBar *progressBar() const { return m_progress; }
    SableQt::CaptionLabel *statusLabel() const { return m_status; }
    SableQt::TextBrowser *notesView() const { return m_notes; }
    // Null without the skip button.
    SableQt::PushButton *skipButton() const { return m_skip; }

Q_SIGNALS:
    void skipRequested();

private:
    void setState(State state, const QString &status);
    void onPrimaryClicked();

    ReleaseInfo m_release;
    UpdateService *m_service;
    UpdateInstaller *m_installer;
    QString m_blockedReason;
    State m_state = Offer;
    SableQt::TextBrowser *m_notes = nullptr;
    SableQt::ProgressBar *m_progress = nullptr;
    SableQt::CaptionLabel *m_status = nullptr;
    SableQt::PushButton *m_skip = nullptr;
};

} // namespace vtl
