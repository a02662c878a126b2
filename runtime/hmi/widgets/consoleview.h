#pragma once

#include <QString>

class QColor;
class QTextCursor;
class QTextEdit;
class QTime;
class QWidget;

namespace vtl {

class HmiWidget;
class Message;
struct DataSource;

// The dark read-only log view of the receive card and the log box.
QTextEdit *createConsoleTextEdit(HmiWidget *parent);
// "[card/endpoint] text"; the text unchanged when the source names neither.
QString withSourceLabel(const QString &text, const DataSource &source);
// "name=value, name=value" in the message's order.
QString messageText(const Message &message);
// CR, LF and TAB as \r \n \t; other control characters and U+2028/9 as \xNN.
QString escapeControlChars(const QString &text);
// One log line: time, kind and text in the colour, then the source label.
void insertPacketLine(QTextCursor &cursor, const QTime &time, const QString &kind, const QString &text,
                      const DataSource &source, const QColor &colour);
// The rounded card face behind the receive and send cards.
void paintCardFrame(QWidget *widget);

} // namespace vtl
