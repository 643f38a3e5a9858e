#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds or the time is up; false on time-out.
// Unlike QTest::qWaitFor, which sleeps 10 ms between two passes over the events, this keeps
// the loop running, so a large body between our test server and a client on the same
// thread flows at full speed.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs what is already due, without waiting for anything later: posted events and the ones
// they post in turn, deferred deletions, zero-time timers and sockets with something to read,
// `turns` turns of the event loop deep. Where a test shows that an action left nothing behind,
// this lets every step the action queued run first, in as little time as the steps take; what
// could still come from elsewhere (a reply on its way, a process) the test rules out by a
// state it checks, or by a later event it waits for.
inline void runDueEvents(int turns = 10)
{
    for (int turn = 0; turn < turns; ++turn) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the application's own event loop, as main() does, with `action` on its first turn;
// true when something asked the application to quit within the time. A test whose code quits
// the application runs it here: outside that loop, QCoreApplication::quit() would also end
// every later event loop of the test at once.
inline bool applicationQuits(const std::function<void()> &action, int timeoutMs = 10000)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(timeoutMs);
    QTimer::singleShot(0, QCoreApplication::instance(), action);
    QCoreApplication::exec();
    return !timedOut;
}
