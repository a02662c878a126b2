#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace vtl {

// One value per row of the help-tip table; the numbers are fixed.
enum class HelpTopic : qint32 {
    CanInitialState = 0,
    CanSignalCommand = 1,
    CanSignalDefinitions = 2,
    CanTiming = 3,
    CanMultiframe = 4,
    CanMultichannel = 5,
    CanReceiveFilter = 6,
    CanMonitorModes = 7,
    DataRouting = 8,
    DataBinding = 9,
    DataExpression = 10,
    CommandTemplates = 11,
    CommandPeriodic = 12,
    CommandReply = 13,
    ModbusAddressing = 14,
    S7Addressing = 15,
    ReceiveFraming = 16,
    IndustrialTextLayout = 17,
    DisplayEnum = 18,
    DisplayThreshold = 19,
    ProjectLogic = 20,
    ProjectRules = 21,
    CanRecovery = 22,
    LayoutPages = 23,
    WidgetAppearance = 24,
    WidgetSelection = 25,
    InputNumber = 26,
    InputLimits = 27,
    CommandHexConversion = 28,
    ModbusPollParameters = 29,
    AlarmFilters = 30,
    TcpTargets = 31,
    CommandInputs = 32,
    DisplayRanges = 33,
    ChartTiming = 34,
    DataRecording = 35,
};

inline constexpr int kHelpTopicCount = 36;

// A copyable example: the label is translated, the value shown and copied as stored.
struct HelpExample
{
    const char *label;
    const char *value;
};

struct HelpSection
{
    const char *title;
    const char *text;
};

// Texts are UTF-8 Chinese sources, translated in the context "FieldHelp" for display.
struct HelpTip
{
    HelpTopic topic;
    const char *key; // lower case with dots and hyphens; property definitions name topics by it
    const char *title;
    const char *summary;
    std::vector<HelpExample> examples;
    std::vector<HelpSection> sections;
    const char *docPath;   // under the online documentation folder, maybe with a fragment
    const char *docPathEn; // the English page; null when there is none
};

const std::vector<HelpTip> &helpTips();
// The row of a topic (every topic has one).
const HelpTip &helpTip(HelpTopic topic);
// The topic whose key equals the text exactly; none otherwise.
std::optional<HelpTopic> findHelpTopic(const QString &key);

} // namespace vtl
