#pragma once

#include "core/can/cannames.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QFormLayout;
class QWidget;

namespace SableQt {
class ComboBox;
} // namespace SableQt

namespace vtl {

struct CanChannel;
struct CanDeviceChoice;
struct CanSettings;

// Which rows the channel form offers.
enum class CanChannelEditMode {
    Runtime = 0, // routing and rates, for the current run
    Project = 1, // every field of the entry
};

// Reads the rows back into an entry; call only while the rows exist.
using CanChannelReader = std::function<CanChannel()>;

// Adds the rows editing one entry of a card's channel list to the form, with the channel
// selector that fits the card's adapter. An empty row keeps the field following the card.
// The rows check nothing: callers check the entry the reader returns.
CanChannelReader addCanChannelFields(QFormLayout *form, const CanSettings &cardSettings, const CanChannel &entry,
                                     CanChannelEditMode mode, const QList<CanDeviceChoice> &channelChoices,
                                     const QString &projectFolder);

// "跟随卡片" (empty value) and the values shown translated; a current value the list does
// not know is appended so that it is shown and kept.
SableQt::ComboBox *makeFollowCardCombo(QWidget *parent, const QStringList &values, const QString &current);

// "500k", "500k/2M FD", "250k · J1939".
QString canChannelRateText(const CanSettings &settings);

} // namespace vtl
