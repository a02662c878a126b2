/*
 * Copies the selected design widgets to the clipboard as JSON and pastes such JSON into a project.
 * A copy bundles the widgets with the frame templates and enum tables they name, and keeps their
 * passwords back in process memory. A paste reads the private format first and plain text second,
 * loads the result as a project of its own, checks that it fits, and merges its tables and
 * templates before the scene builds the widgets. Digest and bytes of earlier operations link a
 * paste to the copy it came from and count repeats.
 */
#include "studio/designer/widgetclipboard.h"

#include "core/catalog/widgetmeta.h"
#include "core/project/formatversion.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "core/project/valuemaps.h"
#include "studio/designer/assetpaths.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/templates/clipboardtemplates.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>

#include <functional>
#include <memory>

namespace vtl {

namespace {

const QString kPasswordKey = QStringLiteral("defaultPassword");

// Depth first through every widget object and its "children"; the visitor edits in place.
void visitWidgets(QJsonArray &widgets, const std::function<void(QJsonObject &)> &visit)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // QJson hands out copies, so the edited object has to be written back into the array at
        // the end of the turn, and likewise the children into their widget.
        QJsonObject widget = widgets.at(i).toObject();
        visit(widget);
        // Children are read after the visit, so the visitor's own changes to them are included. A
        // widget without the key does not gain an empty one.
        if (widget.contains(QStringLiteral("children"))) {
            QJsonArray children = widget.value(QStringLiteral("children")).toArray();
            visitWidgets(children, visit);
            widget.insert(QStringLiteral("children"), children);
        }
        widgets[i] = widget;
    }
}

// The read-only counterpart of visitWidgets(), in the same order: a widget before its children. A
// missing "children" reads as an empty array, which ends the recursion.
void readWidgets(const QJsonArray &widgets, const std::function<void(const QJsonObject &)> &visit)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        visit(widget);
        readWidgets(widget.value(QStringLiteral("children")).toArray(), visit);
    }
}

// The passwords of the last copy made in this process, by widget id, and the digest of the
// bytes they were left out of. Only that copy's paste may have them back.
struct HeldPasswords
{
    QByteArray digest;
    QHash<QString, QString> byId;
};

