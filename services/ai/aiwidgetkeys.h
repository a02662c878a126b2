#pragma once

// Keys of a widget object in a proposal's widget tree, the same as the project's.
#include <QLatin1String>

namespace vtl {

const QLatin1String kId("id");
const QLatin1String kType("type");
const QLatin1String kChildren("children");
const QLatin1String kProperties("properties");
const QLatin1String kBinding("binding");

} // namespace vtl
