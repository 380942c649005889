// `firmware FILE`: replaces the program of a chosen gauge (USB, or the virtual bench with --virtual)
// through its boot loader. The gauge is chosen like `info` does (--device=N from `devices`); Ctrl-C
// abandons the update like the progress window's abort button (the gauge may stay in its loader,
// and the next update starts over).
#include "unitCli_Command.h"
#include "unitCli_Console.h"
#include "unitCli_GaugeSession.h"
#include "unitCli_Progress.h"

#include "unitCore_Operation.h"
#include "unitCore_Process.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_MFD_Firmware.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_abandon{false};
void onFirmwareInterrupt(int) { g_abandon = true; }

// Ctrl-C (or SIGTERM) clicks the abort button of the headless progress window the update shows.
class InterruptAsAbort {
public:
    explicit InterruptAsAbort(std::shared_ptr<IProcess> shown) : m_shown(std::move(shown))
    {
        g_abandon = false;
        m_int = std::signal(SIGINT, onFirmwareInterrupt);
        m_term = std::signal(SIGTERM, onFirmwareInterrupt);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!g_abandon.exchange(false)) return;
            if (auto* headless = dynamic_cast<TNullProcess*>(m_shown.get())) headless->ClickAbort();
        });
        m_timer.start(100);
    }
    ~InterruptAsAbort()
    {
        m_timer.stop();
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }
    InterruptAsAbort(const InterruptAsAbort&) = delete;
    InterruptAsAbort& operator=(const InterruptAsAbort&) = delete;

private:
    std::shared_ptr<IProcess> m_shown;
    QTimer m_timer;
    void (*m_int)(int) = SIG_DFL;
    void (*m_term)(int) = SIG_DFL;
};

}  // namespace

VORLANE_CLI_COMMAND(cmdFirmware, "firmware", "FILE [--device=N] [--virtual[=BENCH]] [--json]",
                    "Replace the gauge's program with a firmware file")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("firmware FILE [--device=N] [--virtual[=BENCH]] [--json]"), &rc)) return rc;
    const QString file = ctx.args[0];
    TCliGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    int result = firmware::kFailed;
    {
        // On a terminal the update's progress is one line redrawn in place, given to the update as
        // its caller's progress; a pipe or --json gets nothing extra. Either way Ctrl-C clicks the
        // abort button of what the update shows.
        TOperationContext context;
        std::shared_ptr<IProcess> shown = GetProcess();
        if (!ctx.json && cliout::ErrorIsTerminal()) shown = context.progress = std::make_shared<TCliProgressLine>(QStringLiteral("bytes"));
        TOperationScope scope(context.progress ? d : nullptr, &context);
        InterruptAsAbort interrupt(shown);
        firmware::SetAskAbort({});  // the interrupt is the operator's decision
        // An update takes minutes behind a repeater: the operator learns it has begun and how to
        // abandon it (the JSON answer stays one document).
        if (!ctx.json) ctx.print(QStringLiteral("Updating the gauge's program from %1 (Ctrl-C abandons)...").arg(file));
        result = d->UpdateFirmware(file);
        if (context.progress) context.progress->Hide();  // the line is gone before the answer
    }
    const QString text = firmware::ResultText(result);
    if (result != firmware::kOk) return ctx.fail(QStringLiteral("firmware failed: code %1 (%2)").arg(result).arg(text));
    const qint64 bytes = QFileInfo(file).size();
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"File", file}, {"Bytes", bytes}, {"Result", result}, {"ResultText", text}});
    } else {
        ctx.print(QStringLiteral("Sent: %1 bytes").arg(bytes));
        ctx.print(text);
    }
    return 0;
}
