// TEDeviceZORV: registers, command arguments, the operator callbacks, and the step dispatch. The
// poll cycle, the operations and the download are in their own files.
#include "unitEDevice_MFD_ZORV.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitGauge_Strings.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
// One installed answer per callback type (the types are distinct).
template <class F>
F& Installed()
{
    static F f;
    return f;
}
TEDeviceZORV::AskMoment& askMoment() { return Installed<TEDeviceZORV::AskMoment>(); }
TEDeviceZORV::ShowMessage& showMessage() { return Installed<TEDeviceZORV::ShowMessage>(); }
TEDeviceZORV::OpenDownload& openDownload() { return Installed<TEDeviceZORV::OpenDownload>(); }
int& pacePercent()
{
    static int p = 100;
    return p;
}
int& busyWaitMs()
{
    static int ms = TEDeviceZORV::kBusyWaitMs;
    return ms;
}
}  // namespace

// Shared with the other files of the driver.
namespace zorvdetail {
bool Ask(const QString& prompt, const QString& title, TWallTime& moment)
{
    return askMoment() ? askMoment()(prompt, title, moment) : false;
}
void Show(const QString& text)
{
    if (showMessage()) showMessage()(text);
}
}  // namespace zorvdetail

void TEDeviceZORV::SetAskMoment(AskMoment ask) { askMoment() = std::move(ask); }
void TEDeviceZORV::SetShowMessage(ShowMessage show) { showMessage() = std::move(show); }
void TEDeviceZORV::SetOpenDownload(OpenDownload open) { openDownload() = std::move(open); }
void TEDeviceZORV::SetPacePercent(int percent) { pacePercent() = std::max(0, percent); }
void TEDeviceZORV::SetBusyWaitMs(int ms) { busyWaitMs() = ms > 0 ? ms : kBusyWaitMs; }

TEDeviceZORV::TEDeviceZORV(QObject* parent) : TEDeviceMFD(parent)
{
    // The base declared its registers before this class existed; declare them again with ours.
    DeclareRegisters();
    if (!measureList) measureList = std::make_unique<TMeasureListMFD>();
    SetReplyHandler([this] { return HandleOwnStep(Step()); });
}

TEDeviceZORV::~TEDeviceZORV() = default;

