#pragma once

// What the design page tests share: projects written as JSON, a page with such a project,
// edits made the way the canvas makes them, and the page's signals recorded in order.
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "kit/kittest.h"
#include "tests/studio/designer/designertestkit.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>

namespace pagetest {

using designertest::array;

// What a test of the whole design page sets up first: a private desktop settings folder,
// quiet platform notes and size hints, and settings of its own under `application`.
inline void setUpTests(const QString &application)
{
    kittest::isolateDesktopSettings();
    kittest::quietPlatformNotes();
    designertest::quietSizeHintWarnings();
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
    QCoreApplication::setApplicationName(application);
}

inline QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

inline vtl::Project projectWith(const QByteArray &widgets, const QByteArray &logic = QByteArray())
{
    vtl::Project project;
    project.widgets = array(widgets);
    if (!logic.isEmpty())
        project.logic = object(logic);
    return project;
}

// Three labels: enough for edits, selections and undo.
inline const QByteArray kLabels = R"([
    {"id":"a","type":"Label","geometry":{"x":10,"y":10,"w":120,"h":30},"properties":{"text":"A"}},
    {"id":"b","type":"Label","geometry":{"x":10,"y":60,"w":120,"h":30},"properties":{"text":"B"}},
    {"id":"c","type":"Label","geometry":{"x":10,"y":110,"w":120,"h":30},"properties":{"text":"C"}}
])";

// The page's signals as one line each, in the order they came.
class SignalLog : public QObject
{
public:
    explicit SignalLog(vtl::DesignerPage *page)
    {
        connect(page, &vtl::DesignerPage::projectChanged, this,
                [this](bool keep) { lines << QStringLiteral("changed %1").arg(keep ? "keep" : "stop"); });
        connect(page, &vtl::DesignerPage::projectRevised, this, [this] { lines << QStringLiteral("revised"); });
        connect(page, &vtl::DesignerPage::titleChanged, this,
                [this](const QString &title) { lines << QStringLiteral("title ") + title; });
        connect(page, &vtl::DesignerPage::notify, this, [this](const QString &title, const QString &content, bool error) {
            lines << QStringLiteral("notify %1|%2|%3").arg(title, content, error ? "error" : "ok");
        });
        connect(page, &vtl::DesignerPage::warning, this, [this](const QString &title, const QString &content) {
            lines << QStringLiteral("warning %1|%2").arg(title, content);
        });
        connect(page, &vtl::DesignerPage::finishProjectField, this, [this] { ++finishes; });
    }

    QStringList take()
    {
        const QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

    QStringList lines;
    int finishes = 0;
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A page loaded with the project; the fit queued by the load has run.
inline std::unique_ptr<vtl::DesignerPage> pageWith(const vtl::Project &project)
{
    auto page = std::make_unique<vtl::DesignerPage>();
    page->resize(1300, 800);
    if (!page->loadProject(project))
        return nullptr;
    QCoreApplication::processEvents();
    return page;
}

// What the canvas does after a change of an item: the property changes, then modified.
inline void setText(vtl::DesignerPage &page, const QString &id, const QString &text,
                    const QString &mergeKey = QString())
{
    vtl::CanvasItem *item = page.scene()->itemById(id);
    QVERIFY2(item, qPrintable(id));
    item->setProperty(QStringLiteral("text"), text);
    Q_EMIT page.scene()->modified(mergeKey);
}

inline QString textOf(const vtl::DesignerPage &page, const QString &id)
{
    vtl::CanvasItem *item = page.scene()->itemById(id);
    return item ? item->property(QStringLiteral("text")).toString() : QStringLiteral("<missing>");
}

// The project JSON of every history entry.
inline QList<QJsonObject> snapshots(const vtl::DesignerPage &page)
{
    QList<QJsonObject> out;
    for (int i = 0; i < page.history().size(); ++i)
        out << page.history().at(i).project;
    return out;
}

} // namespace pagetest
