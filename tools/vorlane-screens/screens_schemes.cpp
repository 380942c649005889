// The scheme windows: each page of the task editor, the check dialog with a warning, the library
// window with schemes of both kinds. The schemes live in a scratch library of the tour's own.
#include "unitScreens.h"

#include "unitEDevice_MFD_ZORV_Sheme_Check.h"
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_DiagramView.h"
#include "unitSchemes_EditParams.h"
#include "unitSchemes_Library.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

// The base for all sample tasks. The lists below are filled by position, so a change in the order
// of the record's fields would silently change what they mean.
TEDeviceZORVQueryRecord sampleTask()
{
    TEDeviceZORVQueryRecord r;
    r.Params = {248, 16 | 32 | 64, 30, 2};
    r.Begin = {1 | 4, 0, 0, 4, 0, 1, 5, 1};
    r.End = {2 | 0x10, 120, 2, 0xC0, 1, 90, 1, 1, 1, 0x42};
    return r;
}

// A downhole scheme of two tasks, the second jumping to a task that is not there (a warning).
std::shared_ptr<TEDeviceZORV_G_Sheme> sampleSheme()
{
    // NewQuery adds a task to the scheme and returns it; the record is then copied in by value.
    // The scheme keeps the task, so the pointer is not deleted here.
    auto sheme = std::make_shared<TEDeviceZORV_G_Sheme>();
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = sampleTask();
    // Keeps the channels and period of the first task; the start and the end are replaced as a
    // whole.
    TEDeviceZORVQueryRecord second = sampleTask();
    second.Begin = {8, 2, 4, 0, 0, 1, 0, 1};
    second.End = {4, 3, 5, 0x47, 0, 0, 1, 0, 1, 0};
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = second;
    return sheme;
}

QWidget* editorPage(TScreenContext& ctx, int page)
{
    auto sheme = sampleSheme();
    // The editor works on the task inside the scheme. Task(0) can be dereferenced because
    // sampleSheme() always makes two tasks.
    auto* w = new TfrmEDevice_MFD_ZORV_Sheme_Edit(*sheme->Task(0));
    w->SetPage(page);
    // The lambda does nothing when called: its captured copy of the shared pointer is what holds
    // the scheme, for as long as ctx.cleanup is kept.
    ctx.cleanup = [sheme] {};  // the scheme outlives the window
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenShemeEdit0, "schemes_edit_0_welcome", "Task editor: welcome page") { return editorPage(ctx, 0); }
VORLANE_SCREEN(screenShemeEdit1, "schemes_edit_1_start", "Task editor: start condition") { return editorPage(ctx, 1); }
VORLANE_SCREEN(screenShemeEdit2, "schemes_edit_2_channels", "Task editor: channels and period") { return editorPage(ctx, 2); }
VORLANE_SCREEN(screenShemeEdit3, "schemes_edit_3_stop", "Task editor: stop condition") { return editorPage(ctx, 3); }
VORLANE_SCREEN(screenShemeEdit4, "schemes_edit_4_break", "Task editor: break condition") { return editorPage(ctx, 4); }
VORLANE_SCREEN(screenShemeEdit5, "schemes_edit_5_finish", "Task editor: finish page") { return editorPage(ctx, 5); }

VORLANE_SCREEN(screenShemeCheck, "schemes_check_warning", "Scheme check dialog with a warning")
{
    auto sheme = sampleSheme();
    auto* w = new TfrmEDevice_MFD_ZORV_Sheme_Check(*sheme);
    // The jump of the second sample task to a missing task is what gives the dialog its warning.
    w->RunCheck();
    ctx.cleanup = [sheme] {};
    ctx.Settle(100);
    return w;
}

