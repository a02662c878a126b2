#include "runtime/projectdataindex.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;

class TestProjectDataIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names of every length around the eight-byte steps of the hash, names that differ only
    // in their last character or in length, non-Latin names and the empty name, added one by
    // one across many growths: each finds its number, and names never added find nothing.
    void findsWhatWasAdded()
    {
        QRandomGenerator random(5);
        QStringList names{QString(), QStringLiteral("a"), QStringLiteral("a\u0000"), QStringLiteral("温度"),
                          QStringLiteral("温度 1"), QStringLiteral("abcd"), QStringLiteral("abce"),
                          QStringLiteral("abcde"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgi")};
        for (int i = 0; i < 5000; ++i) {
            QString name;
            const int length = int(random.bounded(13));
            for (int c = 0; c < length; ++c)
                name += QChar(char16_t(u'a' + random.bounded(3)));
            names.append(name + QString::number(i % 7));
        }
        ProjectDataIndex index;
        QHash<QString, int> expected;
        QCOMPARE(index.find(QStringLiteral("x")), -1);
        for (const QString &name : std::as_const(names)) {
            if (expected.contains(name))
                continue;
            index.insert(name, int(expected.size()));
            expected.insert(name, int(expected.size()));
            if (expected.size() % 97 == 0) {
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    QCOMPARE(index.find(it.key()), it.value());
            }
        }
        QCOMPARE(index.size(), int(expected.size()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(index.find(it.key()), it.value());
        for (const QString &missing : {QStringLiteral("abcdefg"), QStringLiteral("abcdefghi"), QStringLiteral("b\u0000"),
                                       QStringLiteral("温"), QStringLiteral("zzzz0")}) {
            QCOMPARE(index.find(missing), -1);
        }
        index.clear();
        QCOMPARE(index.find(QStringLiteral("a")), -1);
        QCOMPARE(index.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProjectDataIndex)
#include "tst_projectdataindex.moc"
