/*
 * Answers the FileOps fault hook for as long as one injector lives. The constructor installs a
 * lambda that passes each reported operation to decide(), which filters it, logs it, runs a
 * planned action and returns true to allow it or false to fail it. Plans and log share one
 * numbering, so set plans before the operations they target.
 */
#include "tests/support/faultinjector.h"

#include <QStringList>
#include <QtGlobal>

namespace {
// The seam holds one hook; a second injector would silently replace the first one's plans.
FaultInjector *activeInjector = nullptr;
} // namespace

FaultInjector::FaultInjector()
{
    if (activeInjector)
        qFatal("FaultInjector: only one may exist at a time");
    activeInjector = this;
    FileOps::setFaultHook([this](FileOps::Op op, const QString &path) { return decide(op, path); });
}

FaultInjector::~FaultInjector()
{
    // The hook captured this object, so it has to go before the members do.
    FileOps::setFaultHook(nullptr);
    activeInjector = nullptr;
}

void FaultInjector::setFilter(Filter filter)
{
    m_filter = std::move(filter);
}

void FaultInjector::failAt(int n)
{
    m_failAt = n;
}

void FaultInjector::failFrom(int n)
{
    m_failFrom = n;
}

void FaultInjector::callAt(int n, std::function<void()> action)
{
    m_callAt = n;
    m_action = std::move(action);
}

QStringList FaultInjector::describe() const
{
    QStringList lines;
    for (const Operation &operation : m_log)
        lines << QStringLiteral("%1 %2").arg(QLatin1String(FileOps::opName(operation.op)), operation.path);
    return lines;
}

QStringList FaultInjector::describe(const QString &root) const
{
    // With the slash, root "/tmp/game" leaves "/tmp/game2/a" whole.
    const QString prefix = root + QLatin1Char('/');
    QStringList lines;
    for (const Operation &operation : m_log) {
        const QString path =
            operation.path.startsWith(prefix) ? operation.path.mid(prefix.size()) : operation.path;
        lines << QStringLiteral("%1 %2").arg(QLatin1String(FileOps::opName(operation.op)), path);
    }
    return lines;
}

void FaultInjector::reset()
{
    m_log.clear();
    m_failAt = 0;
    m_failFrom = 0;
    m_callAt = 0;
    m_action = nullptr;
    m_failures = 0;
}

bool FaultInjector::decide(FileOps::Op op, const QString &path)
{
    if (m_filter && !m_filter(op, path))
        return true;
    m_log.append({op, path});
    // The log length after appending is the number, starting at 1, so a plan of 0 never matches.
    const int number = m_log.size();
    if (number == m_callAt && m_action)
        m_action();
    // After failFrom(3), operations 1 and 2 pass and 3 onwards fail.
    const bool fail = number == m_failAt || (m_failFrom > 0 && number >= m_failFrom);
    if (fail)
        ++m_failures;
    return !fail;
}