// A scratch library: wellhead and downhole schemes, the downhole one of three tasks with jumps
// between them (and one to a task that is not there), plus a file that is no scheme at all.
std::shared_ptr<TApplicationEmbeddedShemes> sampleLibrary(std::shared_ptr<QTemporaryDir>& dir, TEDeviceZORVSheme** focus)
{
    // Handed back to the caller, who has to keep it as long as the library is in use: the folder
    // is removed from disk when the last shared pointer goes.
    dir = std::make_shared<QTemporaryDir>();
    auto library = std::make_shared<TApplicationEmbeddedShemes>();
    // Folder, extension and kinds are set up before the first scheme is created.
    library->SetFolder(dir->path());
    library->SetExtension(QStringLiteral("escf"));
    RegisterShemeKinds_ZORV(*library);
    // The cast gives null when no scheme was made or it is of another class; its task and the
    // saving are then skipped.
    if (auto* u = dynamic_cast<TEDeviceZORVSheme*>(library->CreateSheme(zorvkind::kWellhead, QString::fromUtf8("Устье: раз в минуту"), QString()))) {
        AppendContinuousTask_ZORV(*u, 1, timeunit::kMinute);
        u->Save();
    }
    library->CreateSheme(zorvkind::kWellhead, QString::fromUtf8("Устье: по 5 секунд"), QString());
    auto* g = dynamic_cast<TEDeviceZORVSheme*>(library->CreateSheme(zorvkind::kDownhole, QString::fromUtf8("Забой: спуск, замер, подъём"), QString()));
    if (g) {
        // Brings in the two sample tasks. The first is replaced below and a third is added, which
        // makes the three that are saved.
        g->CopyFrom(*sampleSheme());
        TEDeviceZORVQueryRecord first = sampleTask();
        // Only these two fields of the first task are set anew; the rest stays as sampleTask()
        // gives it.
        first.End.QueryE = 0xC0;
        first.End.QueryB = 0x43;
        static_cast<TEDeviceZORVQuery*>(g->Queries().Item(0))->Record = first;
        TEDeviceZORVQueryRecord third = sampleTask();
        third.Begin = {1, 0, 0, 0, 0, 1, 0, 1};
        third.End = {1, 0, 2, 0, 0, 0, 1, 0, 1, 0};
        static_cast<TEDeviceZORVQuery*>(g->NewQuery())->Record = third;
        // Saved after the last change, so that the file holds all three tasks.
        g->Save();
    }
    library->CreateSheme(zorvkind::kDownhole, QString::fromUtf8("Забой: по 15 минут"), QString());
    // Carries the library's extension, so it is taken for a scheme file, while its text cannot be
    // read as one. It has to exist before the window is opened.
    QFile junk(QDir(dir->path()).filePath(QStringLiteral("copy of old.escf")));
    if (junk.open(QIODevice::WriteOnly)) junk.write("this is not a scheme\r\n");
    *focus = g;
    return library;
}

}  // namespace

VORLANE_SCREEN(screenShemeLibrary, "schemes_library", "Scheme library window: both kinds, the diagram, a warning, an unreadable file")
{
    std::shared_ptr<QTemporaryDir> dir;
    TEDeviceZORVSheme* focus = nullptr;
    auto library = sampleLibrary(dir, &focus);
    auto* w = new TfrmEmbeddedShemeSetup(*library, false);
    w->resize(1180, 720);
    w->show();
    ctx.Settle(50);
    // Done after the window is shown and has handled its first events. The scheme belongs to the
    // library, so the pointer is good only while the library lives.
    w->SelectSheme(focus, 1);
    // Takes the scheme away from the diagram while the window still exists. The captures also keep
    // the library and its folder alive until then; without them both would go at the return.
    ctx.cleanup = [library, dir, w] { w->diagram->SetSheme(nullptr); };
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenShemeLibraryChoose, "schemes_library_choose", "Scheme library window opened to choose a downhole scheme")
{
    std::shared_ptr<QTemporaryDir> dir;
    TEDeviceZORVSheme* focus = nullptr;
    auto library = sampleLibrary(dir, &focus);
    auto* w = new TfrmEmbeddedShemeSetup(*library, true);
    w->resize(1000, 600);
    // The kind to choose is set before the window is shown, so it already appears in that state.
    w->SetChooseKind(zorvkind::kDownhole);
    w->show();
    ctx.Settle(50);
    w->SelectSheme(focus);
    ctx.cleanup = [library, dir, w] { w->diagram->SetSheme(nullptr); };
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenShemeParamsAdd, "schemes_params_add", "Scheme parameters dialog: a new scheme")
{
    auto library = std::make_shared<TApplicationEmbeddedShemes>();
    RegisterShemeKinds_ZORV(*library);
    // There is no scheme to edit in the Add mode, hence the null pointer. The library has no
    // folder here, as the dialog is only filled in and not confirmed.
    auto* w = new TfrmEmbeddedShemeEditParams(*library, TfrmEmbeddedShemeEditParams::Mode::Add, nullptr);
    w->SetKind(zorvkind::kDownhole);
    w->name->setText(QString::fromUtf8("Забой: по 30 секунд"));
    w->description->setPlainText(QString::fromUtf8("Скважина 1204, спуск на 2 суток"));
    // Keeps the library alive after the return, as the dialog was built on it.
    ctx.cleanup = [library] {};
    ctx.Settle(100);
    return w;
}
