#pragma once

namespace SableQt {

// True on Windows 10.0 build 22000 or later; false on every other system.
bool isWin11();

} // namespace SableQt

namespace SableQt {

// True on Windows older than 10.0 build 22523 (Windows 10 included); false on other systems.
bool isBuildBelow22523();

} // namespace SableQt
