// The firmware update from the operator's side, off screen on the virtual bench through the real
// link: the file choice and the confirmation gate the update (nothing goes to the loader without
// both), the progress panel shows the file's bytes and its abort button asks "Прервать
// обновление?", and the outcome is reported in words.
#include "unitFirmware_Update.h"

#include "unitProcess.h"
#include "unitSim_Firmware.h"
#include "unitTest_DeviceBench.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace benchtest;

namespace {

void ClickAt(QWidget& w, QPoint local)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

int LoaderFrames(const vsim::Trace& trace)
{
    int n = 0;
    for (const vsim::TraceEntry& e : trace.entries())
        if (e.kind == vsim::TraceEntry::Kind::Request && e.bytes.size() > 2 && std::uint8_t(e.bytes[1]) == 60) ++n;
    return n;
}

const std::array<std::uint16_t, 4> kNewVersion{2, 0, 0, 9};

class FirmwareWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel = std::make_shared<TProcess>();
        services::InstallProcess(panel);
        firmware::SetChunkRestMs(10);
        bench = std::make_unique<Bench>();
        bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
        file = dir.filePath(QStringLiteral("zw1.fwu"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vsim::makeFirmwareFile(Models()[0].typeCode, kNewVersion, 0, 4000));
        firmwareui::Hooks().chooseFile = [this](QWidget*) { return chosen; };
        firmwareui::Hooks().askYesNo = [this](QWidget*, const QString& q) {
            questions << q;
            return q.startsWith(QStringLiteral("Прервать")) ? abandon : confirm;
        };
        firmwareui::Hooks().report = [this](QWidget*, bool ok, const QString& text) {
            reports << (ok ? QStringLiteral("ok: ") : QStringLiteral("error: ")) + text;
        };
    }
    void TearDown() override
    {
        firmwareui::Hooks() = {};
        bench.reset();
        firmware::SetChunkRestMs(-1);
        services::ReleaseProcess();
        panel.reset();
    }

    std::shared_ptr<TProcess> panel;
    std::unique_ptr<Bench> bench;
    QTemporaryDir dir;
    QString file, chosen;
    bool confirm = true, abandon = false;
    QStringList questions, reports;
};

}  // namespace

// Without a file or without the operator's yes nothing reaches the loader; a gauge that is not
// connected is reported at once.
TEST_F(FirmwareWindow, NothingIsSentWithoutAFileAndAConfirmation)
{
    struct Case {
        const char* name;
        bool connect;
        bool pick;
        bool yes;
        int questions;
        int reports;
    };
    const Case cases[] = {
        {"not connected", false, true, true, 0, 1},
        {"no file chosen", true, false, true, 0, 0},
        {"declined", true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        reports.clear();
        auto device = MakeDevice(bench->paths[0], ckUSB);
        if (c.connect) {
            ASSERT_EQ(device->Connect(), 0);
        }
        chosen = c.pick ? file : QString();
        confirm = c.yes;
        bench->bus->trace().clear();
        EXPECT_FALSE(firmwareui::ShowFirmwareUpdate(nullptr, device.get()));
        EXPECT_EQ(LoaderFrames(bench->bus->trace()), 0);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(reports.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(reports.value(0), QStringLiteral("error: ") + firmware::ResultText(firmware::kFailed));
        }
        EXPECT_NE(bench->gauges[0]->state().software, kNewVersion);
    }
}

// Chosen and confirmed: the panel runs over the file's bytes with its abort button, the gauge gets
// the new program and the operator reads that it restarts.
TEST_F(FirmwareWindow, ConfirmedUpdateShowsProgressAndReportsTheOutcome)
{
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    chosen = file;
    TProcessParams seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (panel->isVisible() && panel->GetParams().position > seen.position) seen = panel->GetParams();
    });
    watch.start(1);
    EXPECT_TRUE(firmwareui::ShowFirmwareUpdate(nullptr, device.get()));
    EXPECT_EQ(questions, QStringList{firmwareui::ConfirmText(file)});
    EXPECT_TRUE(questions.value(0).contains(QStringLiteral("zw1.fwu")));
    EXPECT_EQ(reports, QStringList{QStringLiteral("ok: ") + firmware::ResultText(firmware::kOk)});
    EXPECT_EQ(bench->gauges[0]->state().software, kNewVersion);
    EXPECT_EQ(seen.maximum, 4064);
    EXPECT_TRUE(seen.abortButton);
    EXPECT_EQ(seen.caption, QStringLiteral("Обновление..."));
    EXPECT_FALSE(panel->isVisible());
}

// The panel's abort button asks; "No" goes on to the end, "Yes" ends the update as abandoned, leaves
// the old program and says the gauge may be in its loader; a second update then completes.
TEST_F(FirmwareWindow, AbortButtonAsksAndAbandons)
{
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    chosen = file;
    bool clicked = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clicked || !panel->isVisible() || panel->GetParams().position <= 0) return;
        clicked = true;
        ClickAt(*panel, panel->Layout().abort.center());
    });
    clicker.start(1);

    abandon = true;
    EXPECT_FALSE(firmwareui::ShowFirmwareUpdate(nullptr, device.get()));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(questions.value(1), QStringLiteral("Прервать обновление?"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("error: ") + firmware::ResultText(firmware::kAbandoned)});
    EXPECT_NE(bench->gauges[0]->state().software, kNewVersion);
    EXPECT_FALSE(panel->isVisible());

    // Declining the question: the update goes on from where it was.
    clicked = false;
    abandon = false;
    questions.clear();
    reports.clear();
    EXPECT_TRUE(firmwareui::ShowFirmwareUpdate(nullptr, device.get()));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(bench->gauges[0]->state().software, kNewVersion);
}
