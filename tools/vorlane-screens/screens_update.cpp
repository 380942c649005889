// The update window's screens: the package list of a test update server (run in this process on a
// loopback port, serving the server's sample folder), and the box of a stored package.
#include "unitScreens.h"

#include "unitApplicationUpdate.h"
#include "unitUI_Boxes.h"
#include "unitUpdateServer.h"

#include "unitCore_SystemLocale.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// One sample server for the tour, made on first use and kept to the end of the process.
struct TSampleServer {
    QTemporaryDir dir;
    std::unique_ptr<updsrv::TUpdateServer> server;
    quint16 port = 0;
    QString error;
};

TSampleServer& TheSample()
{
    static TSampleServer sample;
    return sample;
}

// The server's sockets go while the application object still exists, not among the statics.
void DropSampleServer() { TheSample().server.reset(); }

TSampleServer& SampleServer()
{
    TSampleServer& sample = TheSample();
    if (sample.server || !sample.error.isEmpty()) return sample;
    qAddPostRoutine(DropSampleServer);
    const QString folder = sample.dir.filePath("served");
    std::vector<updsrv::TServedPackage> packages;
    if (!sample.dir.isValid()) sample.error = "no temporary folder";
    else if (!updsrv::WriteSampleFolder(folder, &sample.error)) {
    } else if (!updsrv::LoadPackages(folder, &packages, &sample.error)) {
    } else {
        sample.server = std::make_unique<updsrv::TUpdateServer>(std::move(packages), updsrv::TServerMode{}, QString());
        sample.port = sample.server->Listen(0);
        if (sample.port == 0) sample.error = "the sample update server cannot listen on 127.0.0.1";
    }
    return sample;
}

// The window on the sample server with its list read.
TfrmApplicationUpdate* ListedWindow(TScreenContext& ctx)
{
    TSampleServer& sample = SampleServer();
    if (!sample.error.isEmpty()) {
        ctx.failure = sample.error;
        return nullptr;
    }
    auto* window = new TfrmApplicationUpdate(nullptr);
    TUpdateRunOptions options = window->RunOptions();
    options.host = "127.0.0.1";
    options.port = sample.port;
    options.personal = false;
    options.updateDirectory = sample.dir.filePath("Update");
    options.connectPauseMs = 0;
    window->SetRunOptions(options);
    window->show();
    window->StartList();
    if (!ctx.WaitFor([window] { return !window->IsRunning(); }, 10000) || window->Packages().Count() == 0) {
        ctx.failure = "the update window listed no package: " + window->StatusText();
        delete window;
        return nullptr;
    }
    return window;
}

}  // namespace

VORLANE_SCREEN(screenUpdateWindowList, "update_window_list",
               "The update window with the packages a test update server offers")
{
    TfrmApplicationUpdate* window = ListedWindow(ctx);
    if (window) ctx.Settle(200);
    return window;
}

VORLANE_SCREEN(screenUpdateSavedBox, "update_saved_box", "The box after an update package was stored")
{
    std::unique_ptr<TfrmApplicationUpdate> window(ListedWindow(ctx));
    if (!window) return nullptr;
    QString text;
    uibox::SetHook([&text](uibox::Kind kind, const QString& t) {
        if (kind == uibox::Kind::Information) text = t;
    });
    window->Grid()->setCurrentItem(window->Grid()->topLevelItem(0));
    window->StartFetch();
    ctx.WaitFor([&] { return !window->IsRunning(); }, 10000);
    uibox::SetHook({});
    if (text.isEmpty()) {
        ctx.failure = "no package was stored: " + window->StatusText();
        return nullptr;
    }
    // The same box uibox shows, built without its modal loop so the tour can grab it.
    QString caption = GetSystemLocale()->GetString(102);
    if (caption.isEmpty()) caption = QString::fromUtf8("Информация");
    auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        const QString okText = GetSystemLocale()->GetString(152);
        if (!okText.isEmpty()) ok->setText(okText);
    }
    return box;
}
