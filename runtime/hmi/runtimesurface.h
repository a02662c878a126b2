#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace vtl {

class HmiWidget;
class Project;
class RuntimeContext;

// Shows one project page and, when asked, runs it: owns the page's RuntimeContext, builds
// the widget tree, registers widgets and bindings with the context, attaches them and
// starts the context; clear() takes it all down again in a fixed order.
class RuntimeSurface : public QWidget
{
    Q_OBJECT

public:
    explicit RuntimeSurface(QWidget *parent = nullptr);
    ~RuntimeSurface() override;

    RuntimeContext *context() const { return m_context; }
    // Every widget built for the current page, parents before children.
    const QList<QPointer<HmiWidget>> &widgets() const { return m_widgets; }
    const QString &baseDirectory() const { return m_baseDirectory; }

    // Shows the project's page; start also runs it (false: built, nothing attached or
    // running). Always clears the previous page first. Asked for while a clear waits for
    // pending writes, the page is loaded once that clear has finished.
    void loadPage(const vtl::Project &project, bool start);
    // Builds one widget object and its subtree under parent (null: the surface). A type the
    // catalog does not know is dropped with its whole subtree.
    void buildWidget(const QJsonObject &object, vtl::HmiWidget *parent, const QJsonObject &valueMaps);
    // Stops and removes the current page. A clear asked for while one runs is that one.
    void clear();

Q_SIGNALS:
    void notificationRequested(const QString &title, const QString &content, const QString &type,
                               int durationMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct DeferredLoad;

    RuntimeContext *m_context;
    QList<QPointer<HmiWidget>> m_widgets;
    QString m_baseDirectory;
    bool m_clearing = false;
    // Set by the destructor while a clear waits: that clear then ends the context itself.
    bool *m_destroyedDuringClear = nullptr;
    std::unique_ptr<DeferredLoad> m_deferredLoad;
};

} // namespace vtl
