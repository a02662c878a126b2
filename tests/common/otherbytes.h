#pragma once

// The system's temporary folder named with bytes that are not valid UTF-8, beside the twin its
// text names, for as long as the object lives: what a program makes in "the temporary folder"
// by Qt's text for it would land in the twin.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>

namespace vtltest {

class TemporaryFolderOfOtherBytes
{
public:
    TemporaryFolderOfOtherBytes()
        : m_kept(qgetenv("TMPDIR"))
        , m_mine(QFile::encodeName(m_dir.path()) + "/t\xff")
        , m_twin(QFile::decodeName(m_mine))
    {
        m_made = m_dir.isValid() && ::mkdir(m_mine.constData(), 0700) == 0 && QDir().mkpath(m_twin);
        qputenv("TMPDIR", m_mine);
    }

    ~TemporaryFolderOfOtherBytes()
    {
        if (m_kept.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_kept);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(m_mine.toStdString()), ignored);
    }

    TemporaryFolderOfOtherBytes(const TemporaryFolderOfOtherBytes &) = delete;
    TemporaryFolderOfOtherBytes &operator=(const TemporaryFolderOfOtherBytes &) = delete;

    bool made() const { return m_made; }
    // The folder by its bytes, and the twin that Qt's text for it names.
    QByteArray mine() const { return m_mine; }
    QString twin() const { return m_twin; }
    bool bothEmpty() const
    {
        return QDir(m_twin).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            && std::filesystem::is_empty(std::filesystem::path(m_mine.toStdString()));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_kept;
    QByteArray m_mine;
    QString m_twin;
    bool m_made = false;
};

} // namespace vtltest
