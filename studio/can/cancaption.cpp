#include "studio/can/cancaption.h"

#include "kit/components/basic/label.h"

#include <QVariant>

namespace vtl {

namespace {

constexpr char kToneProperty[] = "vtlProblemTone";

} // namespace

SableQt::CaptionLabel *newCanCaption(QWidget *parent)
{
    auto *label = new SableQt::CaptionLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void showCanCaption(SableQt::CaptionLabel *label, const QString &text, bool problem)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    // Restyled only when the tone changes: a style sheet per keystroke would cost more than the text.
    const QVariant tone = label->property(kToneProperty);
    label->setProperty(kToneProperty, problem);
    if (tone.isValid() ? tone.toBool() == problem : !problem)
        return; // a new label already has the plain colours
    if (problem)
        label->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    else
        label->setTextColor(QColor(0, 0, 0), QColor(255, 255, 255));
}

} // namespace vtl
