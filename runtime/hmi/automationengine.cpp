#include "runtime/hmi/automationengine.h"

#include "core/common/message.h"
#include "core/project/project.h"
#include "runtime/hmi/runtimecontext.h"

#include <QTimer>

namespace vtl {

AutomationEngine::AutomationEngine(RuntimeContext *context) : QObject(context), m_context(context) {}

AutomationEngine::~AutomationEngine() = default;

void AutomationEngine::load(const Project &project)
{
    stop();
    clearRules();
    m_logic = project.logic;
}

void AutomationEngine::start() {}

void AutomationEngine::stop() {}

void AutomationEngine::onPageChanged() {}

void AutomationEngine::evaluateConditions(const Message *values)
{
    Q_UNUSED(values);
}

void AutomationEngine::clearRules()
{
    for (AutomationRule &rule : m_rules)
        delete rule.timer;
    m_rules.clear();
    m_tabWidgets.clear();
    m_activePages.clear();
}

} // namespace vtl
