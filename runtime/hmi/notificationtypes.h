#pragma once

#include <QString>

namespace vtl {

// The type texts of a notification request (RuntimeContext::notify).
inline const QString kNotificationWarning = QStringLiteral("警告");
inline const QString kNotificationError = QStringLiteral("错误");

} // namespace vtl
