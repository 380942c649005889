#include "unitGauge_DialogHooks.h"

#include "unitRES_Question.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_SystemLocale.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitGet_SyncDateTime.h"
#include "unitLocation_Windows.h"
#include "unitSystemConfig.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace gaugedialog {

THooks& Hooks()
{
    static THooks hooks;
    return hooks;
}

TEDeviceZORVSheme* ChooseSheme(QWidget* parent, TEDeviceZORV* device)
{
    if (Hooks().chooseSheme) return Hooks().chooseSheme(parent, device);
    auto library = GetApplicationEmbeddedShemes();
    // The current scheme supplies the kind to filter by, so without one no choice is offered and
    // the caller gets nullptr, as for a cancelled choice.
    if (!library || !device || !device->CurrentSheme()) return nullptr;
    // The gauge's own copy carries the kind of its class; the library offers only that kind.
    return dynamic_cast<TEDeviceZORVSheme*>(library->ChooseSheme(device->CurrentSheme()->OwnKind()));
}

bool AskClock(QWidget* parent, QDateTime& value, bool& useSystem)
{
    if (Hooks().askClock) return Hooks().askClock(parent, value, useSystem);
    return GetSyncDateTime(parent, value, useSystem);
}

bool PickObject(QWidget* parent, TLocationObjectData& chosen)
{
    if (Hooks().pickObject) return Hooks().pickObject(parent, chosen);
    // The leading :: names the global function, which takes its arguments in the opposite order to
    // the one in this namespace.
    return ::PickObject(chosen, parent);
}

bool PickOwner(QWidget* parent, TLocationOwnerData& chosen)
{
    if (Hooks().pickOwner) return Hooks().pickOwner(parent, chosen);
    return ::PickOwner(chosen, parent);
}

QString ChooseFirmwareFile(QWidget* parent)
{
    if (Hooks().chooseFirmwareFile) return Hooks().chooseFirmwareFile(parent);
    QString folder;
    if (TSystemConfig* config = GetSystemConfig())
        folder = config->ResolveValue(QStringLiteral("Configuration.Directories.Update"));
    QFileDialog dialog(parent, Tr("Выбор файла обновления"), folder);
    dialog.setNameFilters({QStringLiteral("*.fwu"), QStringLiteral("*.*")});
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void RunToWork(QWidget* parent, TEDevice* device)
{
    if (Hooks().runToWork) Hooks().runToWork(parent, device);
}

int UpdateFirmware(QWidget* parent, TEDevice* device, const QString& file)
{
    if (Hooks().updateFirmware) return Hooks().updateFirmware(parent, device, file);
    // This path installs no abort question; firmwareui::RunFirmwareUpdate, which
    // InstallGaugeDialogs puts into an empty hook, does.
    return device ? device->UpdateFirmware(file) : -1;
}

bool AskYesNo(QWidget* parent, const QString& question)
{
    if (Hooks().askYesNo) return Hooks().askYesNo(parent, question);
    // Nobody could answer a modal box on the off-screen platform: the safe answer is Yes (stop).
    return question::Ask(parent, Tr("Подтверждение"), question);
}

void RunModal(QDialog& dialog)
{
    if (Hooks().runModal) Hooks().runModal(dialog);
    else dialog.exec();
}

void AfterDownload()
{
    if (Hooks().afterDownload) Hooks().afterDownload();
}

int ReadShemeWhenMissing(TEDevice* device)
{
    QPointer<TEDeviceZORV> gauge = qobject_cast<TEDeviceZORV*>(device);
    if (!gauge || gauge->CurrentSheme()) return 0;
    gauge->StopPolling();
    // The gauge may be gone once polling stops, hence the new test and the -1. Polling resumes
    // below whatever code the command returned.
    const int rc = gauge ? gauge->ExecuteCommand(401) : -1;
    if (gauge) gauge->ResumePolling();
    return rc;
}

bool ServiceLevel()
{
    const auto system = GetApplicationSystem();
    return system && (system->IsSwitch(QStringLiteral("su_mode")) || system->IsSwitch(QStringLiteral("calibrate_mode")));
}

QString Grouped(std::int64_t value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Inserting from the right keeps the positions still to come valid: 1234567 becomes 1234`567
    // at 4, then 1`234`567 at 1. The sign is held back because "-123" would otherwise turn into
    // "-`123".
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('`'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

}  // namespace gaugedialog
