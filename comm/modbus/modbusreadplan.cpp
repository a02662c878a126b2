#include "comm/modbus/modbusreadplan.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/command/modbusvalue.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace vtl {

std::optional<ModbusReadPoint> modbusReadPointFromBinding(const BindingSpec &binding)
{
    if (binding.parseMode != QLatin1String("Modbus") || binding.mbAccess == QLatin1String("W"))
        return std::nullopt;
    const QString area = modbusAreaCode(binding.mbArea);
    if (area.isEmpty())
        return std::nullopt;
    ModbusReadPoint point;
    point.id = binding.widgetId;
    point.slave = binding.mbSlaveFilter;
    point.area = area;
    point.address = binding.mbRegIndex;
    point.periodMs = binding.mbPeriod;
    point.sourceCardId = binding.sourceCardId;
    point.sourceEndpoint = binding.sourceEndpoint;
    point.enableParameter = binding.mbPollEnableParameter;
    point.periodParameter = binding.mbPollPeriodParameter;
    point.enabled = true;
    const bool bits = area == QLatin1String("co") || area == QLatin1String("di");
    point.count = (bits || binding.mbBit >= 0) ? 1 : std::max(1, CommandEncoder::modbusRegisterCount(binding.mbDataType));
    return point;
}

int modbusReadFunctionForArea(const QString &area)
{
    if (area == QLatin1String("co"))
        return 1;
    if (area == QLatin1String("di"))
        return 2;
    if (area == QLatin1String("hr"))
        return 3;
    if (area == QLatin1String("ir"))
        return 4;
    return 0;
}

QList<ModbusReadBlock> planModbusReadBlocks(const QList<ModbusReadPoint> &points, int defaultPeriodMs,
                                            std::optional<int> maxGap)
{
    struct Item
    {
        int address;
        int count;
        int period;
    };
    // std::map keeps the groups in (slave, function) order.
    std::map<std::pair<int, int>, std::vector<Item>> groups;
    for (const ModbusReadPoint &point : points) {
        const int function = modbusReadFunctionForArea(point.area);
        if (function == 0)
            continue;
        const int period = point.periodMs == 0 ? defaultPeriodMs : point.periodMs;
        groups[{point.slave, function}].push_back({point.address, point.count, period});
    }

    QList<ModbusReadBlock> blocks;
    for (auto &[key, items] : groups) {
        const auto [slave, function] = key;
        const bool bitsArea = function == 1 || function == 2;
        const int gap = std::max(0, maxGap ? *maxGap : (bitsArea ? 64 : 8));
        const int span = bitsArea ? 1000 : 120;
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            return std::tie(a.address, a.count, a.period) < std::tie(b.address, b.count, b.period);
        });
        int start = items.front().address;
        int end = start + items.front().count;
        int period = items.front().period;
        for (std::size_t i = 1; i < items.size(); ++i) {
            const Item &item = items[i];
            if (item.address - end <= gap && item.address + item.count - start <= span) {
                end = std::max(end, item.address + item.count);
                period = std::min(period, item.period);
                continue;
            }
            blocks.append({slave, function, start, end - start, period});
            start = item.address;
            end = item.address + item.count;
            period = item.period;
        }
        blocks.append({slave, function, start, end - start, period});
    }
    return blocks;
}

} // namespace vtl
