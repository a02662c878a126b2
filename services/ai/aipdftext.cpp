#include "services/ai/aiattachment.h"

#include "comm/modbus/deflatedecoder.h"
#include "core/common/pathtext.h"
#include "core/parsing/hextext.h"
#include "gui/longtask.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace vtl {

namespace {

// A PDF is outside input: a small stream may inflate to gigabytes. These bound what
// one stream and the whole file may inflate to; text operators past them are not read.
constexpr qsizetype kStreamInflateLimit = 16 * 1024 * 1024;
constexpr qsizetype kFileInflateBudget = 64 * 1024 * 1024;
// What is kept of the tool's output; the rest is read and dropped so the tool can finish.
constexpr qsizetype kToolOutputLimit = 4 * 1024 * 1024;

QString runPdfTool(const QString &path)
{
    // By the absolute path of the installed tool, never a name the current folder could supply.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Found in a folder of the search path whose name is not valid UTF-8, its text would start
    // a twin's program.
    if (tool.isEmpty() || !checkEnvironmentPath(tool, nullptr))
        return QString();
    QElapsedTimer timer;
    timer.start();
    auto left = [&timer]() { return int(qMax<qint64>(0, kPdfToolTimeoutMs - timer.elapsed())); };

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // An absolute path never reads as one of the tool's options.
    process.start(tool, {QStringLiteral("-layout"), QFileInfo(path).absoluteFilePath(), QStringLiteral("-")});
    if (!process.waitForStarted(left()))
        return QString();

    QByteArray output;
    auto drain = [&]() {
        const QByteArray chunk = process.readAllStandardOutput();
        if (output.size() < kToolOutputLimit)
            output.append(chunk.left(kToolOutputLimit - output.size()));
    };
    while (process.state() != QProcess::NotRunning) {
        if (left() == 0) {
            process.kill();
            process.waitForFinished(1000);
            return QString();
        }
        if (!process.waitForReadyRead(left()) && process.state() != QProcess::NotRunning)
            process.waitForFinished(left()); // output closed while the tool runs on
        drain();
    }
    drain();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return cutText(QString::fromUtf8(output).trimmed());
}

// Inflates a zlib stream. Null when the bytes are not a complete, sound zlib stream; output
// past the limit, or past what the budget still allows, is cut off.
std::optional<QByteArray> inflateBounded(QByteArrayView raw, qsizetype &budget)
{
    if (budget <= 0)
        return std::nullopt;
    std::optional<ZlibInflated> inflated = inflateZlib(raw, qMin(kStreamInflateLimit, budget));
    if (!inflated)
        return std::nullopt;
    budget -= inflated->data.size();
    if (inflated->data.isEmpty())
        return std::nullopt;
    return std::move(inflated->data);
}

// The inner text of a literal string with its escapes turned as these replacements, made one
// after the other over the whole text, turn them: backslash-n into a line feed, backslash-r
// and backslash-t into a space, backslash-( and backslash-) into the parenthesis, then a
// doubled backslash into one. Made in one pass: a run of k backslashes before n, r, t, ( or )
// keeps k / 2 of them and turns that character, any other run keeps (k + 1) / 2. Appended
// unless it is blank.
void appendUnescaped(QStringView inner, QString &piece)
{
    const qsizetype start = piece.size();
    // The text never grows by its escapes.
    piece.resize(start + inner.size());
    QChar *const begin = piece.data() + start;
    QChar *out = begin;
    const QChar *in = inner.data();
    const QChar *const end = in + inner.size();
    while (in < end) {
        if (*in != u'\\') {
            *out++ = *in++;
            continue;
        }
        qsizetype run = 0;
        while (in < end && *in == u'\\') {
            ++run;
            ++in;
        }
        const bool turns = in < end && (*in == u'n' || *in == u'r' || *in == u't' || *in == u'(' || *in == u')');
        for (qsizetype kept = turns ? run / 2 : (run + 1) / 2; kept > 0; --kept)
            *out++ = u'\\';
        if (turns) {
            *out++ = *in == u'n' ? QChar(u'\n') : *in == u'r' || *in == u't' ? QChar(u' ') : *in;
            ++in;
        }
    }
    const bool blank = std::all_of(begin, out, [](QChar c) { return c.isSpace(); });
    piece.truncate(blank ? start : start + (out - begin));
}

// "(...)" with backslash escapes, where an escape is a backslash and any character but a
// line feed. Each string is taken once, left to right, like a global regular-expression
// search for \(([^()\\]*(?:\\.[^()\\]*)*)\), but in one pass over the text.
void appendLiteralStrings(const QString &text, QString &piece)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype open = text.indexOf(u'(', pos);
        if (open < 0)
            return;
        qsizetype i = open + 1;
        qsizetype close = -1;
        qsizetype resume = -1;
        while (i < n) {
            const QChar c = text.at(i);
            if (c == u')') {
                close = i;
                break;
            }
            if (c == u'(') {
                resume = i; // a fresh string may start here
                break;
            }
            if (c == u'\\') {
                if (i + 1 >= n || text.at(i + 1) == u'\n') {
                    resume = i + 1;
                    break;
                }
                i += 2;
                continue;
            }
            ++i;
        }
        if (close < 0) {
            // Every start between open and the failure point fails the same way.
            if (resume < 0)
                return;
            pos = resume;
            continue;
        }
        appendUnescaped(QStringView(text).mid(open + 1, close - open - 1), piece);
        pos = close + 1;
    }
}

