#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QScrollArea;
class QWidget;

namespace vtl {

// The length and checksum form of a widget's transmit framing ("txFrame"): changed is
// given the whole new object after each edit; registerPart, when set, learns which
// editors edit the "length" and the "checksum" parts.
using SendFramingChanged = std::function<void(const QJsonObject &txFrame)>;
using SendFramingPartRegistration = std::function<void(const QString &key, QWidget *editor)>;

QScrollArea *buildSendFramingForm(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                  const SendFramingChanged &changed,
                                  const SendFramingPartRegistration &registerPart);

} // namespace vtl
