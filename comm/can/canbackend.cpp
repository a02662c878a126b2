#include "comm/can/canbackend.h"

#include <QCoreApplication>

namespace vtl {

Q_LOGGING_CATEGORY(lcCan, "vtl.can")

namespace {

// Most connections to the backend signals cross threads, so the argument types must be
// known to the meta-type system before the first queued emission.
const bool kMetaTypesRegistered = [] {
    qRegisterMetaType<CanFrame>();
    qRegisterMetaType<QList<CanFrame>>();
    qRegisterMetaType<CanBusState>();
    return true;
}();

} // namespace

CanBackend::CanBackend()
    : m_transmitState(std::make_shared<CanTransmitState>())
{
    Q_UNUSED(kMetaTypesRegistered)
}

CanBackend::~CanBackend() = default;

void CanBackend::setTransmitState(std::shared_ptr<CanTransmitState> state)
{
    m_transmitState = std::move(state);
}

QString canBusOffText()
{
    return QCoreApplication::translate("CanBackend", "CAN 总线关闭，未发送报文");
}

} // namespace vtl
