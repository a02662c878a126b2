#pragma once

#include <QObject>
#include <QString>

namespace vtl {

class Link;

// Modbus master of one device endpoint of a link. The link makes one per endpoint and
// owns it; the request queue, framing and reply matching are added by the Modbus work.
class ModbusMaster : public QObject
{
    Q_OBJECT
public:
    ModbusMaster(Link *link, const QString &endpoint);

    Link *link() const { return m_link; }
    QString endpoint() const { return m_endpoint; }

private:
    Link *m_link = nullptr;
    QString m_endpoint;
};

} // namespace vtl
