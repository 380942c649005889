#include "unitRunToWork_Main.h"

#include "unitRunToWork.h"

#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitMain.h"
#include "unitRES_controls.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>

namespace {

// The connected gauges of the family.
std::vector<QPointer<TEDeviceZORV>> Gauges()
{
    std::vector<QPointer<TEDeviceZORV>> out;
    if (auto manager = PeekConnectDevices())
        for (int i = 0; i < manager->DeviceCount(); ++i)
            if (auto* g = qobject_cast<TEDeviceZORV*>(manager->DeviceItem(i))) out.emplace_back(g);
    return out;
}

QString CaptionOf(TEDeviceZORV* g) { return g->Identity().name.ShortName + QStringLiteral(" №") + g->factory.SerialText(); }

void RunFor(TfrmMain& window)
{
    const std::vector<QPointer<TEDeviceZORV>> gauges = Gauges();
    if (gauges.empty()) {
        uibox::Show(uibox::Kind::Information, ResText("Нет подключенных приборов"), &window);
        return;
    }
    QPointer<TEDeviceZORV> chosen = gauges.front();
    if (gauges.size() > 1) {
        QStringList captions;
        for (const auto& g : gauges) captions << (g ? CaptionOf(g) : QString());
        bool ok = false;
        const QString picked = QInputDialog::getItem(&window, ResText("Запуск прибора в работу"), ResText("Прибор"), captions, 0,
                                                     false, &ok);
        if (!ok) return;
        chosen = gauges[std::size_t(std::max<qsizetype>(0, captions.indexOf(picked)))];
    }
    if (chosen) ShowRunToWork(&window, chosen);
}

}  // namespace

void InstallRunToWorkMainWindow()
{
    TfrmMain::AddPlugin([](TfrmMain& window) {
        auto* menu = window.findChild<QMenu*>(QStringLiteral("mnuDevice"));
        if (!menu || menu->findChild<QAction*>(QStringLiteral("actEnterWorkModeS"))) return;
        auto* action = new QAction(ResText("Запустить рабочий режим с параметрами"), menu);
        action->setObjectName(QStringLiteral("actEnterWorkModeS"));
        menu->addAction(action);
        QPointer<TfrmMain> guard(&window);
        QObject::connect(action, &QAction::triggered, &window, [guard] {
            if (guard) RunFor(*guard);
        });
    });
}
