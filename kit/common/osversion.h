#pragma once

namespace SableQt {

// True on Windows 10.0 build 22000 or later; false on every other system.
bool isWin11();

} // namespace SableQt
