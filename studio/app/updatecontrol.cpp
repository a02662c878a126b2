#include "studio/app/updatecontrol.h"

namespace vtl {

UpdateControl::UpdateControl(QObject *parent)
    : QObject(parent)
{
}

UpdateControl::~UpdateControl() = default;

} // namespace vtl
