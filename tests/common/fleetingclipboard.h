#pragma once

// Clipboard data whose owner answers one request for its data and goes, as with
// `xclip -loops 1` or a password tool that clears after one paste: later reads get nothing.
// With `replaceOnRead` the clipboard takes new data while the first read is answered, which
// deletes this object, as the platform drops the data of an owner that went.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

namespace vtltest {

class FleetingMimeData : public QMimeData
{
public:
    FleetingMimeData(const QString &text, bool replaceOnRead, int *reads)
        : m_text(text)
        , m_replaceOnRead(replaceOnRead)
        , m_reads(reads)
    {
    }

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        Q_UNUSED(type);
        if (!format.startsWith(QLatin1String("text/plain")))
            return QVariant();
        if (++*m_reads > 1)
            return QVariant();
        const QString text = m_text;
        if (m_replaceOnRead) {
            auto *after = new QMimeData;
            after->setText(QStringLiteral("later owner"));
            QGuiApplication::clipboard()->setMimeData(after); // deletes this object
        }
        return text;
    }

private:
    QString m_text;
    bool m_replaceOnRead;
    int *m_reads;
};

// Puts such data on the clipboard; *reads counts the reads of its data.
inline void setFleetingClipboard(const QString &text, bool replaceOnRead, int *reads)
{
    *reads = 0;
    QGuiApplication::clipboard()->setMimeData(new FleetingMimeData(text, replaceOnRead, reads));
}

} // namespace vtltest