// One store for the whole process, shared by the WidgetClipboard objects: a copy made through one
// can be pasted with its passwords through another.
HeldPasswords &heldPasswords()
{
    static HeldPasswords held;
    return held;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Takes every stored password out of the widgets; the result maps widget ids to them.
QHash<QString, QString> takePasswords(QJsonArray &widgets)
{
    QHash<QString, QString> passwords;
    visitWidgets(widgets, [&passwords](QJsonObject &widget) {
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        if (!properties.contains(kPasswordKey))
            return;
        // An empty password is taken out of the properties too but not remembered, as there would
        // be nothing to put back.
        const QString password = properties.value(kPasswordKey).toString();
        if (!password.isEmpty())
            passwords.insert(widget.value(QStringLiteral("id")).toString(), password);
        properties.remove(kPasswordKey);
        widget.insert(QStringLiteral("properties"), properties);
    });
    return passwords;
}

// Widgets are matched by id, so this has to run while the pasted ones still carry the ids they
// were copied under.
void restorePasswords(QJsonArray &widgets, const QHash<QString, QString> &passwords)
{
    visitWidgets(widgets, [&passwords](QJsonObject &widget) {
        const auto hit = passwords.constFind(widget.value(QStringLiteral("id")).toString());
        if (hit == passwords.constEnd())
            return;
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        // Fills a missing or empty password only; a value already present in the widget stays.
        if (properties.value(kPasswordKey).toString().isEmpty()) {
            properties.insert(kPasswordKey, *hit);
            widget.insert(QStringLiteral("properties"), properties);
        }
    });
}

// A project-like root from clipboard bytes (as parseClipboardWidgets gives it) with the tables
// and templates its widgets name from the project, and the project's receive settings.
std::optional<QJsonObject> readClipboardRoot(const QByteArray &bytes, bool acceptPlain, const Project &project)
{
    std::optional<QJsonObject> root = parseClipboardWidgets(bytes, acceptPlain);
    if (!root)
        return root;
    const QJsonArray widgets = root->value(QStringLiteral("widgets")).toArray();
    const QJsonValue carriedTables = root->value(QStringLiteral("enumTables"));
    // Something other than an object under this key is left untouched in the root, for the project
    // loader to judge, instead of being replaced by a valid table set.
    if (carriedTables.isObject() || carriedTables.isUndefined()) {
        // The project's tables go in first and the carried ones over them, so on equal names the
        // clipboard's table wins. A widget copied as plain JSON without tables still finds those
        // the project has.
        QJsonObject tables = collectEnumTables(project.enumTables, widgets);
        const QJsonObject carried = carriedTables.toObject();
        for (auto it = carried.constBegin(); it != carried.constEnd(); ++it)
            tables.insert(it.key(), it.value());
        if (!tables.isEmpty())
            root->insert(QStringLiteral("enumTables"), tables);
    }
    // Replaces whatever the root held under "serial": the widgets are loaded under the receive
    // settings of the project they are pasted into.
    root->insert(QStringLiteral("serial"), QJsonObject{{QStringLiteral("parser"), project.serialParseMode()},
                                                       {QStringLiteral("parserConfig"), project.serialParserConfig()}});
    const QJsonValue carriedTemplates = root->value(QStringLiteral("frameTemplates"));
    if (carriedTemplates.isObject() || carriedTemplates.isUndefined()) {
        QJsonObject carried = carriedTemplates.toObject();
        // The project's own templates that the widgets name and the envelope lacks.
        const QJsonObject own = collectFrameTemplates(project.frameTemplates, widgets);
        for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
            // The same precedence as for the tables, reached the other way round: a template the
            // clipboard brings is not overwritten by the project's one with the same id.
            if (!carried.contains(it.key()))
                carried.insert(it.key(), it.value());
        }
        if (!carried.isEmpty())
            root->insert(QStringLiteral("frameTemplates"), carried);
    }
    return root;
}

} // namespace

// Takes an object with a "widgets" array, and with acceptPlain also a bare array of widgets or a
// single object with a "type". So [{...}] and {"type": ...} both end up as {"widgets": [...]}.
// Bytes that are not valid JSON parse to a null document, match none of these and give nullopt.
std::optional<QJsonObject> parseClipboardWidgets(const QByteArray &bytes, bool acceptPlain)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject source = document.object();
    QJsonArray widgets;
    if (document.isObject() && source.value(QStringLiteral("widgets")).isArray()) {
        widgets = source.value(QStringLiteral("widgets")).toArray();
    } else if (acceptPlain && document.isArray()) {
        widgets = document.array();
    } else if (acceptPlain && document.isObject() && source.contains(QStringLiteral("type"))) {
        widgets = QJsonArray{source};
    } else {
        return std::nullopt;
    }
    QJsonObject root{{QStringLiteral("widgets"), widgets}};
    // A version in the source is kept as it is; without one, the version is worked out from the
    // widgets and the enum tables that came along.
    root.insert(QStringLiteral("version"),
                source.contains(QStringLiteral("version"))
                    ? source.value(QStringLiteral("version"))
                    : QJsonValue(requiredFormatVersion(widgets, QJsonObject(), QJsonObject(),
                                                       source.value(QStringLiteral("enumTables")).toObject())));
    // Keys the source lacks stay absent rather than becoming null, because readClipboardRoot()
    // tells a missing entry from one of the wrong type.
    for (const char *key : {"frameTemplates", "enumTables", "assetBaseDir"}) {
        const QString name = QLatin1String(key);
        if (source.contains(name))
            root.insert(name, source.value(name));
    }
    return root;
}