QString decodeHexString(const QByteArray &bytes)
{
    if (bytes.size() >= 2 && uchar(bytes.at(0)) == 0xFE && uchar(bytes.at(1)) == 0xFF) {
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1)))));
        return text;
    }
    return QString::fromUtf8(bytes);
}

// "<...>" of at least four hexadecimal digits.
void appendHexStrings(const QString &text, QString &piece)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype open = text.indexOf(u'<', pos);
        if (open < 0)
            return;
        qsizetype i = open + 1;
        while (i < n && isHexDigit(text.at(i)))
            ++i;
        if (i < n && text.at(i) == u'>' && i - open - 1 >= 4) {
            const QString digits = text.mid(open + 1, i - open - 1);
            const QString decoded = decodeHexString(QByteArray::fromHex(digits.toLatin1()));
            if (!decoded.trimmed().isEmpty())
                piece += decoded;
            pos = i + 1;
        } else {
            pos = open + 1;
        }
    }
}

} // namespace

QString scanPdfStreamText(const QByteArray &bytes)
{
    static const QByteArray kStream("stream");
    static const QByteArray kEndStream("endstream");
    QStringList pieces;
    qsizetype collected = 0;
    qsizetype budget = kFileInflateBudget;
    qsizetype pos = 0;
    while (pos < bytes.size() && collected < kAttachmentTextLimit) {
        const qsizetype word = bytes.indexOf(kStream, pos);
        if (word < 0)
            break;
        qsizetype start = word + kStream.size();
        if (start < bytes.size() && bytes.at(start) == '\r')
            ++start;
        if (start < bytes.size() && bytes.at(start) == '\n')
            ++start;
        const qsizetype end = bytes.indexOf(kEndStream, start);
        if (end < 0)
            break;
        pos = end + kEndStream.size();

        LongTask::spendStreamScannedCost();
        qsizetype rawEnd = end;
        while (rawEnd > start && (bytes.at(rawEnd - 1) == '\r' || bytes.at(rawEnd - 1) == '\n'))
            --rawEnd;
        // Compressed data may itself end in a line-end byte; the zlib stream knows where it
        // ends, so it is given the bytes up to the keyword.
        std::optional<QByteArray> inflated = inflateBounded(QByteArrayView(bytes).sliced(start, end - start), budget);
        const QByteArray content = inflated ? std::move(*inflated) : bytes.mid(start, rawEnd - start);
        if (!content.contains("BT") && !content.contains("Tj") && !content.contains("TJ"))
            continue;

        const QString text = QString::fromLatin1(content);
        QString piece;
        appendLiteralStrings(text, piece);
        appendHexStrings(text, piece);
        piece = piece.trimmed();
        if (!piece.isEmpty()) {
            collected += piece.size() + (pieces.isEmpty() ? 0 : 1);
            pieces.append(piece);
        }
    }
    return cutText(pieces.join(u'\n'));
}

QString extractPdfText(const QByteArray &bytes, const QString &path)
{
    if (!path.isEmpty()) {
        const QString text = runPdfTool(path);
        if (!text.isEmpty())
            return text;
    }
    return scanPdfStreamText(bytes);
}

} // namespace vtl
