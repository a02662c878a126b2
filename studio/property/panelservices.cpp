#include "studio/property/panelservices.h"

#include "core/command/commandencoder.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/combobox.h"
#include "studio/routes/cardroutes.h"
#include "studio/routes/routemigration.h"

#include <QSignalBlocker>

namespace vtl {

using jsonread::k;

namespace {

// The card's list replaced in the tree, only when the card still holds the old list.
bool replaceCardValue(Project &project, const QJsonObject &card, const QString &key, const QJsonValue &oldValue,
                      const QJsonValue &newValue)
{
    // Ends the work at the first match, so a second widget with the same id and type stays as it
    // is. Still false after the walk means that nothing was replaced, which the callers treat as a
    // refusal.
    bool replaced = false;
    const QString id = jsonread::text(card, k("id"));
    const QString type = jsonread::text(card, k("type"));
    project.widgets = editWidgetTree(project.widgets, [&](QJsonObject &widget) {
        if (replaced || jsonread::text(widget, k("id")) != id || jsonread::text(widget, k("type")) != type)
            return false;
        QJsonObject properties = widget.value(k("properties")).toObject();
        // A key absent from both the card and the tree compares equal, as Undefined. A list that
        // changed since the card was read differs, and the newer content is kept.
        if (properties.value(key) != oldValue)
            return false;
        properties.insert(key, newValue);
        widget.insert(QStringLiteral("properties"), properties);
        replaced = true;
        return true;
    });
    return replaced;
}

bool editCardRoutesAlone(const ProjectEdits &edits, const QJsonObject &card, const QString &key,
                         const QJsonArray &routes, QWidget *)
{
    if (!edits.current || !edits.edit)
        return false;
    const Project current = edits.current();
    const QJsonValue oldValue = card.value(k("properties")).toObject().value(key);
    Project after = current;
    if (!replaceCardValue(after, card, key, oldValue, routes))
        return false;
    QJsonObject changedCard = card;
    QJsonObject properties = card.value(k("properties")).toObject();
    properties.insert(key, routes);
    changedCard.insert(QStringLiteral("properties"), properties);
    // Routes that would have to move wait for the review that lets the user choose where.
    if (!planRouteMigration(current, cardRouteChanges(current, card, changedCard), &after).changes.isEmpty())
        return false;
    // The card is matched again inside the edit, because the project handed over there need not
    // equal the copy tried above. The result stays false if the function never runs or finds no
    // match.
    bool applied = false;
    edits.edit([&](Project &project) { applied = replaceCardValue(project, card, key, oldValue, routes); },
               QString());
    return applied;
}

QString suggestedTemplate(const QJsonObject &properties, const QList<CanPreviewSource> &,
                          const QMap<QString, QVariant> &)
{
    // For inputs a and b, JSON gives an object with both names as keys, text gives a=… and b=…
    // joined by a comma, hex joins the bare placeholders with a space, and other stream kinds join
    // them with a comma.
    const CommandKind kind = CommandEncoder::commandKind(properties);
    const QList<CommandInput> inputs = CommandEncoder::commandInputs(properties);
    if (!CommandEncoder::isStreamKind(kind) || inputs.isEmpty())
        return QString();
    QStringList parts;
    for (const CommandInput &input : inputs) {
        const QString value = CommandEncoder::placeholder(input.variable);
        if (kind == CommandKind::Json)
            parts << QStringLiteral("\"%1\":%2").arg(input.variable, value);
        else if (kind == CommandKind::Text)
            parts << input.variable + QLatin1Char('=') + value;
        else
            parts << value;
    }
    if (kind == CommandKind::Json)
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    return parts.join(kind == CommandKind::Hex ? QStringLiteral(" ") : QStringLiteral(","));
}

void fillTemplates(SableQt::ComboBox *combo, const QJsonObject &frameTemplates, const QString &currentId,
                   const QString &firstCaption, const QString &frameKind)
{
    combo->clear();
    combo->addItem(firstCaption, QIcon(), QString());
    for (auto it = frameTemplates.constBegin(); it != frameTemplates.constEnd(); ++it) {
        const std::optional<FrameTemplate> entry = frameTemplate(frameTemplates, it.key());
        if (!entry || entry->parser != frameKind)
            continue;
        combo->addItem(entry->name.isEmpty() ? it.key() : entry->name, QIcon(), it.key());
    }
    // An id whose template is gone or has another parser is not in the list, so the first entry
    // with its empty id is selected.
    if (!selectComboValue(combo, currentId))
        combo->setCurrentIndex(0);
}

} // namespace

PanelServices standInPanelServices()
{
    PanelServices services;
    services.editCardRoutes = editCardRoutesAlone;
    services.editTransmitFrameFormat = [](const QJsonObject &, bool, QWidget *) {
        return std::optional<QJsonObject>();
    };
    services.suggestedCommandTemplate = suggestedTemplate;
    services.fillTemplateChoices = fillTemplates;
    services.buildBindingForm = [](PropertyEditor &, QFormLayout *) {};
    return services;
}

PanelServices &panelServices()
{
    // Built on the first call and returned by reference: an assigned member stays in force for
    // later callers until it is set back.
    static PanelServices services = standInPanelServices();
    return services;
}

} // namespace vtl