// A link card can leave its receive template to the project. The id that the project resolves for
// it is written into the copied card, which makes collectFrameTemplates() pick up that template
// and lets the card name it in another project.
QJsonArray withCardTemplateIds(const Project &project, const QJsonArray &widgets)
{
    static const QStringList linkCards{QStringLiteral("SerialConfigCard"), QStringLiteral("TcpConfigCard"),
                                       QStringLiteral("UdpConfigCard"), QStringLiteral("MqttConfigCard")};
    QJsonArray out = widgets;
    visitWidgets(out, [&project](QJsonObject &widget) {
        if (!linkCards.contains(widget.value(QStringLiteral("type")).toString()))
            return;
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        // A card that names its own receive templates is not altered.
        if (!receiveTemplateIds(properties).isEmpty())
            return;
        const QString id = project.cardReceiveTemplateId(properties);
        if (id.isEmpty())
            return;
        properties.insert(QStringLiteral("receiveFrameTemplateId"), id);
        widget.insert(QStringLiteral("properties"), properties);
    });
    return out;
}

// Ids unknown to the given templates are skipped, and an id used by several widgets ends up as one
// entry.
QJsonObject collectFrameTemplates(const QJsonObject &templates, const QJsonArray &widgets)
{
    QJsonObject out;
    readWidgets(widgets, [&](const QJsonObject &widget) {
        const QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        for (const QString &id : receiveTemplateIds(properties) + sendTemplateIds(properties)) {
            if (templates.contains(id))
                out.insert(id, templates.value(id));
        }
    });
    return out;
}

QJsonObject collectEnumTables(const QJsonObject &tables, const QJsonArray &widgets)
{
    QJsonObject out;
    readWidgets(widgets, [&](const QJsonObject &widget) {
        const QString name =
            widget.value(QStringLiteral("properties")).toObject().value(QStringLiteral("enumTable")).toString();
        if (!name.isEmpty() && tables.contains(name))
            out.insert(name, tables.value(name));
    });
    return out;
}

// Merges the pasted tables that widgets actually name into projectTables, which is changed in
// place, and returns the widgets with their table names adjusted. Carried tables that no widget
// names are not merged.
QJsonArray remapPastedEnumTables(const QJsonArray &widgets, const QJsonObject &pastedTables, QJsonObject &projectTables)
{
    QJsonArray out = widgets;
    visitWidgets(out, [&](QJsonObject &widget) {
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        const QString name = properties.value(QStringLiteral("enumTable")).toString();
        if (name.isEmpty() || !pastedTables.contains(name))
            return;
        const QString merged = mergeEnumTable(name, pastedTables, projectTables);
        // The merge may settle on another name for the table; the widget has to follow it, or it
        // would refer to a different table or none.
        if (merged != name) {
            properties.insert(QStringLiteral("enumTable"), merged);
            widget.insert(QStringLiteral("properties"), properties);
        }
    });
    return out;
}

WidgetClipboard::WidgetClipboard() = default;
WidgetClipboard::~WidgetClipboard() = default;

// Makes the next paste count as the first one again. The system clipboard and the held passwords
// are not affected.
void WidgetClipboard::reset()
{
    m_lastBytes.clear();
    m_lastTargetId.clear();
    m_repeatCount = 0;
}

