// Project files: an arbitrary file read and checked as a project in each check mode,
// then built into a project and written back as JSON.
#include "fuzz/fuzzinput.h"

#include "core/project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!doc.isObject())
        return 0;
    for (const ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Strict, ProjectCheckMode::Edit}) {
        for (const bool fragment : {false, true}) {
            QJsonObject root = doc.object();
            QString error;
            if (Project::validateJson(root, &error, fragment, mode)) {
                const Project project = Project::fromJson(root);
                project.toJson();
                project.serialParserFormat();
            }
        }
    }
    return 0;
}
