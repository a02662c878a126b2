#pragma once

// A CAN session over the adapter the settings name (made by the real factory): it opens,
// confirms one sent frame and delivers the frame that `inject` makes the adapter receive,
// then closes.
#include "comm/can/canbackendfactory.h"
#include "comm/can/cansession.h"
#include "comm/can/cansettings.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace vtltest {

inline void exchangeThroughSession(const vtl::CanSettings &settings, const std::function<void()> &inject,
                                   quint32 expectedId, const QByteArray &expectedData)
{
    vtl::CanSession session(vtl::createCanBackend);
    QSignalSpy opened(&session, &vtl::CanSession::opened);
    QVERIFY(session.open(settings, nullptr));
    QVERIFY(opened.wait(5000));
    QVERIFY2(opened.at(0).at(0).toBool(), qPrintable(opened.at(0).at(1).toString()));
    QSignalSpy sent(&session, &vtl::CanBackend::framesSent);
    QSignalSpy received(&session, &vtl::CanBackend::framesReceived);
    vtl::CanFrame frame;
    frame.id = 0x100;
    frame.data = QByteArray("\x01\x02", 2);
    QVERIFY(session.send(frame, nullptr));
    QTRY_COMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).value<QList<vtl::CanFrame>>().at(0).id, 0x100u);
    inject();
    QTRY_COMPARE(received.size(), 1);
    const auto frames = received.at(0).at(0).value<QList<vtl::CanFrame>>();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].id, expectedId);
    QCOMPARE(frames[0].data, expectedData);
    QSignalSpy closed(&session, &vtl::CanSession::closed);
    session.close();
    QVERIFY(closed.wait(5000));
}

} // namespace vtltest
