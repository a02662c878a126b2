// The state of a connection row and its sub-channel row: the sub-channel row only where the
// chosen connection takes one (or a left-over value must stay visible to be cleared), and a
// problem text under it when the choice cannot route.
#include "studio/property/propertyeditor.h"

#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/lineedit.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/propertywidgets.h"

namespace vtl {

// With check false the connection does not matter: the sub-channel, problem and configure rows are
// hidden whatever they hold. A form without a sub-channel editor is left untouched.
void PropertyEditor::updateConnectionProblems(const QString &cardKey, const QString &endpointKey, bool check)
{
    auto *endpoint = qobject_cast<SableQt::LineEdit *>(rows.value(endpointKey).editor);
    if (!endpoint)
        return;
    // The chooser may be missing. When present it is given the sub-channel field before it is
    // asked for problems.
    auto *chooser = dynamic_cast<ConnectionSourceEdit *>(rows.value(cardKey).editor);
    if (chooser)
        chooser->attachEndpointEdit(endpoint);

    const bool filled = !endpoint->text().isEmpty();
    const bool unsupported = check && filled && chooser && !chooser->hasCardKind();
    const bool ambiguous = check && chooser && chooser->isAmbiguousAutomatic();
    const QString routeProblem = check && chooser ? chooser->connectionProblemText() : QString();

    const QString problemKey = endpointKey + QStringLiteral("Problem");
    if (auto *problem = dynamic_cast<ProblemLabel *>(rows.value(problemKey).editor)) {
        // One text at a time: an unsupported sub-channel comes first, then an ambiguous automatic
        // choice, then the chooser's own route problem.
        problem->setProblemText(unsupported ? tr("当前连接或模式不支持子通道。清空此项，或重新选择连接。")
                                : ambiguous ? tr("有多个匹配的连接，请明确选择。")
                                            : routeProblem);
    }
    endpoint->setError(unsupported);
    if (chooser)
        endpoint->setPlaceholderText(chooser->endpointPlaceholder());
    setRowVisible(endpointKey, check && ((chooser && chooser->allowsEndpoint()) || filled));
    setRowVisible(problemKey, unsupported || ambiguous || !routeProblem.isEmpty());

    const QString configureKey = endpointKey + QStringLiteral("Configure");
    if (QWidget *configure = rows.value(configureKey).editor) {
        // Hands the button the connection now selected, refreshed on each pass.
        configure->setProperty("preferredConnection", chooser ? comboCurrentValue(chooser) : QString());
        // The shortcut is offered for a Modbus route that fails, and only if a second search finds
        // a line connection carrying a plain stream, which could then be configured.
        bool offered = project && chooser && chooser->routeFilter()
                    && chooser->routeFilter()->mode == int(RouteMode::Modbus) && !routeProblem.isEmpty();
        if (offered) {
            RouteRequest plain;
            plain.mode = int(RouteMode::Stream);
            offered = !matchingConnectionCards(currentWidgetArray(project, scene), plain, false,
                                               QStringLiteral("line"))
                           .isEmpty();
        }
        setRowVisible(configureKey, offered);
    }
}

} // namespace vtl
