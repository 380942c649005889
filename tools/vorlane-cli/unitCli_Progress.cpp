/*
 * Redraws one terminal line from the parameters TNullProcess holds. SetParams and ShowWith go
 * through newStage, which fixes the time and position the rate is measured from; draw then writes
 * what Line builds. m_drawn remembers the length of that text so that the next draw or erase can
 * blank it. Hide and the destructor clear the line.
 */
#include "unitCli_Progress.h"

#include <algorithm>
#include <cstdio>

namespace {
// Hours are neither padded nor wrapped: 3725 seconds give 1:02:05.
QString Clock(qint64 seconds)
{
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}
}  // namespace

TCliProgressLine::TCliProgressLine(QString unit, std::function<void(const QByteArray&)> write,
                                   std::function<qint64()> nowMs)
    : m_unit(std::move(unit)), m_write(std::move(write)), m_now(std::move(nowMs))
{
    if (!m_write)
        m_write = [](const QByteArray& bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        };
    if (!m_now) {
        m_clock.start();
        m_now = [this] { return m_clock.elapsed(); };
    }
}

TCliProgressLine::~TCliProgressLine() { erase(); }

void TCliProgressLine::Show()
{
    TNullProcess::Show();
    draw();
}

void TCliProgressLine::ShowWith(const TProcessParams& params)
{
    // Runs before the base call, while GetParams still gives the old values to compare with.
    newStage(params);
    TNullProcess::ShowWith(params);  // shows (and draws) through Show()
}

void TCliProgressLine::newStage(const TProcessParams& params)
{
    // A new operation, or a new stage of one (another range, a position gone back), measures its
    // rate from here.
    const TProcessParams now = GetParams();
    // The same stage goes on while the maximum is unchanged and the position has not gone back;
    // moving from 100 to 90 of 500 starts a new one.
    if (m_started && IsShown() && params.maximum == now.maximum && params.position >= now.position) return;
    m_started = true;
    m_startMs = m_now();
    m_startPosition = params.position;
}

void TCliProgressLine::SetParams(const TProcessParams& params)
{
    if (IsShown()) newStage(params);
    TNullProcess::SetParams(params);
    if (IsShown()) draw();
}

void TCliProgressLine::Hide()
{
    erase();
    TNullProcess::Hide();
    // Without a start, a later plain Show draws no rate until SetParams or ShowWith sets one.
    m_started = false;
}

QString TCliProgressLine::Line() const
{
    const TProcessParams p = GetParams();
    if (p.maximum <= 0) return {};
    const qint64 total = p.maximum, done = std::clamp<qint64>(p.position, 0, total);
    QString line = QStringLiteral("%1 / %2 %3  %4%")
                       .arg(done)
                       .arg(total)
                       .arg(m_unit)
                       .arg(double(done) * 100.0 / double(total), 0, 'f', 1);
    const qint64 elapsedMs = m_started ? m_now() - m_startMs : 0;
    const qint64 moved = done - m_startPosition;
    // With 3000 of 12000 bytes done from position 0 in 1500 ms, the rate is 2000 B/s and the 9000
    // left take 4.5 s, rounded to 0:00:05. Requiring moved > 0 also keeps the rate above 0 for the
    // division below.
    if (elapsedMs >= 500 && moved > 0) {
        const double rate = double(moved) * 1000.0 / double(elapsedMs);
        line += QStringLiteral("  %1 %2/s").arg(qint64(rate + 0.5)).arg(m_unit == QLatin1String("bytes") ? QStringLiteral("B") : m_unit);
        line += QStringLiteral("  %1 left").arg(Clock(qint64(double(total - done) / rate + 0.5)));
    }
    return line;
}

void TCliProgressLine::draw()
{
    if (!IsShown()) return;
    const QString line = Line();
    if (line.isEmpty()) return;
    // Spaces cover what a longer line before left.
    const qsizetype pad = m_drawn > line.size() ? m_drawn - line.size() : 0;
    m_write("\r" + line.toUtf8() + QByteArray(pad, ' '));
    m_drawn = line.size();
}

void TCliProgressLine::erase()
{
    if (m_drawn == 0) return;
    m_write("\r" + QByteArray(m_drawn, ' ') + "\r");
    m_drawn = 0;
}
