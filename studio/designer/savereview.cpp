#include "studio/designer/savereview.h"

#include "core/project/project.h"

namespace vtl {

QStringList reviewMessagesAfterSave(const Project &)
{
    // The project review is not part of this build yet: nothing is reported.
    return {};
}

} // namespace vtl
