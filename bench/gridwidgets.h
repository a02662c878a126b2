#pragma once

// The widget page the design benchmarks load.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace bench {

// `count` widgets of the everyday kinds on a grid of 40 columns, 130 x 110 apart, every
// tenth a group box holding two labels. With `texts` each widget outside a group shows a
// text of its own, as edited pages do.
inline QJsonArray gridWidgets(int count, bool texts = false)
{
    static const char *const types[] = {"Label", "NumericDisplay", "LEDIndicator", "ProgressBar",
                                        "PushButton", "GaugeMeter", "ToggleSwitch", "Slider"};
    QJsonArray widgets;
    int made = 0;
    for (int i = 0; made < count; ++i) {
        const QJsonObject geometry{{"x", (i % 40) * 130}, {"y", (i / 40) * 110}, {"w", 120}, {"h", 100}};
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(i)}, {"geometry", geometry}};
        if (i % 10 == 9 && made + 3 <= count) {
            widget.insert("type", "GroupBox");
            widget.insert("children", QJsonArray{QJsonObject{{"id", QStringLiteral("w%1a").arg(i)}, {"type", "Label"}},
                                                 QJsonObject{{"id", QStringLiteral("w%1b").arg(i)}, {"type", "Label"}}});
            made += 3;
        } else {
            widget.insert("type", QString::fromLatin1(types[i % 8]));
            if (texts)
                widget.insert("properties", QJsonObject{{"text", QStringLiteral("Widget %1").arg(i)}});
            made += 1;
        }
        widgets.append(widget);
    }
    return widgets;
}

// The canvas that holds gridWidgets(count).
inline int gridWidth()
{
    return 40 * 130;
}

inline int gridHeight(int count)
{
    return (count / 40 + 1) * 110;
}

} // namespace bench
