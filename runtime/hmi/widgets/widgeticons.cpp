#include "runtime/hmi/widgets/widgeticons.h"

#include "kit/common/sableicon.h"

#include <QHash>

namespace vtl {

namespace {

const QHash<QString, QString> &ownIcons()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("button"), QStringLiteral("Button")},
        {QStringLiteral("text_field"), QStringLiteral("TextField")},
        {QStringLiteral("dropdown"), QStringLiteral("Dropdown")},
        {QStringLiteral("toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("slider"), QStringLiteral("Slider")},
        {QStringLiteral("spin_box"), QStringLiteral("SpinBox")},
        {QStringLiteral("columns"), QStringLiteral("Columns")},
        {QStringLiteral("rows"), QStringLiteral("Rows")},
        {QStringLiteral("group_box"), QStringLiteral("GroupBox")},
        {QStringLiteral("tabs"), QStringLiteral("Tabs")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("led"), QStringLiteral("Led")},
        {QStringLiteral("seven_segment"), QStringLiteral("SevenSegment")},
        {QStringLiteral("progress_bar"), QStringLiteral("ProgressBar")},
        {QStringLiteral("progress_ring"), QStringLiteral("ProgressRing")},
        {QStringLiteral("table"), QStringLiteral("Table")},
        {QStringLiteral("serial_port"), QStringLiteral("SerialPort")},
        {QStringLiteral("panel_left"), QStringLiteral("PanelLeft")},
        {QStringLiteral("panel_left_on"), QStringLiteral("PanelLeftOn")},
        {QStringLiteral("panel_right"), QStringLiteral("PanelRight")},
        {QStringLiteral("panel_right_on"), QStringLiteral("PanelRightOn")},
    };
    return table;
}

const QHash<QString, int> &kitIcons()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        // In increasing order, so that of two ids with one key the higher wins.
        for (int id = 0; id < SableQt::SableIconCount; ++id)
            t.insert(SableQt::sableIconKey(SableQt::SableIcon(id)), id);
        return t;
    }();
    return table;
}

} // namespace

QIcon widgetIcon(const QString &key)
{
    const auto own = ownIcons().constFind(key);
    if (own != ownIcons().constEnd()) {
        const QString pattern = QStringLiteral(":/vantelo/widget_icons/%1_%2.svg");
        return SableQt::themedPathIcon(pattern.arg(*own, QStringLiteral("black")),
                                       pattern.arg(*own, QStringLiteral("white")));
    }
    const int id = kitIcons().value(key, int(SableQt::SableIcon::Application));
    return SableQt::sableIconToIcon(SableQt::SableIcon(id), SableQt::Theme::Auto);
}

} // namespace vtl
