/*
 * Runs a table of filter and source pairs through matchesSource and matchesSourceLoose and
 * compares both answers with the expected ones. Each row supplies the two filter fields, the three
 * source fields and one result for each form. The two forms differ only in rows where the source
 * has no endpoint but the filter asks for one.
 */
#include "core/common/sourcefilter.h"

#include <QTest>

using namespace vtl;

class TestSourceFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filter_data();
    void filter();
};

void TestSourceFilter::filter_data()
{
    QTest::addColumn<QString>("filterCard");
    QTest::addColumn<QString>("filterEndpoint");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("loose");

    QTest::newRow("empty filter") << "" << "" << "tcp1" << "COM3" << "" << true << true;
    QTest::newRow("@all card") << "@all" << "" << "tcp1" << "" << "" << true << true;
    // With no endpoint in the filter, the source's endpoint "x" plays no part in the result.
    QTest::newRow("card equal") << "tcp1" << "" << "tcp1" << "x" << "" << true << true;
    QTest::newRow("card differs") << "tcp1" << "" << "tcp2" << "" << "" << false << false;
    QTest::newRow("card case-sensitive") << "TCP1" << "" << "tcp1" << "" << "" << false << false;
    // Only the exact lower-case "@all" is a wildcard; this spelling is compared as an ordinary
    // card id and so fails against "tcp1".
    QTest::newRow("@ALL is a plain id") << "@ALL" << "" << "tcp1" << "" << "" << false << false;
    QTest::newRow("endpoint equal") << "tcp1" << "10.0.0.5:502" << "tcp1" << "10.0.0.5:502" << ""
                                    << true << true;
    QTest::newRow("endpoint differs") << "tcp1" << "a" << "tcp1" << "b" << "" << false << false;
    // The filter's endpoint may equal either the source's endpoint or its peer; here only the peer
    // fits.
    QTest::newRow("endpoint matches peer") << "" << "plc-east" << "tcp1" << "10.0.0.5:502"
                                           << "plc-east" << true << true;
    // A link-wide event has no endpoint: only the loose form lets it through.
    QTest::newRow("no endpoint in source") << "tcp1" << "a" << "tcp1" << "" << "" << false << true;
    // A fitting peer does not satisfy the strict form while the source's endpoint is empty.
    QTest::newRow("peer without endpoint") << "tcp1" << "p" << "tcp1" << "" << "p" << false << true;
    // The loose form waives the endpoint only, so a different card still rejects the source.
    QTest::newRow("no endpoint, wrong card") << "tcp1" << "a" << "tcp2" << "" << "" << false
                                             << false;
    QTest::newRow("any card, endpoint filter") << "@all" << "a" << "x" << "a" << "" << true << true;
}

void TestSourceFilter::filter()
{
    QFETCH(QString, filterCard);
    QFETCH(QString, filterEndpoint);
    QFETCH(QString, card);
    QFETCH(QString, endpoint);
    QFETCH(QString, peer);
    QFETCH(bool, strict);
    QFETCH(bool, loose);

    DataSource source;
    source.cardId = card;
    source.subchannel = endpoint;
    source.peer = peer;
    const SourceFilter f{filterCard, filterEndpoint};
    QCOMPARE(matchesSource(f, source), strict);
    QCOMPARE(matchesSourceLoose(f, source), loose);
}

QTEST_GUILESS_MAIN(TestSourceFilter)
#include "tst_sourcefilter.moc"
