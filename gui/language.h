#pragma once

#include <QString>

class QCoreApplication;

namespace vtl {

// The start-up call of both programs: chooses the language once, installs the English
// table for "en_US" and the kit's own Chinese translation for "zh_CN".
QString installLanguage(QCoreApplication *app, const QString &setting);

} // namespace vtl