void WidgetClipboard::copySelection(const Project &project, DesignScene &scene, const Worker &worker)
{
    QJsonArray widgets = withCardTemplateIds(project, scene.copySelection());
    // With nothing selected, the clipboard and the held passwords keep what the previous copy left
    // there.
    if (widgets.isEmpty())
        return;
    // Collected after withCardTemplateIds() has run, so templates that cards use through the
    // project are included.
    const QJsonObject templates = collectFrameTemplates(project.frameTemplates, widgets);
    const QJsonObject tables = collectEnumTables(project.enumTables, widgets);
    // Passwords stay in this process: neither flavour of the clipboard may carry them.
    const QHash<QString, QString> passwords = takePasswords(widgets);

    QJsonObject envelope{
        {QStringLiteral("version"), requiredFormatVersion(widgets, QJsonObject(), templates, tables)},
        {QStringLiteral("widgets"), widgets},
        {QStringLiteral("assetBaseDir"), project.baseDirectory()},
    };
    if (!templates.isEmpty())
        envelope.insert(QStringLiteral("frameTemplates"), templates);
    if (!tables.isEmpty())
        envelope.insert(QStringLiteral("enumTables"), tables);
    // The bytes can be a project's worth: they are written off the GUI thread when a worker
    // is given, by a job that owns all it touches.
    struct Written
    {
        QByteArray bytes;
        QByteArray digest;
        QString text;
    };
    // Owned jointly with the job, which may outlive this call when the worker gives up waiting.
    const auto written = std::make_shared<Written>();
    std::function<void()> job = [written, envelope] {
        written->bytes = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        written->digest = digestOf(written->bytes);
        // The text flavour is the same JSON. Encoded back to UTF-8 it gives identical bytes, so a
        // paste through plain text arrives at the same digest as one through the private format.
        written->text = QString::fromUtf8(written->bytes);
    };
    // Without a worker the job runs right here. When the worker returns false the copy is dropped,
    // before the clipboard or the held passwords were changed.
    if (!worker)
        job();
    else if (!worker(std::move(job)))
        return;

    // Digest and passwords are replaced together. A copy without passwords stores an empty map, so
    // those of the copy before it are forgotten.
    HeldPasswords &held = heldPasswords();
    held.digest = written->digest;
    held.byId = passwords;

    auto *data = new QMimeData;
    data->setData(kWidgetsMimeType, written->bytes);
    data->setText(written->text);
    // The clipboard takes ownership of the data object.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// Returns false when there was nothing usable to paste or it does not fit, with the warning texts
// set where the caller passed pointers. A cancelled wait and a build that made no widgets return
// true, since there is no warning to show.
bool WidgetClipboard::pasteWidgets(Project &project, DesignScene &scene, QString *warningTitle, QString *warningContent,
                                   const std::function<bool(qsizetype made, qsizetype total)> &pace,
                                   const Worker &worker)
{
    // What the clipboard holds can be a project's worth of JSON: it is parsed and checked off
    // the GUI thread, in a job that owns all it reads (a cancelled wait leaves it running).
    struct Read
    {
        QByteArray bytes;
        QString text;
        std::optional<QJsonObject> root;
        Project pasted;
        QString error;
        bool ok = false;
        bool sameAsLast = false;
        bool passwordsHeld = false;
    };
    const HeldPasswords &held = heldPasswords();
    // A copy of the project, because the job may still be running after this call has returned and
    // the open project has changed.
    const std::shared_ptr<const Project> context = std::make_shared<const Project>(project);
    const QByteArray lastBytes = m_lastBytes;
    // Left empty when no passwords are held, so the job can skip computing a digest.
    const QByteArray heldDigest = held.byId.isEmpty() ? QByteArray() : held.digest;
    const auto readOff = [&worker, context, lastBytes, heldDigest](const std::shared_ptr<Read> &read, bool acceptPlain) {
        std::function<void()> job = [read, acceptPlain, context, lastBytes, heldDigest] {
            if (acceptPlain)
                read->bytes = read->text.toUtf8();
            read->root = readClipboardRoot(read->bytes, acceptPlain, *context);
            if (!read->root)
                return;
            // JSON that loads as a project but holds no widgets does not count as pasteable.
            read->ok = Project::loadFromJson(*read->root, read->pasted, &read->error, true)
                       && !read->pasted.widgets.isEmpty();
            read->sameAsLast = read->bytes == lastBytes;
            read->passwordsHeld = !heldDigest.isEmpty() && heldDigest == digestOf(read->bytes);
        };
        if (!worker) {
            job();
            return true;
        }
        return worker(std::move(job));
    };

    // The data object may be gone after a read (its owner answered and went).
    const QPointer<const QMimeData> data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    auto read = std::make_shared<Read>();
    if (data && data->hasFormat(kWidgetsMimeType)) {
        read->bytes = data->data(kWidgetsMimeType);
        // False means that the wait was called off, not that the content was bad, so the paste
        // ends without a warning.
        if (!readOff(read, false))
            return true;
    }
    // Text is tried when the private format is absent or did not parse. If it parsed but failed to
    // load, its error is reported instead of trying the text.
    if (!read->root && data && data->hasText()) {
        read = std::make_shared<Read>();
        read->text = data->text();
        if (!readOff(read, true))
            return true;
    }

    if (!read->ok) {
        if (warningTitle)
            *warningTitle = QCoreApplication::translate("vtl::WidgetClipboard", "剪贴板里没有可粘贴的控件");
        // The loader's error is passed on only if a root was recognised; for unrelated clipboard
        // content the title alone says enough.
        if (warningContent)
            *warningContent = read->root ? read->error : QString();
        return false;
    }
    const QByteArray bytes = read->bytes;
    Project pasted = read->pasted;
    const std::optional<QJsonObject> &root = read->root;
    // Has to come before the scene builds the widgets, while the ids still match the held ones.
    if (read->passwordsHeld)
        restorePasswords(pasted.widgets, held.byId);

    // Exactly one selected container receives the widgets. With no selection, several items or a
    // single non-container, there is no target.
    CanvasItem *target = nullptr;
    const QList<CanvasItem *> selected = scene.selectedCanvasItems();
    if (selected.size() == 1 && selected.constFirst()->meta()->container)
        target = selected.constFirst();
    // The pasted trees hang below the target: the whole tree must stay within what a save
    // writes and the reader opens again.
    QString reason;
    // Checked before the repeat count, the tables or the templates change, so a refusal needs
    // nothing undone.
    if (!DesignScene::widgetsFitIn(pasted.widgets, target, &reason)) {
        if (warningTitle)
            *warningTitle = QCoreApplication::translate("vtl::WidgetClipboard", "无法粘贴控件");
        if (warningContent)
            *warningContent = reason;
        return false;
    }
    const QString targetId = target ? target->id() : QString();
    const QByteArray keptBytes = m_lastBytes;
    const QString keptTargetId = m_lastTargetId;
    const int keptCount = m_repeatCount;
    // Counts pastes of the same bytes into the same target: the first gives 1, the second 2, and
    // choosing another container starts at 1 again. The scene gets this number with the widgets.
    if (read->sameAsLast && targetId == m_lastTargetId)
        ++m_repeatCount;
    else
        m_repeatCount = 1;
    m_lastBytes = bytes;
    m_lastTargetId = targetId;

    // Kept for putting the project back if no widget gets made.
    const QJsonObject keptTemplates = project.frameTemplates;
    const QJsonObject keptTables = project.enumTables;
    const QString assetBaseDir = root->value(QStringLiteral("assetBaseDir")).toString();
    // Carried paths are relative to the folder of the project they were copied from. Without an
    // absolute folder to start from they are left as they are.
    if (!assetBaseDir.isEmpty() && QDir::isAbsolutePath(assetBaseDir))
        pasted.widgets = rebaseWidgetTreeAssets(pasted.widgets, QDir(assetBaseDir), QDir(project.baseDirectory()));
    // Adds the needed tables to the project as it renames, so the scene must be handed the
    // enlarged set before widgets that use it are built.
    pasted.widgets = remapPastedEnumTables(pasted.widgets, pasted.enumTables, project.enumTables);
    scene.setEnumTables(project.enumTables);
    project.frameTemplates = mergeClipboardTemplates(pasted, project.frameTemplates);

    bool stopped = false;
    DesignScene::BuildPacer watched;
    if (pace) {
        watched = [&pace, &stopped](qsizetype made, qsizetype total) {
            // Once pace has said no, the answer sticks: it is not asked again, and later calls
            // keep returning false.
            stopped = stopped || !pace(made, total);
            return !stopped;
        };
    }
    // The pace callback may let events run, and the scene can be destroyed in them. In that case
    // neither the scene nor the project is touched again.
    const QPointer<DesignScene> guardedScene(&scene);
    const bool made = !scene.pasteWidgets(pasted.widgets, target, m_repeatCount, watched).isEmpty();
    if (!guardedScene)
        return true;
    if (!made) {
        // Nothing could be made: the project is left as it was.
        project.frameTemplates = keptTemplates;
        project.enumTables = keptTables;
        scene.setEnumTables(keptTables);
    }
    // Suppose the count stood at 2 and the third paste was stopped: it returns to 2, and the next
    // paste is the third again. A paste that made nothing without being stopped keeps its place in
    // the count.
    if (stopped) {
        // Nor did this paste happen for the next one.
        m_lastBytes = keptBytes;
        m_lastTargetId = keptTargetId;
        m_repeatCount = keptCount;
    }
    return true;
}

} // namespace vtl
