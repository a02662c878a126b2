// installLanguage: the English table for "en_US" (one text for every context), and for
// "zh_CN" no table but the kit's own Chinese translation and Qt's.
#include "gui/language.h"

#include "core/i18n/translator.h"
#include "kit/common/sabletranslator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vtl;

class TestLanguage : public QObject
{
    Q_OBJECT

private:
    // Each case needs a fresh process: the language is chosen once per process.
    static QString runChild(const QString &setting)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), setting});
        if (!child.waitForFinished(30000))
            return QStringLiteral("timeout");
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void englishTranslatesEveryContext()
    {
        QCOMPARE(runChild(QStringLiteral("en_US")),
                 QStringLiteral("en_US|Settings|Settings|Settings|none|false|Look in:|Cancel"));
    }

    void chineseInstallsKitAndQtTranslations()
    {
        QCOMPARE(runChild(QStringLiteral("zh_CN")),
                 QStringLiteral("zh_CN|设置|设置|设置|kit|true|查找范围：|取消"));
    }

    void emptyTranslatesToEmpty()
    {
        QVERIFY(translateString(QString()).isEmpty());
        QCOMPARE(translateString(QStringLiteral("不在表中的文本")), QStringLiteral("不在表中的文本"));
    }
};

// The child: installs the language and prints what the lookups give.
static int childMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString language = installLanguage(&app, QString::fromUtf8(argv[2]));
    const QList<QTranslator *> translators = app.findChildren<QTranslator *>();
    bool kit = false;
    for (const QTranslator *t : translators)
        kit = kit || qobject_cast<const SableQt::SableTranslator *>(t);
    // The kit's source text "Cancel" in the kit's own context shows its Chinese text.
    const bool kitChinese = QCoreApplication::translate("SableQt::MessageBoxBase", "Cancel") == QStringLiteral("取消");
    const QString line = QStringList{language, QCoreApplication::translate("vtl", "设置"),
                                     QCoreApplication::translate("SomeDialog", "设置"), translateString("设置"),
                                     kit ? QStringLiteral("kit") : QStringLiteral("none"),
                                     kitChinese ? QStringLiteral("true") : QStringLiteral("false"),
                                     // Qt's own file dialog and standard buttons.
                                     QCoreApplication::translate("QFileDialog", "Look in:"),
                                     QCoreApplication::translate("QPlatformTheme", "Cancel")}
                             .join(QLatin1Char('|'));
    printf("%s\n", line.toUtf8().constData());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
