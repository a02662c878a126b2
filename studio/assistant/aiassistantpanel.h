#pragma once

#include "core/project/project.h"
#include "services/ai/aiattachment.h"
#include "services/ai/aichatmessage.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QImage;
class QLabel;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace SableQt {
class CardWidget;
class PlainTextEdit;
class ScrollArea;
} // namespace SableQt

namespace vtl {

class AiService;
class CanvasItem;
class ReplyText;
struct AiPatchProposal;

// The designer's chat panel: sends a request with the whole current project, the selection
// and attachments to the chat service, shows the streamed reply, and offers a change
// proposal found in the finished reply as a card. Applying a card hands a patched copy of
// the designer's current project to the owner; the panel never edits a project itself.
class AiAssistantPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AiAssistantPanel(QWidget *parent = nullptr);
    // For tests: a service of the caller's kind, owned by the panel from here on.
    AiAssistantPanel(QWidget *parent, AiService *service);
    ~AiAssistantPanel() override;

    // Replaces an earlier provider.
    void setProjectProvider(std::function<Project()> provider);
    // Stops a running request and forgets the conversation, its cards and attachments.
    void clearConversation();
    // Null entries are skipped.
    void updateContextLabel(const QList<vtl::CanvasItem *> &items);
    // The owner's answer to applyProjectRequested or applyPatchRequested: only a project the
    // owner took turns the card to applied; otherwise its button is offered again.
    void confirmApply(bool taken);
    // The project the proposal makes of the current one, checked against the snapshot its
    // request was built from; else false, with the error as the user reads it.
    static bool patchProject(const Project &current, const QJsonObject &patch, const Project &snapshot,
                             Project *patched, QStringList *selectIds, QString *error);

    QString contextText() const;
    QStringList selectedIds() const { return m_selectedIds; }
    // The project the assistant would work on: the provider's, or a default one without it.
    Project currentProject() const;

    // Sends the text (or the default request when only attachments wait); nothing while a
    // reply is open or when there is nothing to send.
    void sendPrompt(const QString &text);
    void stopGeneration();
    bool addAttachmentFile(const QString &path);
    void addImageAttachment(const QImage &image);
    void removeAttachment(int index);
    void chooseAttachments();

    // A reply is cut off, with a message, once its text passes this many bytes (UTF-8).
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    AiService *service() const { return m_service; }
    QList<AiChatMessage> history() const { return m_history; }
    QList<AiAttachment> pendingAttachments() const { return m_pending; }
    Project baseSnapshot() const { return m_baseSnapshot; }

Q_SIGNALS:
    void applyProjectRequested(const vtl::Project &patchedProject, const QStringList &selectIds);
    // Instead of the above when an owner takes it: the owner makes the patched project (with
    // patchProject) inside its own long work, since on a large page writing out the current
    // project and patching it hold the window, and tells the user of a refused proposal.
    void applyPatchRequested(const QJsonObject &patch, const vtl::Project &snapshot);
    void notify(const QString &title, const QString &content, bool error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void addQuickPrompt(QHBoxLayout *row, const QString &text, const QString &tip, std::function<void()> action);
    void putPrompt(const QString &text);
    void updateModelLabel();
    void setBusyControls(bool busy);
    // A reply is on its way: the service's, or the request waits for the key store.
    bool isBusy() const;
    // Sends the request once the key store has given the key (or failed to).
    void dispatchRequest();

    SableQt::CardWidget *addBubble(int spacing);
    void appendUserMessage(const QString &text, const QList<AiAttachment> &attachments);
    void startAssistantMessage();
    void onChunk(const QString &delta);
    void onFinished(const QString &fullText);
    void onFailed(const QString &error);
    void finishReply(const QString &fullText);
    void failReply(const QString &error);
    void closeReply();
    void refuseOversizedReply();
    void addProposalCard(const AiPatchProposal &proposal);
    void applyProposal(QPushButton *button, const QJsonObject &patch, const Project &snapshot);
    void scrollToBottom();

    void refreshAttachmentBar();
    void appendAttachment(const AiAttachment &attachment);
    void addAttachmentRow(const AiAttachment &attachment);
    void fitAttachmentList();
    // Adds the local files among the URLs; the number added.
    int addLocalFiles(const QList<QUrl> &urls);
    // Reads the files in turn off the window's thread, under the long-task box, adding each
    // one read; the number added. A cancel leaves the files not read yet out.
    int addAttachmentFiles(const QStringList &paths);

    AiService *m_service = nullptr;
    std::function<Project()> m_provider;
    Project m_baseSnapshot;
    QStringList m_selectedIds;
    QStringList m_selectedLabels;
    QList<AiChatMessage> m_history;
    QList<AiAttachment> m_pending;
    int m_imageCounter = 0;

    QLabel *m_context = nullptr;
    QLabel *m_model = nullptr;
    SableQt::ScrollArea *m_scroll = nullptr;
    QWidget *m_messages = nullptr;
    QVBoxLayout *m_messagesLayout = nullptr;
    SableQt::CardWidget *m_welcome = nullptr;
    SableQt::CardWidget *m_replyCard = nullptr;
    ReplyText *m_replyBody = nullptr;
    QVBoxLayout *m_replyLayout = nullptr;
    QString m_streamed;
    qint64 m_replyBytes = 0; // UTF-8 size of the open reply so far
    // The request that waits for the key store, and the credential entry it waits for.
    QList<AiChatMessage> m_request;
    QString m_keyWait;
    QWidget *m_attachmentBar = nullptr;
    QWidget *m_attachmentList = nullptr; // scrolls the rows
    QVBoxLayout *m_attachmentLayout = nullptr;
    SableQt::PlainTextEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_stop = nullptr;

    // The apply button whose project the owner is deciding on.
    QPointer<QPushButton> m_applying;
};

} // namespace vtl
