/*
 * Interprets the task words of a work scheme: where a task leads, whether a scheme may run,
 * whether a sensor rule holds and how a task looks in a memory image. The functions keep no state
 * and read the words through TaskView. validateScheme and exitTarget must read the query bits in
 * the same way, since the first refuses targets that the second would turn into the end of the
 * scheme.
 */
#include "unitSim_Scheme.h"

#include "unitCore_Bytes.h"

namespace vsim {

// Bit 0x40 enables the exit, 0x80 means the next task and makes the low six bits irrelevant,
// otherwise those bits hold a 1-based task number. So 0x43 gives index 2 when there are at least
// three tasks, and 0xC0 from index 1 of 3 also gives 2.
int exitTarget(std::uint16_t query, int taskIndex, int taskCount)
{
    if (!(query & 0x40)) return -1;
    // "Next task" past the last one ends the scheme, as the client's checker only warns about it.
    if (query & 0x80) return taskIndex + 1 < taskCount ? taskIndex + 1 : -1;
    const int number = query & 0x3F;
    return (number >= 1 && number <= taskCount) ? number - 1 : -1;
}

// Returns the first fault found, with tasks numbered from 1 in the text. Only the first task has
// to measure something.
QString validateScheme(const QVector<TaskWords>& tasks)
{
    if (tasks.isEmpty()) return QStringLiteral("no task");
    if (TaskView{tasks[0]}.measure() == 0) return QStringLiteral("task 1 measures nothing");
    for (int i = 0; i < tasks.size(); ++i) {
        const TaskView t{tasks[i]};
        const QString n = QString::number(i + 1);
        // The period may be 100 ms to 86400000 ms, which is one day, both ends included.
        if (t.periodMs() < 100 || t.periodMs() > 86400000u) return QStringLiteral("task %1: period out of range").arg(n);
        if (!(t.startCondition() & 0x0F)) return QStringLiteral("task %1: no start condition").arg(n);
        if ((t.startCondition() & start::kCalendar) && t.startTime() == 0)
            return QStringLiteral("task %1: calendar start without a time").arg(n);
        if ((t.stopCondition() & stop::kCalendar) && !(t.stopCondition() & stop::kForever) && t.stopValue() == 0)
            return QStringLiteral("task %1: calendar stop without a time").arg(n);
        // Only a numbered target can be missing; a disabled exit and "next task" pass, even on the
        // last task.
        auto explicitTargetMissing = [&](std::uint16_t q) {
            if (!(q & 0x40) || (q & 0x80)) return false;
            const int number = q & 0x3F;
            return number < 1 || number > tasks.size();
        };
        if (explicitTargetMissing(t.exitQuery())) return QStringLiteral("task %1: exit target missing").arg(n);
        if ((t.stopCondition() & stop::kBreakBySensor) && explicitTargetMissing(t.breakQuery()))
            return QStringLiteral("task %1: break target missing").arg(n);
    }
    return {};
}

// The comparisons are strict, so a value equal to its limit satisfies neither direction. With
// limits 50 and 10, a reading of 60 °C and 5 MPa holds one of the two rules in bits 5: true as it
// is, false with 0x80 added.
bool sensorRuleHolds(std::uint16_t bits, std::int16_t valueT, std::uint16_t valueP, double celsius, double mpa)
{
    const bool all = bits & 0x80;
    int chosen = 0, held = 0;
    auto rule = [&](std::uint16_t bit, bool holds) {
        if (!(bits & bit)) return;
        ++chosen;
        if (holds) ++held;
    };
    rule(1, celsius > valueT);
    rule(2, celsius < valueT);
    rule(4, mpa > valueP);
    rule(8, mpa < valueP);
    if (chosen == 0) return false;
    return all ? held == chosen : held > 0;
}

std::uint32_t imageStopValue(const TaskView& t)
{
    const std::uint16_t c = t.stopCondition();
    // The stop value of a duration task is kept in milliseconds in the image (seconds in the record);
    // a cycle count or a calendar moment goes as it is. A duration too long for 32-bit
    // milliseconds keeps the largest value.
    const bool duration = (c & stop::kDuration) && !(c & (stop::kForever | stop::kCycles));
    if (!duration) return t.stopValue();
    // The product is 64-bit so that the overflow can be seen: 4294967 s still fits, 4294968 s
    // becomes 0xFFFFFFFF.
    const std::uint64_t ms = std::uint64_t(t.stopValue()) * 1000u;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(ms);
}

// The order and width of these writes are the image layout and add up to 30 bytes. The record's
// own write word is not used; the mask passed in takes its place. Conditions, sensors and queries
// keep just their low byte.
QByteArray taskImage(const TaskWords& task, std::uint16_t writeMask)
{
    const TaskView t{task};
    QByteArray out;
    TByteWriter w(out);
    w.u16(writeMask);
    w.u16(t.measure());
    w.u32(t.periodMs());
    w.u8(std::uint8_t(t.startCondition()));
    w.u32(t.startTime());
    w.u8(std::uint8_t(t.startSensor()));
    w.u16(std::uint16_t(t.startValueT()));
    w.u16(t.startValueP());
    w.u8(std::uint8_t(t.stopCondition()));
    w.u32(imageStopValue(t));
    w.u8(std::uint8_t(t.exitQuery()));
    w.u8(std::uint8_t(t.breakSensor()));
    w.u16(std::uint16_t(t.breakValueT()));
    w.u16(t.breakValueP());
    w.u8(std::uint8_t(t.breakQuery()));
    return out;
}

}  // namespace vsim
