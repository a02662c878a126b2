/*
 * Runs the dialogs that edit a project's frame templates and puts the outcome into the project
 * once the user has confirmed it. One path edits a single template: the editor gets callbacks that
 * hold a snapshot of the project, and the result of the last impact review becomes the new project
 * state. The other path lets the template library work on a shared copy, which replaces the
 * original when the dialog is accepted and something differs. Cancelling either one leaves the
 * caller's project as it was.
 */
#include "studio/templates/templateedits.h"

#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "studio/review/impactreview.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/templates/templateimpact.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace vtl {

namespace {

// The first problem a candidate format gives a connection's receive template group.
QString groupProblem(const QJsonArray &widgets, const QString &templateId, const QJsonObject &templates)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QJsonValue ids = properties.value(QLatin1String("receiveFrameTemplateIds"));
        // A connection that does not list this template keeps its group as it was, so the check is
        // skipped for it. The group is checked against the candidate templates, not the stored
        // ones.
        if (ids.isArray() && !ids.toArray().isEmpty() && receiveTemplateIds(properties).contains(templateId)) {
            const QString problem = checkReceiveTemplateGroup(templates, ids);
            if (!problem.isEmpty())
                return translateText("连接 %1 · %2").arg(referenceLabel(widget), problem);
        }
        const QString nested =
            groupProblem(widget.value(QLatin1String("children")).toArray(), templateId, templates);
        if (!nested.isEmpty())
            return nested;
    }
    return QString();
}

} // namespace

QString newFrameTemplateName(const QStringList &takenNames)
{
    // Gaps are filled first: with numbers 1 and 3 taken, the result carries number 2.
    for (int number = 1;; ++number) {
        const QString name = translateText("帧模板 %1").arg(number);
        if (!takenNames.contains(name))
            return name;
    }
}

std::optional<ReceiveFrameEdit> editProjectFrameTemplate(Project &project, const QString &templateId,
                                                         LinkParser::Format format, const QString &note,
                                                         const std::optional<ReceiveValueSettings> &settings,
                                                         QWidget *parent)
{
    QStringList otherNames;
    for (auto it = project.frameTemplates.constBegin(); it != project.frameTemplates.constEnd(); ++it) {
        // The template's own name is left out, so that keeping it does not count as a clash.
        if (it.key() == templateId)
            continue;
        if (const std::optional<FrameTemplate> other = frameTemplate(project.frameTemplates, it.key()))
            otherNames << other->name;
    }

    FrameEditorOptions options;
    options.takenNames = otherNames;
    // The last review decides what is stored; every save attempt runs it again.
    auto reviewed = std::make_shared<std::optional<Project>>();
    const std::optional<FrameTemplate> stored = frameTemplate(project.frameTemplates, templateId);
    if (stored) {
        format = LinkParser::Format{stored->parser, stored->parserConfig};
        options.templateName = stored->name;
        options.sampleText = stored->sample;
        options.existingTemplate = true;
        // The callbacks capture copies, so each save attempt starts from the unedited project and
        // a rejected attempt leaves nothing behind in it.
        const Project snapshot = project;
        const FrameTemplate record = *stored;
        options.check = [snapshot, templateId, record](const LinkParser::Format &candidate) {
            QJsonObject templates = snapshot.frameTemplates;
            templates.insert(templateId, frameTemplateToJson(FrameTemplate{record.name, candidate.parseMode,
                                                                           candidate.parserConfig, record.sample}));
            return groupProblem(snapshot.widgets, templateId, templates);
        };
        // A review that the user turns down resets the shared slot to empty and returns false, so
        // an earlier approved result cannot linger there.
        options.review = [snapshot, templateId, record, reviewed](const LinkParser::Format &edited,
                                                                  const QList<qint64> &correspondence,
                                                                  QWidget *editor) {
            *reviewed = reviewTemplateImpact(snapshot, templateId, record, edited, correspondence, editor);
            return reviewed->has_value();
        };
    } else {
        options.templateName = newFrameTemplateName(otherNames);
    }
    // Formats other than line and HEX start over as HEX with an empty configuration.
    if (format.parseMode != LinkParser::kModeLine && format.parseMode != LinkParser::kModeHex)
        format = LinkParser::Format{LinkParser::kModeHex, QJsonObject()};

    std::optional<ReceiveFrameEdit> result = openReceiveFrameFormatEditor(format, note, settings, parent, options);
    if (!result)
        return std::nullopt;
    // This must come before the insert below: the reviewed project holds the template under its
    // stored name and sample, and the insert then puts the editor's name and sample over them. For
    // a new template the slot is empty and the insert is the whole change.
    if (reviewed->has_value())
        project = **reviewed;
    project.frameTemplates.insert(templateId, frameTemplateToJson(FrameTemplate{result->templateName, result->parseMode,
                                                                                result->parserConfig,
                                                                                result->sampleText}));
    return result;
}

bool editFrameTemplateLibrary(Project *project, QWidget *parent, const LinkParser::Format &defaultFormat,
                              const QString &selectId)
{
    if (!project)
        return false;
    // The edit callbacks share ownership of this copy, so it lives as long as any of them.
    auto working = std::make_shared<Project>(*project);
    QPointer<AppDialog> dialog = new AppDialog(translateText("工程帧格式模板"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("projectFrameTemplateLibrary"));
    dialog->setContentSize(QSize(670, 510));

    ProjectEdits edits;
    edits.current = [working] { return *working; };
    edits.edit = [working](const ProjectEdits::EditFunction &change, const QString &) { change(*working); };
    FrameTemplateLibrary *library = createFrameTemplateLibrary(edits, dialog, defaultFormat);
    library->reload(selectId);
    dialog->viewLayout()->addWidget(library, 1);

    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The guarded pointer becomes null if the dialog was destroyed while exec() ran, and deleting
    // null does nothing.
    delete dialog.data();
    if (!accepted)
        return false;
    // Accepting without a difference in these four parts reports false and leaves the project
    // unassigned.
    if (working->frameTemplates == project->frameTemplates && working->widgets == project->widgets
        && working->logic == project->logic && working->serial == project->serial)
        return false;
    *project = *working;
    return true;
}

} // namespace vtl
