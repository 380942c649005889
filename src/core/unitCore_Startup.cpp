/*
 * Runs the create steps in table order and remembers the indexes of the rows that succeeded, so
 * Stop releases just those, last first. A throwing step is reported and does not halt the list.
 */
#include "unitCore_Startup.h"

#include <exception>

namespace {

// Runs one step of a row; a failure becomes a message for the handler, never an escaping exception.
bool runGuarded(const std::function<void()>& step, const QString& row, const TStartupList::ErrorHandler& onError)
{
    // A missing step counts as success, so a row with only a release is still released.
    if (!step) return true;
    QString message;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("unknown exception");
    }
    if (onError) onError(row, message);
    return false;
}

}  // namespace

int TStartupList::Start(const ErrorHandler& onError)
{
    int failed = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (runGuarded(m_rows[i].create, m_rows[i].name, onError)) m_started.push_back(i);
        else ++failed;
    }
    return failed;
}

void TStartupList::Stop(const ErrorHandler& onError)
{
    while (!m_started.empty()) {
        const size_t i = m_started.back();
        // Popped before the release runs, so a throwing release is not tried again.
        m_started.pop_back();
        runGuarded(m_rows[i].release, m_rows[i].name, onError);
    }
}

QStringList TStartupList::Started() const
{
    QStringList names;
    for (size_t i : m_started) names << m_rows[i].name;
    return names;
}