std::unique_ptr<TProtocolModBus> TEDeviceZORV::NewProtocol()
{
    auto p = TEDeviceMFD::NewProtocol();
    for (int r = 4096; r <= 4106; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    const std::pair<int, int> sizes[] = {
        {8192, 2}, {8194, 1}, {8195, 2}, {8197, 2}, {8199, 1}, {8200, 2}, {8202, 2}, {8204, 2}, {8206, 1},
        {1281, 2}, {1283, 2}, {1796, 8}, {2048, 2}, {2050, 2},
        {2304, 2}, {2306, 2}, {2308, 2}, {2310, 2}, {2312, 2}, {770, 1}, {513, 1}, {514, 1}, {515, 1},
    };
    for (const auto& [reg, size] : sizes) p->SetRegisterSize(std::uint32_t(reg), std::uint16_t(size));
    return p;
}

void TEDeviceZORV::Pace(int ms)
{
    const int scaled = int(std::int64_t(ms) * pacePercent() / 100);
    if (scaled <= 0) return;
    // The gauge's pause before the next request. The link's worker waits until this report has been
    // handled, so the pause lies between the same two requests as before; the window thread spends
    // it in an event loop woken by a timer, so the windows paint and the progress window's abort
    // button can be pressed meanwhile.
    QEventLoop pause;
    QTimer::singleShot(scaled, Qt::PreciseTimer, &pause, &QEventLoop::quit);
    pause.exec();
}

void TEDeviceZORV::OnReplyTimeout()
{
    const int step = Step();
    const bool slow = (step >= 4000 && step <= 4007) || (step >= 4010 && step <= 4015) ||
                      (step >= 4030 && step <= 4036) || (step >= 4050 && step <= 4055) ||
                      (step >= 5000 && step <= 5017);
    // A measurement read honours its abort while the gauge does not answer as well (behind a
    // repeater a missed answer takes seconds, and a gone gauge answers nothing).
    if (step >= 3701 && step <= 3706 && m_downloadRunning && CheckAbort()) return;
    if (step > 3601 && step <= 3610 && m_downloadRunning && DirectoryStopped()) return;
    if (slow) Pace(500);
    TEDeviceMFD::OnReplyTimeout();
    // A lost positioning answer: the gauge may or may not have moved; ask for the wanted entry
    // again (the first one, or the next one), and a reply past it restarts the walk.
    if (step == 3607) m_positionCommand = m_dirIndex <= 0 ? 10005 : 10006;
}

void TEDeviceZORV::MeasureDownload()
{
    if (openDownload()) openDownload()(this);
}

int TEDeviceZORV::ExecuteCommand(int code)
{
    switch (code) {
    case 501: case 502: {
        // A read while this gauge runs another script (another read among them) is refused and
        // leaves the running one as it is: its progress, its image and its entry.
        if (m_downloadRunning || ScriptRunning()) return -1;
        BusyScope busy(this);
        m_endedOnPurpose = false;
        // The entry this read fills (the index may be set again while it runs; the list is not
        // read again meanwhile, a 501 is refused).
        TMeasureMFD* target = code == 502 && measureList ? measureList->Item(MeasureIndex()) : nullptr;
        m_downloadRunning = true;
        const int result = RunScript(code == 501 ? 3601 : 3701);
        m_downloadRunning = false;
        ProgressClose();
        // A cut-off image is never left looking like a measurement.
        if (code == 502 && result != 0 && target) target->ClearRawImage();
        m_reading = nullptr;
        return result;
    }
    default: return TEDeviceMFD::ExecuteCommand(code);
    }
}

int TEDeviceZORV::SetCommandObject(int code, QObject* object)
{
    switch (code) {
    case 402: return -1;  // a scheme is no QObject: the scheme form attaches it
    case 404:
        if (auto* set = qobject_cast<TLocationOwnerSet*>(object)) {
            m_ownerSet = set;
            return 0;
        }
        return -1;
    case 406:
        if (auto* set = qobject_cast<TLocationObjectSet*>(object)) {
            m_objectSet = set;
            return 0;
        }
        return -1;
    default: return TEDeviceMFD::SetCommandObject(code, object);
    }
}

int TEDeviceZORV::SetCommandObject(int code, TEmbeddedSheme* sheme)
{
    if (code != 402) return -1;
    auto* own = dynamic_cast<TEDeviceZORVSheme*>(sheme);
    if (!own) return -1;
    m_writeSheme = own;
    return 0;
}

int TEDeviceZORV::SetCommandObject(int code, std::nullptr_t)
{
    if (code == 402) return SetCommandSheme(nullptr);
    return SetCommandObject(code, static_cast<QObject*>(nullptr));
}

int TEDeviceZORV::SetCommandSheme(TEDeviceZORVSheme* sheme)
{
    m_writeSheme = sheme;
    return 0;
}

void TEDeviceZORV::EnsureSheme()
{
    if (m_sheme) return;
    const TEGUID kind = Identity().group.guid;
    if (auto library = GetApplicationEmbeddedShemes()) {
        std::unique_ptr<TEmbeddedSheme> made = library->NewSheme(kind);
        if (auto* zorv = dynamic_cast<TEDeviceZORVSheme*>(made.get())) {
            made.release();
            m_sheme.reset(zorv);
            return;
        }
    }
    // The kind is not registered: the family's own scheme class of the model's kind.
    if (kind == zorvkind::kDownhole)
        m_sheme = std::make_unique<TEDeviceZORV_G_Sheme>();
    else
        m_sheme = std::make_unique<TEDeviceZORV_U_Sheme>();
}

bool TEDeviceZORV::PrepareStep(int step)
{
    if (TEDeviceMFD::PrepareStep(step)) return true;
    if (step >= 2000 && step <= 2011) return PreparePoll(step);
    if (step >= 3601 && step <= 3706) return PrepareDownload(step);
    if (step >= 4000 && step <= 4062) return PrepareOperation(step);
    return false;
}

bool TEDeviceZORV::HandleOwnStep(int step)
{
    if (Freeing()) return true;
    if (step >= 2000 && step <= 2011) return HandlePoll(step);
    if (step >= 3601 && step <= 3706) return HandleDownload(step);
    if (step >= 4000 && step <= 4062) return HandleOperation(step);
    return false;
}

void TEDeviceZORV::EndOperation(int result)
{
    m_endedOnPurpose = true;
    FinishScript(0, result);
}

void TEDeviceZORV::FinishOperation(int result)
{
    AfterScript();
    EndOperation(result);
}

bool TEDeviceZORV::Accepted()
{
    if (!ReplyError()) return true;
    m_refused = true;
    FinishScript(-1, -1);
    return false;
}

bool TEDeviceZORV::AcceptedOrRepeat()
{
    if (ReplyError()) {
        RepeatStep();
        return false;
    }
    m_repeats = 0;
    return true;
}

bool TEDeviceZORV::StatusAccepted()
{
    if (!Accepted()) return false;
    ReadStatus();
    return true;
}

void TEDeviceZORV::Advance(int to, int text, int pauseMs)
{
    if (text) StepText(text);
    ProgressStep();
    SetStep(to);
    Pace(pauseMs);
}

void TEDeviceZORV::StepText(int text, const QString& tail)
{
    ProgressText(GaugeText(text) + tail);
}

bool TEDeviceZORV::BusyWait(bool busy)
{
    if (!busy) {
        m_busyTimerOn = false;
        return false;
    }
    if (!m_busyTimerOn) {
        m_busyTimer.start();
        m_busyTimerOn = true;
    } else if (m_busyTimer.elapsed() > busyWaitMs()) {
        // Neither the operation's own verdict nor a lost link: the gauge never became ready.
        m_busyTimerOn = false;
        m_busyTimedOut = true;
        FinishScript(0, -1);
        return true;
    }
    return true;
}

void TEDeviceZORV::Put(TSensor* sensor, const char* name, const QVariant& value)
{
    if (!sensor) return;
    if (TSensorValue* v = sensor->Value(QString::fromLatin1(name))) {
        v->SetValue(value);
        v->Valid = true;
    }
}

std::vector<TDictItem> TEDeviceZORV::OwnerItems() const
{
    return m_ownerRead ? zorvlocation::OwnerItems({m_ownerIds.begin(), m_ownerIds.end()}) : std::vector<TDictItem>{};
}

std::vector<TDictItem> TEDeviceZORV::ObjectItems() const
{
    return m_objectRead ? zorvlocation::ObjectItems({m_objectIds.begin(), m_objectIds.end()}) : std::vector<TDictItem>{};
}
