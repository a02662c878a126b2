#pragma once

#include <QLabel>

// The caption before a line of widgets on a gallery page; its text is shown as it stands.
inline QLabel *galleryNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
