#pragma once

// A running page for the input widget tests: one fake connection "c1" that records what
// is written to it, the widget under test built through the registry, and a log of the
// notifications the page raises.
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "runtime/commhub.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "runtime/hubtestkit.h"

namespace inputtest {

// JSON with single quotes, so that fixtures read without escapes.
inline QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

inline QJsonObject merged(QJsonObject base, const QJsonObject &extra)
{
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A connection that can be held busy (a write still going out), as a slow line is.
class PageLink : public hubtest::FakeLink
{
public:
    using FakeLink::FakeLink;
    bool busy = false;
    bool isBusy(const QString &) const override { return busy; }
};

struct Page
{
    vtl::RuntimeContext context;
    QWidget window;
    QStringList notes;
    PageLink *link = nullptr;
    vtl::HmiWidget *widget = nullptr;
    bool active = false; // the window became active (typing tests need it)

    // logic: the project's logic section (points, parameters).
    Page(const QString &type, const QJsonObject &properties, const QJsonObject &logic = QJsonObject(),
         bool attach = true)
    {
        vtl::Project project;
        project.appName = QStringLiteral("Input page");
        project.widgets = QJsonArray{obj("{'id':'c1','type':'TcpConfigCard','properties':{}}")};
        project.logic = logic;
        context.loadProject(project);
        QObject::connect(&context, &vtl::RuntimeContext::notificationRequested, &context,
                         [this](const QString &title, const QString &content, const QString &level, int) {
                             notes << QStringLiteral("%1|%2|%3").arg(title, content, level);
                         });
        link = new PageLink(context.commHub());
        context.commHub()->addLink(link, QStringLiteral("c1"));
        link->connectNow();
        window.resize(600, 300);
        widget = vtl::createWidget(type, properties, &window, QString());
        Q_ASSERT(widget);
        widget->setGeometry(10, 10, 300, 40);
        widget->show();
        context.addWidget(QStringLiteral("w1"), widget);
        if (attach)
            widget->attachRuntime(&context);
        context.setActive(true);
        window.show();
        // Focus and typing need the active window.
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    ~Page()
    {
        if (QWidget *dialog = context.confirmationDialog())
            dialog->close();
        context.setActive(false);
    }

    template <class T>
    T *as() const
    {
        return static_cast<T *>(widget);
    }
    vtl::AppDialog *dialog() const { return qobject_cast<vtl::AppDialog *>(context.confirmationDialog()); }
    // Accepts or rejects the open confirmation; false when none is open.
    bool answer(bool accept)
    {
        QPointer<vtl::AppDialog> open = dialog();
        if (!open)
            return false;
        QTest::mouseClick(accept ? static_cast<QWidget *>(open->yesButton()) : open->cancelButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000);
    }
    // Everything written so far, as text without its line ending, one entry per write.
    QStringList written() const
    {
        QStringList out;
        for (QByteArray bytes : std::as_const(link->written)) {
            if (bytes.endsWith("\r\n"))
                bytes.chop(2);
            out << QString::fromUtf8(bytes);
        }
        return out;
    }
    // The same, and clears the record (not inside QTRY_*, which evaluates more than once).
    QStringList takeWritten()
    {
        const QStringList out = written();
        link->written.clear();
        return out;
    }
};

// Properties of a text command to "c1".
inline QJsonObject textTo(const QJsonObject &extra = QJsonObject())
{
    return merged(obj("{'commandMode':'文本','commandTargetId':'c1'}"), extra);
}

} // namespace inputtest
