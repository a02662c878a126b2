// Input-id mapping over a project's widget tree: the identity leaves the saved project
// byte for byte as it was; a real rename changes the command's input ids and nothing else.

#include "writetestutil.h"

#include "core/command/commandencoder.h"
#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using writetest::props;
namespace CE = vtl::CommandEncoder;

namespace {

QJsonObject readProject(const char *name)
{
    QFile file(vtltest::sourcePath("tests/core/command/data/") + QString::fromUtf8(name));
    // Stops the whole run when the project cannot be opened. Going on with an empty object would
    // turn a missing data file into a confusing mismatch.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What the callers do: every widget of the tree, children included.
QJsonArray mapTree(QJsonArray widgets, const std::function<QString(const QString &)> &rename)
{
    // Qt's JSON containers hand out copies, so a change has to travel back up by hand: properties
    // into the widget, the widget into the array, and the array into its parent through the
    // recursion.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        CE::mapInputIds(properties, rename);
        // Written back unconditionally, so a widget without this key would gain an empty object
        // and fail the byte comparison.
        widget.insert(QStringLiteral("properties"), properties);
        // Without this check a childless widget would gain an empty array, which also shows up in
        // the saved bytes.
        if (widget.contains(QLatin1String("children")))
            widget.insert(QStringLiteral("children"),
                          mapTree(widget.value(QLatin1String("children")).toArray(), rename));
        widgets.replace(i, widget);
    }
    return widgets;
}

// QJsonObject keeps its keys sorted, so the text depends on the content and not on the order of
// inserts. Both sides of a comparison must pass through here, since the file's own spacing is lost
// on reading.
QByteArray saved(const QJsonObject &project) { return QJsonDocument(project).toJson(QJsonDocument::Indented); }

} // namespace

class TestInputIdMapping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityKeepsProjectBytes();
    void renameTouchesOnlyInputIds();
    void callsRenameInTableOrder();
    void leavesAbsentKeysAbsent();
};

void TestInputIdMapping::identityKeepsProjectBytes()
{
    QJsonObject project = readProject("input_ids_project.json");
    const QByteArray before = saved(project);
    int calls = 0;
    project.insert(QStringLiteral("widgets"), mapTree(project.value(QLatin1String("widgets")).toArray(),
                                                      [&calls](const QString &id) {
                                                          ++calls;
                                                          return id;
                                                      }));
    QCOMPARE(saved(project), before);
    // The byte comparison alone would also pass if nothing were visited; the count shows that the
    // mapper reached nine ids in the tree.
    QCOMPARE(calls, 9);
}

void TestInputIdMapping::renameTouchesOnlyInputIds()
{
    QJsonObject project = readProject("input_ids_project.json");
    project.insert(QStringLiteral("widgets"),
                   mapTree(project.value(QLatin1String("widgets")).toArray(), [](const QString &id) {
                       return id == u"@widget:old" ? QStringLiteral("@widget:new") : id;
                   }));
    // Comparing the whole project with a second saved one catches a missed id as well as a change
    // anywhere else.
    QCOMPARE(saved(project), saved(readProject("input_ids_renamed.json")));
}

void TestInputIdMapping::callsRenameInTableOrder()
{
    // The expected call order is neither the order written here nor the sorted key order, so it
    // has to come from the mapper. The entry with just a variable has no input id and must cause
    // no call.
    QJsonObject properties = props(
        "{'sendFrameSequence':[{'sendFrameFieldBindings':[{'inputId':'q1'}]},{'sendFrameFieldBindings':[{'inputId':'X'}]}],"
        "'sendFrameFieldBindings':[{'inputId':'f1'},{'inputId':'X'}],'mbWriteInputs':[{'inputId':'m1'}],"
        "'commandInputs':[{'inputId':'X'},{'variable':'p2'}],'mbInputId':'mb','s7InputId':'s7'}");
    QStringList calls;
    CE::mapInputIds(properties, [&calls](const QString &id) {
        calls.append(id);
        return id == u"X" ? QStringLiteral("Y") : id;
    });
    // X is listed three times because rename runs once per occurrence, not once per distinct id.
    QCOMPARE(calls, (QStringList{"s7", "mb", "X", "m1", "f1", "X", "q1", "X"}));
    QCOMPARE(properties, props("{'sendFrameSequence':[{'sendFrameFieldBindings':[{'inputId':'q1'}]},"
                               "{'sendFrameFieldBindings':[{'inputId':'Y'}]}],"
                               "'sendFrameFieldBindings':[{'inputId':'f1'},{'inputId':'Y'}],'mbWriteInputs':[{'inputId':'m1'}],"
                               "'commandInputs':[{'inputId':'Y'},{'variable':'p2'}],'mbInputId':'mb','s7InputId':'s7'}"));
}

void TestInputIdMapping::leavesAbsentKeysAbsent()
{
    // The command text equals the input id, so a mapper that replaced by value and not by key
    // would alter it too.
    QJsonObject properties = props("{'command':'X','sendFrameFieldBindings':[{'inputId':'X'}]}");
    CE::mapInputIds(properties, [](const QString &) { return QStringLiteral("Z"); });
    QCOMPARE(properties, props("{'command':'X','sendFrameFieldBindings':[{'inputId':'Z'}]}"));

    // The callback answers Z to everything, so a key written for an absent input would leave the
    // object non-empty.
    QJsonObject empty;
    CE::mapInputIds(empty, [](const QString &) { return QStringLiteral("Z"); });
    QVERIFY(empty.isEmpty());
}

QTEST_GUILESS_MAIN(TestInputIdMapping)
#include "tst_inputidmapping.moc"
