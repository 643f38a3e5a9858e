#pragma once

// What the tests of the translation engines share: the wait for the end of a flow, and an
// address where nothing answers.

#include "tests/support/eventwait.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Waits for the flow to end, then runs what its end queued, to see that it ends once.
inline bool waitForOneFinished(QSignalSpy &finished)
{
    if (!waitUntil([&] { return finished.count() > 0; }, 20000))
        return false;
    runDueEvents();
    return finished.count() == 1;
}

// A port nothing listens on.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
