#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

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

    // The flat colour the surface paints under its widgets, in the current theme.
    static QColor backdropColor();

    RuntimeContext *context() const { return m_context; }
    // Every widget built for the current page, parents before children.
    const QList<QPointer<HmiWidget>> &widgets() const { return m_widgets; }
    const QString &baseDirectory() const { return m_baseDirectory; }

    // Paces a long build: asked after each widget made, with how many of how many are made,
    // whether to go on (the window may turn meanwhile).
    using BuildPacer = std::function<bool(qsizetype made, qsizetype total)>;
    // Shows the project's page; start also runs it (false: built, nothing attached or
    // running). Always clears the previous page first. A page estimated to need more memory
    // than is left is refused before any widget is made, with why in `error`. A build that
    // `pace` stops, or that a clear or another load ends meanwhile, leaves the page empty.
    // False for all of these (the error empty unless refused). Asked for while a clear waits
    // for pending writes, the page is loaded once that clear has finished (false, no error).
    bool loadPage(const vtl::Project &project, bool start, const BuildPacer &pace = {}, QString *error = nullptr);
    // Builds one widget object and its subtree under parent (null: the surface). A type the
    // catalog does not know is dropped with its whole subtree.
    void buildWidget(const QJsonObject &object, vtl::HmiWidget *parent, const QJsonObject &valueMaps);
    // Stops and removes the current page. A clear asked for while one runs is that one.
    void clear();
    // The same, but the page's widgets, detached, are left to be hidden and freed a share per
    // event loop turn, or at once by freeRetired: the page stops at once and nothing of it runs,
    // while hiding and freeing thousands of widgets takes seconds. The widgets are detached from
    // the stopped run asking `pace` after each, with how many of how many are detached, whether
    // to go on (the window may turn meanwhile); all are detached whatever it answers.
    void clearAndRetire(const BuildPacer &pace = {});
    // Hides and frees what clearAndRetire left, asking `pace` after each piece, with how many of
    // how many widgets are freed, whether to go on. Once it says no, the rest go a share per
    // event loop turn; false then.
    bool freeRetired(const BuildPacer &pace);
    // Widgets still to be hidden or freed.
    qsizetype retiredCount() const;

Q_SIGNALS:
    void notificationRequested(const QString &title, const QString &content, const QString &type,
                               int durationMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct DeferredLoad;
    class ViewHold;

    void takeDown(bool retire, const BuildPacer &pace = {});
    // One piece of the retiring: a widget hidden or freed; false when none is left.
    bool retireOne(qsizetype &freed);
    void freeRetiredShare();

    // Each clear and each load starts a new page: a paced build that sees another page after
    // its window turned stops.
    quint64 m_page = 0;
    // While a paced build runs: its pace, and how many of how many widgets are made.
    const BuildPacer *m_pace = nullptr;
    qsizetype m_made = 0;
    qsizetype m_total = 0;
    bool m_stopped = false;
    RuntimeContext *m_context;
    QList<QPointer<HmiWidget>> m_widgets;
    QString m_baseDirectory;
    bool m_clearing = false;
    // Set by the destructor while a clear waits: that clear then ends the context itself.
    bool *m_destroyedDuringClear = nullptr;
    std::unique_ptr<DeferredLoad> m_deferredLoad;
    // Widgets of pages gone, waiting to be freed (parents before children), and their top-level
    // ones still to be hidden.
    QList<QPointer<HmiWidget>> m_retired;
    QList<QPointer<HmiWidget>> m_retiredShown;
    QTimer *m_freeing = nullptr;
    ViewHold *m_viewHold;
};

} // namespace vtl
