#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace SableQt {

// Breaking text into lines by display columns: East Asian wide characters count two columns.
// Pure functions, used for the titles and messages of dialogs, info bars and flyouts.
QString wrapText(const QString &text, int width);
// Breaks one normalised paragraph (single blanks, none at the ends).
QString wrapLine(const QString &paragraph, int width);
int codePointWidth(uint codePoint);
int graphemeWidth(const QString &grapheme);
QStringList splitGraphemes(const QString &text);
// Runs of narrow non-blank graphemes form one token; every blank and every wide grapheme is its own.
QList<QStringList> groupTokens(const QStringList &graphemes);

} // namespace SableQt
