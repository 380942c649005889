// The run-to-work wizard on the bench's wellhead gauge: each page, and the log after a successful
// start. The gauge's bench state is put back afterwards, so the screens after these find it as
// the demo road left it.
#include "unitScreens.h"

#include "unitEDevice_MFD_ZORV_Dialog_RunToWork.h"
#include "unitRunToWork_Logic.h"

#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitSim_Control.h"
#include "unitSim_GaugeCore.h"

#include <QDateEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// What a screen has to remember about its gauge until the cleanup. The gauge pointer turns null if
// the device is deleted; saved has meaning only when core is set.
struct TBenchGauge {
    QPointer<TEDeviceZORV> gauge;
    std::shared_ptr<vsim::GaugeCore> core;
    vsim::GaugeState saved;
};

// Accepts a null bench, for a connection that failed halfway: the devices are released and no
// state is written. The devices go first and the state is put back last, so a gauge still
// connected cannot alter it afterwards.
void Release(TScreenContext& ctx, const std::shared_ptr<TBenchGauge>& bench)
{
    auto manager = GetConnectDevices();
    // Goes from the last device to the first, so that a removal does not shift the indexes still
    // to be visited.
    for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
    ctx.WaitFor([manager] { return manager->DeviceCount() == 0; }, 10000);
    if (bench && bench->core) bench->core->edit([saved = bench->saved](vsim::GaugeState& s) { s = saved; });
}

// The wellhead gauge on the direct USB point, connected and stopped (its bench state kept).
std::shared_ptr<TBenchGauge> Connect(TScreenContext& ctx)
{
    auto bench = std::make_shared<TBenchGauge>();
    auto manager = GetConnectDevices();
    TDeviceSocketParamList points;
    AddUsbSearchPoints(points, {ckUSB});
    TEDeviceLocateList list;
    manager->LocatePoints(points, list);
    if (list.Count() < 1) return nullptr;
    QPointer<TEDevice> d = CreateLocatedDevice(*manager, *list.Item(0));
    if (!d) return nullptr;
    // The device pointer is tested again after the start, because the device may have gone away
    // during it.
    if (manager->StartDevice(d) != 0 || !d) return nullptr;
    bench->gauge = qobject_cast<TEDeviceZORV*>(d.data());
    if (!bench->gauge) return nullptr;
    // The simulated gauge is found by the serial number of the connected one. Without a bench core
    // stays null, and nothing is saved or restored.
    if (ctx.bench) bench->core = ctx.bench->gauge(bench->gauge->factory.serial);
    if (bench->core) bench->saved = bench->core->state();
    const auto polled = [&] {
        // Waits for one complete further round: at a count of 4 it waits for 5. A gauge that
        // vanishes ends the wait at once, and the last operand then makes the result false.
        const std::uint32_t target = bench->gauge->PollRounds() + 1;
        return ctx.WaitFor([&] { return !bench->gauge || bench->gauge->PollRounds() >= target; }, 20000) && bench->gauge;
    };
    if (!polled()) return nullptr;
    // A gauge already at work must accept command 104 and pass another poll round, so that its
    // object holds fresh data when it is handed over.
    if (bench->gauge->WorkEngaged() && (bench->gauge->ExecuteCommand(104) != 0 || !polled())) return nullptr;
    return bench;
}

