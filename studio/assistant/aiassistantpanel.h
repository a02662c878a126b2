#pragma once

#include "core/project/project.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace vtl {

class CanvasItem;

// The designer's assistant panel as the page sees it: it reads the whole current project
// through the provider, follows the selection in its context line, and hands an applied
// proposal back as a patched project. This build carries the panel without its chat.
class AiAssistantPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AiAssistantPanel(QWidget *parent = nullptr);
    ~AiAssistantPanel() override;

    // Replaces an earlier provider.
    void setProjectProvider(std::function<Project()> provider);
    // Stops a running request and forgets the conversation.
    void clearConversation();
    // Null entries are skipped.
    void updateContextLabel(const QList<vtl::CanvasItem *> &items);

    QString contextText() const;
    QStringList selectedIds() const { return m_selectedIds; }
    // The project the assistant would work on: the provider's, or a default one without it.
    Project currentProject() const;

Q_SIGNALS:
    void applyProjectRequested(const vtl::Project &patchedProject, const QStringList &selectIds);
    void notify(const QString &title, const QString &content, bool error);

private:
    std::function<Project()> m_provider;
    QStringList m_selectedIds;
    QStringList m_selectedLabels;
    QLabel *m_context = nullptr;
};

} // namespace vtl
