#pragma once

// What the assistant's proposal tests share: the project the fixture proposals were written for.
#include "common/testpaths.h"
#include "core/project/project.h"

#include <QString>
#include <QtGlobal>

namespace aitest {

// The fixture project; the test ends when it does not load.
inline vtl::Project fixtureProject()
{
    vtl::Project project;
    QString error;
    if (!vtl::Project::loadFile(vtltest::sourcePath("tests/services/ai/data/proposal_base.orvp"), project, &error,
                                true))
        qFatal("fixture project does not load: %s", qPrintable(error));
    return project;
}

} // namespace aitest
