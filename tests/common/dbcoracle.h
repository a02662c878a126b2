#pragma once

// canmatrix, through tests/core/can/data/dbc_oracle.py, as the reference reader of DBC
// files and decoder of CAN frames.
#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vtltest {

// The file's messages and the frames ({"id", "extended", "data" in hex}) decoded, as the
// script describes them; false with a reason in *error when it could not answer.
inline bool askDbcOracle(const QString &dbcPath, const QJsonArray &frames, QJsonObject *answer, QString *error)
{
    const QJsonObject request{{"path", dbcPath}, {"frames", frames}};
    QByteArray output;
    if (!runPython({sourcePath("tests/core/can/data/dbc_oracle.py")},
                   QJsonDocument(request).toJson(QJsonDocument::Compact), &output, error))
        return false;
    *answer = QJsonDocument::fromJson(output).object();
    return true;
}

} // namespace vtltest
