#pragma once

#include <QString>

class QCoreApplication;

namespace vtl {

// The start-up call of both programs: chooses the language once, installs the English
// table for "en_US", and for "zh_CN" the kit's own Chinese translation and Qt's (its file
// dialogs and standard buttons).
QString installLanguage(QCoreApplication *app, const QString &setting);

} // namespace vtl
