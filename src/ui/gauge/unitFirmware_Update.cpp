#include "unitFirmware_Update.h"

#include "unitRES_Question.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_MFD_Firmware.h"
#include "unitRES_controls.h"
#include "unitSystemConfig.h"
#include "unitUI_Boxes.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace firmwareui {
namespace {

QString ChooseFile(QWidget* parent)
{
    if (Hooks().chooseFile) return Hooks().chooseFile(parent);
    QString folder;
    if (TSystemConfig* config = GetSystemConfig())
        folder = config->ResolveValue(QStringLiteral("Configuration.Directories.Update"));
    QFileDialog dialog(parent, ResText("Выбор файла обновления"), folder);
    dialog.setNameFilters({QStringLiteral("*.fwu"), QStringLiteral("*.*")});
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool AskYesNo(QWidget* parent, const QString& question)
{
    if (Hooks().askYesNo) return Hooks().askYesNo(parent, question);
    // Nobody could answer a modal box on the off-screen platform: the safe answer is No (nothing is
    // started) for the confirmation, and the abort question never comes without a click.
    return question::Ask(parent, ResText("Подтверждение"), question, QMessageBox::Yes, false);
}

void Report(QWidget* parent, bool ok, const QString& text)
{
    if (Hooks().report) return Hooks().report(parent, ok, text);
    uibox::Show(ok ? uibox::Kind::Information : uibox::Kind::Error, text, parent);
}

// The abort question is this window's while the update runs, and nobody's after it.
class AbortQuestion {
public:
    explicit AbortQuestion(QWidget* parent)
    {
        // The handler captures a QPointer instead of the raw parent, so a window destroyed during
        // the update becomes a null parent and not a dangling one.
        QPointer<QWidget> owner(parent);
        firmware::SetAskAbort([owner](const QString& question) { return AskYesNo(owner, ResText(question.toUtf8().constData())); });
    }
    ~AbortQuestion() { firmware::SetAskAbort({}); }
    // A copy's destructor would clear the handler while the first object still needs it.
    AbortQuestion(const AbortQuestion&) = delete;
    AbortQuestion& operator=(const AbortQuestion&) = delete;
};

}  // namespace

THooks& Hooks()
{
    static THooks hooks;
    return hooks;
}

QString ConfirmText(const QString& file)
{
    return ResText("Обновить прошивку прибора из файла") + QLatin1Char('\n') + QFileInfo(file).fileName()
           + QStringLiteral("?\n") + ResText("Не отключайте прибор до окончания обновления.");
}

int RunFirmwareUpdate(QWidget* parent, TEDevice* device, const QString& file)
{
    QPointer<TEDevice> guard(device);
    if (!guard) return firmware::kFailed;
    AbortQuestion question(parent);
    const int result = guard->UpdateFirmware(file);
    return guard ? result : firmware::kFailed;
}

bool ShowFirmwareUpdate(QWidget* parent, TEDevice* device)
{
    QPointer<TEDevice> guard(device);
    if (!guard || !guard->status.Any(TEDevice::kConnected)) {
        Report(parent, false, ResText(firmware::ResultText(firmware::kFailed).toUtf8().constData()));
        return false;
    }
    const QString file = ChooseFile(parent);
    if (file.isEmpty() || !guard) return false;
    // The guard is tested after the answer because the device can vanish while the box is open, so
    // the operands must keep this order.
    if (!AskYesNo(parent, ConfirmText(file)) || !guard) return false;
    guard->StopPolling();
    if (!guard) return false;
    const int result = RunFirmwareUpdate(parent, guard, file);
    Report(parent, result == firmware::kOk, ResText(firmware::ResultText(result).toUtf8().constData()));
    // Polling stays stopped after kOk as well as after kAbandoned. A device deleted during the
    // update yields kFailed, and the guard test then prevents a call on it.
    if (result != firmware::kOk && result != firmware::kAbandoned && guard) guard->ResumePolling();
    return result == firmware::kOk;
}

}  // namespace firmwareui
