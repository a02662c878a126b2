#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vtl {

class DesignScene;
class Project;

// Widgets on the system clipboard: one compact JSON envelope (version, widgets,
// assetBaseDir and the frame templates and enum tables they name) under this type and,
// with the same bytes, as text.
inline const QString kWidgetsMimeType = QStringLiteral("application/x-vantelo-widgets");

// A project-like root from clipboard bytes: an envelope, or with acceptPlain also a widget
// array or one widget object. None for anything else.
std::optional<QJsonObject> parseClipboardWidgets(const QByteArray &bytes, bool acceptPlain);
// Link cards that follow the project's receive settings name the template they get from it.
QJsonArray withCardTemplateIds(const Project &project, const QJsonArray &widgets);
QJsonObject collectFrameTemplates(const QJsonObject &templates, const QJsonArray &widgets);
QJsonObject collectEnumTables(const QJsonObject &tables, const QJsonArray &widgets);
// Stores the pasted tables in the project's under free names; widgets follow renamed ones.
QJsonArray remapPastedEnumTables(const QJsonArray &widgets, const QJsonObject &pastedTables,
                                 QJsonObject &projectTables);

// The designer page's copy and paste, with the state that makes repeated pastes of one
// content into one target step further each time. A card's stored password never goes
// to the clipboard; a paste in this process gets it back from the copy it came with.
class WidgetClipboard
{
public:
    WidgetClipboard();
    ~WidgetClipboard();

    // Runs a job off the GUI thread and waits for it; false when the wait was cancelled (the
    // job then runs to its end unseen).
    using Worker = std::function<bool(std::function<void()> job)>;

    // The scene's selection with what it names; nothing happens without a selection. When
    // given, `worker` writes the clipboard's bytes; after a false from it the clipboard stays
    // as it was.
    void copySelection(const Project &project, DesignScene &scene, const Worker &worker = {});
    // Pastes into the single selected container or onto the canvas, merging carried
    // templates and tables into the project. False with a warning when there is nothing to
    // paste (either text may be null); the project is unchanged when no widget could be made.
    // A paste that `pace` stops changes nothing, the count of repeats included. When given,
    // `worker` reads and checks the clipboard's bytes; a false from it ends the paste with
    // nothing changed and no warning.
    bool pasteWidgets(Project &project, DesignScene &scene, QString *warningTitle, QString *warningContent,
                      const std::function<bool(qsizetype made, qsizetype total)> &pace = {},
                      const Worker &worker = {});
    // A new project starts a new count.
    void reset();

    int repeatCount() const { return m_repeatCount; }

private:
    QByteArray m_lastBytes;
    QString m_lastTargetId;
    int m_repeatCount = 0;
};

} // namespace vtl
