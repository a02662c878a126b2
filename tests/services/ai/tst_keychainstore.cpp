// The platform credential store over the desktop's secret service, for real: a private
// session bus (dbus-run-session) with an unlocked gnome-keyring-daemon, and no bus at all.
// Each case runs this program again as a child in the environment it needs.
#include "common/files.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aisettings.h"
#include "services/ai/keychaincredentialstore.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using Status = CredentialStore::Status;

namespace {

const char *const kChildMark = "VTL_KEYRING_CHILD";
const char *const kSentinel = "sk-KEYRING-SENTINEL-93d1";
// What the shell says when the keyring daemon never came onto the bus.
const int kNoDaemon = 77;

QString childMode()
{
    return qEnvironmentVariable(kChildMark);
}

// Whether any file under the folder holds the bytes.
QString fileHolding(const QString &folder, const QByteArray &bytes)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (vtltest::readBytes(path).contains(bytes))
            return path;
    }
    return QString();
}

} // namespace

class TestKeychainStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // Runs one function of this program as a child with the environment, the home and data
    // folders in the temporary folder; gives the exit code and the output.
    int runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                 QByteArray *output)
    {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, arguments);
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished(5000);
            *output = child.readAll() + "\n(timed out)";
            return -1;
        }
        *output = child.readAll();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    QProcessEnvironment childEnvironment(const QString &mode) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildMark), mode);
        environment.insert(QStringLiteral("HOME"), m_home.path() + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path() + QStringLiteral("/run"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    void useTemporarySettings()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!childMode().isEmpty())
            return;
        QVERIFY(m_home.isValid());
        for (const char *folder : {"/home", "/data", "/config", "/run"})
            QVERIFY(QDir().mkpath(m_home.path() + QLatin1String(folder)));
        QFile::setPermissions(m_home.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Keys written, read back by another store object, replaced and removed, through the
    // desktop's secret service; the AI settings keep theirs there, out of every plain file.
    void secretServiceKeepsKeys()
    {
        if (!childMode().isEmpty())
            QSKIP("runs in the parent only");
        const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (session.isEmpty() || daemon.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup.sh installs them)");

        // The daemon unlocks (creating) the login keyring with the password on its input and
        // must own the secret service's name before the child starts.
        const QString script = QStringLiteral(
            "printf 'vtl-test-password' | \"$2\" --foreground --unlock --components=secrets >/dev/null 2>&1 &\n"
            "daemon=$!\n"
            "i=0\n"
            "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do\n"
            "  i=$((i+1)); if [ $i -gt 100 ]; then kill $daemon 2>/dev/null; exit 77; fi; sleep 0.1\n"
            "done\n"
            "\"$1\" secretServiceInChild; rc=$?\n"
            "kill $daemon; wait $daemon 2>/dev/null\n"
            "exit $rc\n");
        QByteArray output;
        const int code = runChild(session,
                                  {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                                   QStringLiteral("sh"), QCoreApplication::applicationFilePath(), daemon},
                                  childEnvironment(QStringLiteral("keyring")), &output);
        if (code == kNoDaemon)
            QSKIP("gnome-keyring-daemon did not start on the private session bus");
        QVERIFY2(code == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestKeychainStore::secretServiceInChild()"), output.constData());
        // The keyring on disk holds the key only encrypted.
        QCOMPARE(fileHolding(m_home.path(), kSentinel), QString());
    }

    void secretServiceInChild()
    {
        if (childMode() != QLatin1String("keyring"))
            QSKIP("runs as the child of secretServiceKeepsKeys");
        KeychainCredentialStore store(QStringLiteral("Vantelo Studio test"), 20000);
        const QString entry = QStringLiteral("ai/deepseek/apiKey");
        QCOMPARE(store.read(entry).status, Status::NotFound);
        QCOMPARE(store.write(entry, QString::fromLatin1(kSentinel)).status, Status::Ok);

        KeychainCredentialStore other(QStringLiteral("Vantelo Studio test"), 20000);
        CredentialStore::Result read = other.read(entry);
        QCOMPARE(read.status, Status::Ok);
        QCOMPARE(read.secret, QString::fromLatin1(kSentinel));
        // Entries are per name: another provider's entry stays apart.
        QCOMPARE(store.write(QStringLiteral("ai/qwen/apiKey"), QStringLiteral(" sk-q ")).status, Status::Ok);
        QCOMPARE(store.read(QStringLiteral("ai/qwen/apiKey")).secret, QStringLiteral(" sk-q "));
        QCOMPARE(store.read(entry).secret, QString::fromLatin1(kSentinel));

        QCOMPARE(store.write(entry, QStringLiteral("sk-replaced")).status, Status::Ok);
        QCOMPARE(other.read(entry).secret, QStringLiteral("sk-replaced"));
        QCOMPARE(store.remove(entry).status, Status::Ok);
        QCOMPARE(other.read(entry).status, Status::NotFound);

        // The AI settings through the platform store.
        useTemporarySettings();
        AiSettings record;
        record.provider = QStringLiteral("openai");
        record.apiKey = QString::fromLatin1(kSentinel);
        AiKeyring &keyring = AiKeyring::instance();
        keyring.setTimeout(20000);
        QSignalSpy failed(&keyring, &AiKeyring::keyStoreFailed);
        saveAiSettings(record);
        QVERIFY(keyring.waitIdle(20000));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        // A later session reads it back from the store.
        keyring.reset();
        QTRY_COMPARE_WITH_TIMEOUT(loadAiSettings().apiKey, QString::fromLatin1(kSentinel), 20000);
        QSettings().sync();
        QCOMPARE(fileHolding(qEnvironmentVariable("XDG_CONFIG_HOME"), kSentinel), QString());
    }

    // Without any session bus the store says it is unavailable, promptly, and writes no file
    // of its own instead; a key saved then is reported as not kept.
    void withoutABusTheStoreIsUnavailable()
    {
        if (!childMode().isEmpty())
            QSKIP("runs in the parent only");
        QByteArray output;
        const int code = runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("noBusInChild")},
                                  childEnvironment(QStringLiteral("nobus")), &output);
        QVERIFY2(code == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestKeychainStore::noBusInChild()"), output.constData());
        QCOMPARE(fileHolding(m_home.path(), kSentinel), QString());
    }

    void noBusInChild()
    {
        if (childMode() != QLatin1String("nobus"))
            QSKIP("runs as the child of withoutABusTheStoreIsUnavailable");
        KeychainCredentialStore store(QStringLiteral("Vantelo Studio test"), 20000);
        QElapsedTimer timer;
        timer.start();
        const CredentialStore::Result written = store.write(QStringLiteral("ai/deepseek/apiKey"),
                                                            QString::fromLatin1(kSentinel));
        QVERIFY2(written.status == Status::Unavailable || written.status == Status::Failed,
                 qPrintable(written.message));
        QVERIFY(store.read(QStringLiteral("ai/deepseek/apiKey")).status != Status::Ok);
        QVERIFY(timer.elapsed() < 15000);

        useTemporarySettings();
        AiSettings record;
        record.apiKey = QString::fromLatin1(kSentinel);
        AiKeyring &keyring = AiKeyring::instance();
        keyring.setTimeout(20000);
        QSignalSpy failed(&keyring, &AiKeyring::keyStoreFailed);
        saveAiSettings(record);
        QVERIFY(keyring.waitIdle(20000));
        QCOMPARE(failed.size(), 1);
        // The key serves this session only.
        QCOMPARE(loadAiSettings().apiKey, QString::fromLatin1(kSentinel));
        keyring.reset();
        loadAiSettings();
        QVERIFY(keyring.waitIdle(20000));
        QCOMPARE(loadAiSettings().apiKey, QString());
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychainstore.moc"
