// How a message's attachments enter the chat request, per provider.
#include "services/ai/aichatmessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace vtl;

namespace {

// Checks the JSON value that aiMessageContent builds from a message's text and attachments for a
// given provider id. Small builders make the attachments and the expected JSON parts, the data
// function pairs them in rows, and one test method fills a user message from a row and compares
// the whole value. The attachment builders and part builders share fixed names and MIME types, so
// a change on one side needs the same change on the other.
AiAttachment image(const QByteArray &data, const QString &mime = QStringLiteral("image/png"))
{
    AiAttachment a;
    a.kind = AiAttachment::Image;
    a.name = QStringLiteral("shot.png");
    a.mimeType = mime;
    a.data = data;
    return a;
}

// The text and the raw bytes are set separately because they travel by different routes: the text
// becomes a block in the text part, while the bytes become a file part for some providers. Passing
// an empty array switches off the second route.
AiAttachment pdf(const QString &text, const QByteArray &data = QByteArray("%PDF-bytes"))
{
    AiAttachment a;
    a.kind = AiAttachment::Pdf;
    a.name = QStringLiteral("manual.pdf");
    a.mimeType = QStringLiteral("application/pdf");
    a.data = data;
    a.text = text;
    return a;
}

AiAttachment textFile(const QString &text)
{
    AiAttachment a;
    a.kind = AiAttachment::Text;
    a.name = QStringLiteral("log.txt");
    a.mimeType = QStringLiteral("text/plain");
    a.text = text;
    return a;
}

QJsonObject textPart(const QString &text)
{
    return QJsonObject{{"type", "text"}, {"text", text}};
}

// The two-argument arg() fills both placeholders in a single pass, so nothing inside the MIME type
// or the Base64 text can be taken for a placeholder.
QJsonObject imagePart(const QString &mime, const QByteArray &data)
{
    return QJsonObject{{"type", "image_url"},
                       {"image_url", QJsonObject{{"url", QStringLiteral("data:%1;base64,%2")
                                                             .arg(mime, QString::fromLatin1(data.toBase64()))}}}};
}

// The filename is fixed, so this part matches only attachments made by pdf(). The explicit QString
// keeps the concatenation a plain string even where + yields a QStringBuilder expression.
QJsonObject filePart(const QByteArray &data)
{
    return QJsonObject{{"type", "file"},
                       {"file", QJsonObject{{"filename", "manual.pdf"},
                                            {"file_data", QString(QStringLiteral("data:application/pdf;base64,")
                                                                  + QString::fromLatin1(data.toBase64()))}}}};
}

} // namespace

class TestMessageContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsContentParts_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<AiAttachment>>("attachments");
        QTest::addColumn<QJsonValue>("content");

        // The explicit length counts bytes, with the hex escape as one: 0x89, "PNG-" and "one"
        // make 8.
        const QByteArray png("\x89PNG-one", 8);
        const QByteArray jpeg("\xff\xd8-two", 6);
        const QString pdfBlock = QStringLiteral("\n\n[PDF 附件 manual.pdf 提取文本]:\nHello PDF");
        // With no attachments the content is a bare string; the rows with attachments expect an
        // array, even if it holds a single text part.
        QTest::newRow("plain text") << "deepseek" << "你好" << QList<AiAttachment>() << QJsonValue("你好");
        QTest::newRow("two images, no text")
            << "deepseek" << "" << QList<AiAttachment>{image(png), image(jpeg, "image/jpeg")}
            << QJsonValue(QJsonArray{imagePart("image/png", png), imagePart("image/jpeg", jpeg)});
        QTest::newRow("text and PDF to deepseek")
            << "deepseek" << "看看这个" << QList<AiAttachment>{pdf("Hello PDF")}
            << QJsonValue(QJsonArray{textPart(QStringLiteral("看看这个") + pdfBlock)});
        for (const char *provider : {"openai", "gemini", "custom"}) {
            QTest::addRow("text and PDF to %s", provider)
                << provider << "看看这个" << QList<AiAttachment>{pdf("Hello PDF")}
                << QJsonValue(QJsonArray{textPart(QStringLiteral("看看这个") + pdfBlock), filePart("%PDF-bytes")});
        }
        // Id matching is case-sensitive: "OpenAI" gets the extracted text but no file part, unlike
        // "openai".
        QTest::newRow("provider ids are exact") << "OpenAI" << "q" << QList<AiAttachment>{pdf("Hello PDF")}
                                                << QJsonValue(QJsonArray{textPart(QStringLiteral("q") + pdfBlock)});
        // Attachments go in as image, PDF, text file, image. The text blocks keep PDF before log
        // and join the message in one part; the images keep their own order at the end.
        QTest::newRow("one text part first, then files, then images")
            << "openai" << "msg"
            << QList<AiAttachment>{image(png), pdf("Hello PDF"), textFile("line 1"), image(jpeg, "image/jpeg")}
            << QJsonValue(QJsonArray{
                   textPart(QStringLiteral("msg") + pdfBlock + QStringLiteral("\n\n[附件 log.txt 内容]:\nline 1")),
                   filePart("%PDF-bytes"), imagePart("image/png", png), imagePart("image/jpeg", jpeg)});
        QTest::newRow("text file without text adds nothing")
            << "openai" << "msg" << QList<AiAttachment>{textFile("")} << QJsonValue(QJsonArray{textPart("msg")});
        QTest::newRow("PDF without text still goes as a file")
            << "gemini" << "" << QList<AiAttachment>{pdf("")} << QJsonValue(QJsonArray{filePart("%PDF-bytes")});
        // With neither message text nor a usable attachment, the result is an empty array, not an
        // empty string.
        QTest::newRow("PDF without text to others adds nothing")
            << "qwen" << "" << QList<AiAttachment>{pdf("")} << QJsonValue(QJsonArray());
        // The block keeps its two leading line breaks even though no message text precedes it.
        QTest::newRow("PDF without bytes sends its text only")
            << "custom" << "" << QList<AiAttachment>{pdf("Hello PDF", QByteArray())}
            << QJsonValue(QJsonArray{textPart(pdfBlock)});
        QTest::newRow("null picture skipped") << "deepseek" << "m" << QList<AiAttachment>{image(QByteArray())}
                                              << QJsonValue(QJsonArray{textPart("m")});
        // Names and texts must be inserted literally. With chained arg() calls, the name "%2.txt"
        // would bring in a new %2, which the next call would replace with the file's text.
        QTest::newRow("placeholders in names and texts")
            << "deepseek" << "%1" << QList<AiAttachment>{[] {
                   AiAttachment a = textFile("%2 %1");
                   a.name = QStringLiteral("%2.txt");
                   return a;
               }()}
            << QJsonValue(QJsonArray{textPart(QStringLiteral("%1\n\n[附件 %2.txt 内容]:\n%2 %1"))});
    }
    void buildsContentParts()
    {
        QFETCH(QString, provider);
        QFETCH(QString, text);
        QFETCH(QList<AiAttachment>, attachments);
        QFETCH(QJsonValue, content);
        AiChatMessage message;
        message.role = QStringLiteral("user");
        message.content = text;
        message.attachments = attachments;
        // The comparison covers the whole JSON value, so the order of parts in the array counts as
        // well as their contents.
        QCOMPARE(aiMessageContent(message, provider), content);
    }
};

QTEST_GUILESS_MAIN(TestMessageContent)
#include "tst_messagecontent.moc"
