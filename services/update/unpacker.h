#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QProcess;

namespace vtl {

// One run of the program that unpacks a package archive into a folder. It reports once:
// startFailed when the program could not be started, else finished with (the start of) what
// it printed.
// kill() stops it without any further report.
class Unpacker : public QObject
{
    Q_OBJECT

public:
    explicit Unpacker(QObject *parent = nullptr);
    ~Unpacker() override;

    virtual void start(const QString &archive, const QString &folder) = 0;
    // Stops a running unpack and waits for it to end (at most 2000 ms).
    virtual void kill() = 0;
    virtual bool isRunning() const = 0;
    // The program that unpacks, for messages.
    virtual QString program() const = 0;

Q_SIGNALS:
    void startFailed();
    void finished(int exitCode, bool crashed, const QByteArray &output);
};

// The system's archive tool: bsdtar (libarchive) here, the tar of the Windows folder there,
// by its absolute path.
class TarUnpacker : public Unpacker
{
    Q_OBJECT

public:
    explicit TarUnpacker(QObject *parent = nullptr);
    ~TarUnpacker() override;

    void start(const QString &archive, const QString &folder) override;
    void kill() override;
    bool isRunning() const override;
    QString program() const override;

    // The tool's path: empty when it is not installed.
    static QString tarProgram();
    // What of the tool's words is kept for the message; the rest is read and dropped.
    static constexpr qsizetype kMaxOutputBytes = 64 * 1024;

private:
    void keepOutput(const QByteArray &bytes);

    QProcess *m_process = nullptr;
    QByteArray m_output;
};

} // namespace vtl
