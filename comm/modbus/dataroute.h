#pragma once

// The point-map code and the Studio's routing share one route type.
#include "core/project/connectionrouting.h"