// The wizard on `page` (the quick scheme for pages 2 and 4, the gauge's own calendar scheme for 3).
QWidget* WizardOn(TScreenContext& ctx, int page)
{
    auto bench = Connect(ctx);
    if (!bench) {
        ctx.failure = QStringLiteral("the bench's wellhead gauge did not connect");
        ctx.cleanup = [&ctx] { Release(ctx, nullptr); };
        return nullptr;
    }
    // Set before the steps that can fail. The captured bench keeps the saved state alive until
    // Release writes it back.
    ctx.cleanup = [&ctx, bench] { Release(ctx, bench); };
    TEDeviceZORV* g = bench->gauge;
    if (page == runtowork::kOptions) {
        // A scheme of its own that starts and stops by calendar.
        TEDeviceZORVSheme sheme(g->Identity().group.guid, g->ChannelMask());
        auto* q = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
        q->Record.Params = {120, 120, 30, 2};
        q->Record.Begin.Condition = zorvbegin::kCalendar;
        q->Record.End.Condition = zorvend::kCalendar;
        // The integer division cuts the moment down to a full hour: 100000 / 3600 * 3600 = 97200.
        // The end lies 14 days ahead and the start one day, so the scheme runs for about 13 days.
        q->Record.End.Value = std::int32_t(devicetime::nowDevice() + 14 * 86400) / 3600 * 3600;
        q->Record.Begin.Time = std::int32_t(devicetime::nowDevice() + 86400) / 3600 * 3600;
        // The scheme is a local object, so the gauge is given its address just for the command and
        // the pointer is cleared before the scheme goes out of scope.
        g->SetCommandSheme(&sheme);
        const int written = g->ExecuteCommand(402);
        g->SetCommandSheme(nullptr);
        if (written != 0) {
            ctx.failure = QStringLiteral("the calendar scheme was not written (%1)").arg(written);
            return nullptr;
        }
    }
    auto* w = new TfrmEDevice_MFD_ZORV_Dialog_RunToWork(g);
    w->show();
    if (page >= runtowork::kChoice) w->Next();
    if (page == runtowork::kQuick || page == runtowork::kWork) {
        // No Next follows for the quick page, so this click itself has to bring the wizard there;
        // the page check at the end reports it if it does not.
        w->optQuick->click();
        w->period.value->setValue(30);
        w->stopAfter->setChecked(true);
        w->after.value->setValue(10);
    }
    if (page == runtowork::kOptions) {
        w->Next();
        // The start moment a day ahead at 09:00.
        w->momentStartDate->setDate(QDate::currentDate().addDays(1));
        w->momentStartTime->setTime(QTime(9, 0));
    }
    if (page == runtowork::kWork) {
        w->Next();
        // Events run during the wait, and the window may be deleted in them, so it is reached
        // through a guarded pointer. Deleting a null one below does no harm.
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> guard(w);
        // A timeout, a vanished window and a nonzero result all count as failure, and the wizard's
        // log goes into the message while the window exists.
        if (!ctx.WaitFor([guard] { return !guard || guard->Finished(); }, 30000) || !guard || guard->Result() != 0) {
            ctx.failure = QStringLiteral("the start did not succeed: ") + (guard ? guard->LogText() : QString());
            delete guard.data();
            return nullptr;
        }
    }
    // Catches a wizard that refused or skipped a step, so that no picture of the wrong page is
    // taken under this name.
    if (w->CurrentPage() != page) {
        ctx.failure = QStringLiteral("the wizard is on page %1 instead of %2").arg(w->CurrentPage()).arg(page);
        delete w;
        return nullptr;
    }
    ctx.Settle(150);
    return w;
}

}  // namespace

VORLANE_SCREEN(screenRunToWork0, "gauge_run_to_work_0_welcome", "Run-to-work wizard: welcome page") { return WizardOn(ctx, 0); }
VORLANE_SCREEN(screenRunToWork1, "gauge_run_to_work_1_choice", "Run-to-work wizard: scheme choice, the gauge's own scheme")
{
    return WizardOn(ctx, 1);
}
VORLANE_SCREEN(screenRunToWork2, "gauge_run_to_work_2_quick", "Run-to-work wizard: a quick scheme, stopping after 10 days")
{
    return WizardOn(ctx, 2);
}
VORLANE_SCREEN(screenRunToWork3, "gauge_run_to_work_3_options", "Run-to-work wizard: calendar start and stop of the gauge's scheme")
{
    return WizardOn(ctx, 3);
}
VORLANE_SCREEN(screenRunToWork4, "gauge_run_to_work_4_log", "Run-to-work wizard: the log after a successful start")
{
    return WizardOn(ctx, 4);
}
