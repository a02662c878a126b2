#pragma once

// A mosquitto broker for one test: its own config in a temporary folder, a free
// port on 127.0.0.1, killed when the object goes. Also makes the test CAs and
// password files with the Debian tools. A missing tool fails the test.

#include "common/ports.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace mqtttest {

// Runs a tool to its end; false (with a warning naming it) when it is missing or fails.
inline bool runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr,
                    const QByteArray &input = QByteArray(), int timeoutMs = 15000)
{
    if (QStandardPaths::findExecutable(program).isEmpty()
        && QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin")}).isEmpty()) {
        qWarning("%s is missing (Debian packages mosquitto, mosquitto-clients, openssl)",
                 qPrintable(program));
        return false;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        qWarning("cannot start %s", qPrintable(program));
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        qWarning("%s did not finish", qPrintable(program));
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(u' ')),
                 p.readAllStandardError().constData());
        return false;
    }
    return true;
}

inline quint16 freePort()
{
    return vtltest::freeLoopbackPort();
}

// A CA and a certificate for 127.0.0.1 signed by it, as PEM files in a folder.
struct TestCa
{
    QString caCert;
    QString serverCert;
    QString serverKey;

    bool make(const QString &folder, const QString &name)
    {
        const QString base = folder + u'/' + name;
        caCert = base + QStringLiteral("-ca.crt");
        serverCert = base + QStringLiteral("-server.crt");
        serverKey = base + QStringLiteral("-server.key");
        const QString caKey = base + QStringLiteral("-ca.key");
        const QString csr = base + QStringLiteral("-server.csr");
        const QString ext = base + QStringLiteral("-ext.cnf");
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return false;
        extFile.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                      "basicConstraints=CA:FALSE\n"
                      "extendedKeyUsage=serverAuth\n");
        extFile.close();
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        return runTool(QStringLiteral("openssl"),
                       QStringList{"req", "-x509"} + ec
                           + QStringList{"-keyout", caKey, "-out", caCert, "-days", "2", "-subj",
                                         "/CN=Vantelo test CA " + name, "-addext",
                                         "basicConstraints=critical,CA:TRUE", "-addext",
                                         "keyUsage=critical,keyCertSign,cRLSign"})
               && runTool(QStringLiteral("openssl"),
                          QStringList{"req"} + ec
                              + QStringList{"-keyout", serverKey, "-out", csr, "-subj", "/CN=127.0.0.1"})
               && runTool(QStringLiteral("openssl"),
                          {"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey,
                           "-CAcreateserial", "-out", serverCert, "-days", "2", "-extfile", ext});
    }
};

class MosquittoBroker
{
public:
    QString passwordFile; // set to require logins
    QString certFile;     // set (with keyFile) for a TLS listener
    QString keyFile;

    MosquittoBroker() { m_port = freePort(); }
    ~MosquittoBroker() { stop(); }

    QString folder() const { return m_dir.path(); }
    quint16 port() const { return m_port; }

    bool addUser(const QString &user, const QString &password)
    {
        if (passwordFile.isEmpty())
            passwordFile = m_dir.filePath(QStringLiteral("passwords"));
        QStringList args{QStringLiteral("-b")};
        if (!QFile::exists(passwordFile))
            args << QStringLiteral("-c");
        args << passwordFile << user << password;
        return runTool(QStringLiteral("mosquitto_passwd"), args);
    }

    // Starts (or starts again, on the same port) and waits until it accepts connections.
    // A first start moves to another port when a parallel test took this one meanwhile.
    bool start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce())
                return true;
            if (m_started)
                return false;
            m_port = freePort();
        }
        return false;
    }

private:
    bool startOnce()
    {
        stop();
        const QString conf = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(conf);
        if (m_port == 0 || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray text = "listener " + QByteArray::number(m_port) + " 127.0.0.1\n"
                          "persistence false\n"
                          "log_dest stderr\n"
                          "log_type error\nlog_type warning\nlog_type notice\n"
                          "log_type information\nlog_type subscribe\n";
        // Started as root, mosquitto switches to its own user, which cannot read a
        // private temporary folder; stay the user we are.
        if (const passwd *pw = getpwuid(getuid()))
            text += "user " + QByteArray(pw->pw_name) + "\n";
        if (passwordFile.isEmpty()) {
            text += "allow_anonymous true\n";
        } else {
            text += "allow_anonymous false\npassword_file " + passwordFile.toUtf8() + "\n";
        }
        if (!certFile.isEmpty())
            text += "certfile " + certFile.toUtf8() + "\nkeyfile " + keyFile.toUtf8() + "\n";
        f.write(text);
        f.close();

        QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")});
        if (program.isEmpty()) {
            qWarning("mosquitto is missing (Debian package mosquitto)");
            return false;
        }
        m_process = new QProcess;
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("broker.log")), QIODevice::Append);
        m_process->start(program, {QStringLiteral("-c"), conf});
        if (!m_process->waitForStarted(5000)) {
            qWarning("cannot start mosquitto");
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (m_process->state() != QProcess::Running)
                break;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200)) {
                m_started = true;
                return true;
            }
            QTest::qWait(20);
        }
        qWarning("mosquitto did not come up on port %d: %s", m_port, log().constData());
        return false;
    }

public:
    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        delete m_process;
        m_process = nullptr;
    }

    QByteArray log() const
    {
        QFile f(m_dir.filePath(QStringLiteral("broker.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // mosquitto_pub / mosquitto_sub against this broker (no TLS, no login).
    bool publish(const QString &topic, const QByteArray &payload, int qos, bool retain = false)
    {
        QStringList args{"-h", "127.0.0.1", "-p", QString::number(m_port), "-V", "mqttv311",
                         "-q", QString::number(qos), "-t", topic, "-s"};
        if (retain)
            args << QStringLiteral("-r");
        return runTool(QStringLiteral("mosquitto_pub"), args, nullptr, payload);
    }

    // Waits until the broker's log holds the text (subscriptions are logged as
    // "client-id qos topic") at least count times; the log runs on across restarts.
    bool waitForLog(const QByteArray &text, int timeoutMs = 5000, int count = 1) const
    {
        QElapsedTimer t;
        t.start();
        while (log().count(text) < count) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // A subscriber that prints "topic payload" lines for count messages, returned
    // once the broker has its subscription.
    std::unique_ptr<QProcess> subscribe(const QString &topic, int qos, int count)
    {
        static int serial = 0;
        const QString id = QStringLiteral("watcher-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("mosquitto_sub"),
                 {"-h", "127.0.0.1", "-p", QString::number(m_port), "-V", "mqttv311", "-i", id,
                  "-q", QString::number(qos), "-t", topic, "-v", "-C", QString::number(count),
                  "-W", "10"});
        if (!p->waitForStarted(5000) || !waitForLog((id + u' ' + QString::number(qos) + u' ' + topic).toUtf8())) {
            qWarning("mosquitto_sub did not subscribe to %s", qPrintable(topic));
            return nullptr;
        }
        return p;
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess *m_process = nullptr;
    bool m_started = false;
};

} // namespace mqtttest
