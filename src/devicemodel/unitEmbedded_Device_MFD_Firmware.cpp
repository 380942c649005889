// The firmware update script of the multifunctional device (steps 5000-5017): the loader is opened,
// asked for its chunk size, told to begin and given the size, then the file goes in chunks, each at
// its position; the loader checks the image, the check is confirmed and the new program activated.
// Before each command the loader's status is asked until it is ready. Every command that goes
// unconfirmed is sent again a bounded number of times: the program is only activated when every
// byte was confirmed and the check passed.
#include "unitEmbedded_Device_MFD.h"

#include "unitCore_Process.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace firmware {
namespace {
constexpr std::uint32_t kFAIL = 0x4641494C;

AskAbort& askAbort()
{
    static AskAbort ask;
    return ask;
}

int& chunkRest()
{
    static int ms = kChunkRestMs;
    return ms;
}
}  // namespace

int CheckFile(const QByteArray& file)
{
    if (!file.startsWith("FIRM")) return kNotFirmware;
    if (file.size() > kMaxFileBytes) return kTooLarge;
    return kOk;
}

std::vector<std::uint16_t> ChunkWords(const QByteArray& file, std::uint32_t position, std::uint32_t chunkWords,
                                      std::uint32_t* bytes)
{
    const std::uint32_t size = std::uint32_t(std::min<qsizetype>(file.size(), kMaxFileBytes));
    const std::uint32_t left = position < size ? size - position : 0;
    const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(left, std::uint64_t(chunkWords) * 2));
    if (bytes) *bytes = count;
    std::vector<std::uint16_t> words((count + 1) / 2);
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData()) + (count ? position : 0);
    for (std::uint32_t i = 0; i < words.size(); ++i) {
        const std::uint8_t hi = data[2 * i];
        const std::uint8_t lo = 2 * i + 1 < count ? data[2 * i + 1] : 0;
        words[i] = std::uint16_t(hi << 8 | lo);
    }
    return words;
}

QString ResultText(int result)
{
    switch (result) {
    case kOk: return QStringLiteral("Программа прибора обновлена, прибор перезапускается");
    case kFailed: return QStringLiteral("Прибор не подключён или перестал отвечать");
    case kNoFile: return QStringLiteral("Файл программы не найден");
    case kUnreadable: return QStringLiteral("Файл программы не удалось прочитать");
    case kNotFirmware: return QStringLiteral("Файл не является программой прибора");
    case kTooLarge: return QStringLiteral("Файл слишком велик для программы прибора");
    case kNoBegin: return QStringLiteral("Загрузчик прибора не начал обновление");
    case kNoCheck: return QStringLiteral("Загрузчик прибора не подтвердил проверку программы");
    case kNoData: return QStringLiteral("Загрузчик прибора не подтвердил приём данных");
    case kAbandoned:
        return QStringLiteral("Обновление прервано: прибор может оставаться в загрузчике, обновление можно начать заново");
    default: return QStringLiteral("Ошибка обновления (%1)").arg(result);
    }
}

void SetAskAbort(AskAbort ask) { askAbort() = std::move(ask); }

bool AskAbortUpdate()
{
    const AskAbort& ask = askAbort();
    return ask ? ask(QStringLiteral("Прервать обновление?")) : true;
}

void SetChunkRestMs(int ms) { chunkRest() = ms < 0 ? kChunkRestMs : ms; }
int ChunkRestMs() { return chunkRest(); }

}  // namespace firmware

namespace {
bool IsFirmwareStatusStep(int step)
{
    switch (step) {
    case 5001: case 5004: case 5006: case 5008: case 5010: case 5012: case 5014: return true;
    default: return false;
    }
}

// The largest data chunk, in words, whose function-60 frame and reply fit the link's buffers.
bool ChunkFits(std::uint32_t words)
{
    if (words == 0 || words > 0xFFFF) return false;
    TModBusRequest probe;
    probe.function = 60;
    probe.quantity = std::uint16_t(words);
    probe.count = 2;
    std::uint32_t transmit = 0, expected = 0;
    TProtocolModBus::FrameLengths(probe, &transmit, &expected);
    return transmit <= 0xFFFF && transmit <= TBuffers::kSize && expected <= TBuffers::kSize;
}
}  // namespace

int TEDeviceMFD::UpdateFirmware(const QString& fileName)
{
    using namespace firmware;
    // A second update (or any script) running now is left alone.
    if (ScriptRunning() || m_inReport || Freeing()) return kFailed;
    BusyScope busy(this);
    m_firmware = TFirmwareUpdate();
    m_firmware.fileName = fileName;

    int result = kOk;
    if (!Link() || !status.Any(kConnected)) {
        result = kFailed;
    } else if (const QFileInfo info(fileName); !info.exists() || !info.isFile()) {
        result = kNoFile;
    } else if (info.size() > kMaxFileBytes) {
        // Refused before it is read or anything is sent.
        result = kTooLarge;
    } else {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            result = kUnreadable;
        } else {
            m_firmware.file = f.readAll();
            if (f.error() != QFileDevice::NoError || m_firmware.file.size() != info.size()) result = kUnreadable;
            else result = CheckFile(m_firmware.file);  // too large: it grew while read
        }
    }

    if (result == kOk) {
        m_firmware.size = std::uint32_t(m_firmware.file.size());
        // The caller's progress when it gave one (the command line's), else the program's panel.
        if (const std::shared_ptr<IProcess> progress = Progress()) {
            progress->TakeAbortClicked();  // a click left from before is not this update's
            progress->Reset();
            TProcessParams p = progress->GetParams();
            p.caption = QStringLiteral("Обновление...");
            p.staticIcon = 3;
            p.animatedIcon = 7;
            p.minimum = 0;
            p.maximum = int(m_firmware.size);
            p.position = 0;
            p.abortButton = true;
            m_progressText = p.caption;
            progress->ShowWith(p);
            m_progressOpen = true;
            m_progressOwner = progress;
        }
        result = RunScript(5000);
        ProgressClose();
    }

    // The link's timing goes back to the device class's record when the update changed it. While
    // the link exchanges, that is done from its next report (the worker reads the record during an
    // exchange); an update that never started left it as it was.
    if (TDevice* link = Link()) {
        if (m_firmware.timingPending && link->State() != dsProtocol) RestoreFirmwareTiming();
        link->SetPassPeriod(1);
        link->SetProtocolPeriod(1);
    }
    m_firmware.file = QByteArray();
    return result;
}

void TEDeviceMFD::RestoreFirmwareTiming()
{
    m_firmware.timingPending = false;
    if (TDevice* link = Link()) link->SetTimeOuts(GetTimeOuts());
}

void TEDeviceMFD::EndFirmware(int result)
{
    RestoreFirmwareTiming();
    FinishScript(result, result);
}

void TEDeviceMFD::PrepareFirmwareStep(int step)
{
    using namespace firmware;
    TFirmwareUpdate& fw = m_firmware;
    TDevice* link = Link();
    if (!link) return;
    if (fw.file.isEmpty() || !ScriptRunning()) {
        // A firmware step with no update behind it.
        if (ScriptRunning()) EndFirmware(kFailed);
        return;
    }
    fw.exchanged = false;
    if (fw.restUntil != 0) {
        // The loader writes the chunk just sent: no exchange until its rest is over (the engine
        // still reports the empty step, and its handling leaves the step as it is). The link
        // sleeps out the rest instead of asking again every protocol period.
        const std::uint64_t now = TickMs();
        if (now < fw.restUntil) {
            m_stepRestMs = std::uint32_t(std::min<std::uint64_t>(fw.restUntil - now, std::uint64_t(kStatusWaitMs)));
            return;
        }
        fw.restUntil = 0;
    }
    TDeviceTimeOuts& timing = link->TimeOuts();
    if (step == 5000) {
        fw.timingPending = true;
        if (dynamic_cast<TDeviceXUSB_Repeater_1Wire*>(link)) {
            timing.words[TDeviceTimeOuts::wReadTimeOut] = 500;
            fw.repeaterTiming = true;
        }
    }
    timing.words[TDeviceTimeOuts::wWriteReadPause] = step == 5009 ? 100 : 0;

    TEDeviceRequest& r = m_request;
    r.kind = TEDeviceRequest::kLoader;
    r.parameterWords = 0;
    r.replyLength = 2;
    std::uint32_t argument = 0;
    if (IsFirmwareStatusStep(step)) {
        r.loaderCommand = kCmdStatus;
        r.replyLength = 1;
        if (fw.waitStart == 0) fw.waitStart = TickMs();
    } else {
        switch (step) {
        case 5000: r.loaderCommand = kCmdOpen; r.replyLength = 0; break;
        case 5002: r.loaderCommand = kCmdChunkSize; break;
        case 5003: r.loaderCommand = kCmdBegin; argument = kFIRM; break;
        case 5005: r.loaderCommand = kCmdSize; argument = fw.size; break;
        case 5007: r.loaderCommand = kCmdPosition; argument = fw.position; break;
        case 5009: {
            // Two file bytes per word, the first one high; a last single byte fills the high half
            // (the argument says how many bytes count).
            std::uint32_t bytes = 0;
            const std::vector<std::uint16_t> words = ChunkWords(fw.file, fw.position, fw.chunkWords, &bytes);
            for (std::uint32_t i = 0; i < words.size(); ++i) m_protocol->WriteWord(4 + i, words[i]);
            r.loaderCommand = kCmdData;
            r.parameterWords = std::uint16_t(words.size());
            argument = bytes;
            ++fw.chunksSent;
            break;
        }
        case 5011: r.loaderCommand = kCmdEndData; argument = kDATA; break;
        case 5013: r.loaderCommand = kCmdCheck; argument = kCHCK; break;
        case 5015: r.loaderCommand = kCmdConfirm; argument = kCHCK; break;
        case 5016: r.loaderCommand = kCmdActivate; argument = kUPDT; break;
        default:
            r.kind = TEDeviceRequest::kNone;
            EndFirmware(kFailed);
            return;
        }
    }
    m_protocol->WriteLong(0, argument);
    fw.exchanged = true;
}

bool TEDeviceMFD::HandleFirmwareStep(int step)
{
    using namespace firmware;
    if (Freeing() || !ScriptRunning()) return true;
    TFirmwareUpdate& fw = m_firmware;
    m_missed = 0;
    if (m_progressOpen && Shown() && Shown()->TakeAbortClicked()) {
        Shown()->Hide();
        if (AskAbortUpdate()) {
            EndFirmware(kAbandoned);
            return true;
        }
        Shown()->Show();
    }
    if (!fw.exchanged) return true;  // a resting step: nothing was asked

    const bool answered = !ReplyError() && m_protocol->Reply().echoedCommand == (m_protocol->Request().command & 0xFF);
    const std::uint32_t echo = answered ? m_protocol->ReadLong(0) : 0;
    auto next = [&](int s) {
        fw.repeats = 0;
        SetStep(s);
    };
    // The same command again, at most the link's reply-retries count in a row.
    auto again = [&](int failure) {
        if (++fw.repeats >= ReplyRetries()) EndFirmware(failure);
    };

    if (IsFirmwareStatusStep(step)) {
        if (!answered) {
            again(kFailed);
            return true;
        }
        fw.loaderStatus = m_protocol->ReadWord(0);
        const bool ready = (fw.loaderStatus & kStatusReady) && !(fw.loaderStatus & kStatusBusy);
        if (!ready) {
            fw.repeats = 0;
            if (TickMs() - fw.waitStart > std::uint64_t(kStatusWaitMs)) EndFirmware(kFailed);
            return true;
        }
        fw.waitStart = 0;
        if (step == 5010) {
            if (m_progressOpen && Shown()) {
                TProcessParams p = Shown()->GetParams();
                p.position = int(std::min(fw.position, fw.size));
                p.caption = QStringLiteral("Обновление...");
                p.subtext.clear();
                m_progressText = p.caption;
                Shown()->ShowWith(p);
            }
            next(fw.position < fw.size ? 5007 : 5011);
        } else {
            next(step + 1);
        }
        return true;
    }

    switch (step) {
    case 5000: next(5001); break;
    case 5002:
        if (!answered) {
            again(kFailed);
            break;
        }
        // A chunk of 0 would never advance; one the frame cannot carry could never be sent.
        fw.chunkWords = echo / 2;
        if (!ChunkFits(fw.chunkWords)) EndFirmware(kFailed);
        else next(5003);
        break;
    case 5003:
        if (answered && echo == kFIRM) {
            fw.retries = 0;
            next(5004);
        } else if (fw.retries < ReplyRetries()) {
            // Begin again, once the loader says it is ready.
            ++fw.retries;
            next(5001);
        } else {
            EndFirmware(kNoBegin);
        }
        break;
    case 5005:
        if (answered) next(5006);
        else again(kFailed);
        break;
    case 5007:
        if (answered && echo == kDATA) next(5008);
        else again(kNoData);
        break;
    case 5009:
        if (answered && echo == kDATA) {
            fw.position += fw.chunkWords * 2;
            next(5010);
        } else {
            again(kNoData);
        }
        fw.restUntil = TickMs() + std::uint64_t(std::max(0, ChunkRestMs()));
        break;
    case 5011:
        if (answered && echo == kDATA) next(5012);
        else again(kNoData);
        break;
    case 5013:
        if (answered && echo == kCHCK) next(5014);
        else again(kNoCheck);
        break;
    case 5015:
        if (answered && echo == kCHCK) {
            fw.loaderStatus |= kStatusVerified;
            next(5016);
        } else if (fw.retries < ReplyRetries()) {
            ++fw.retries;
            next(5013);
        } else {
            EndFirmware(kNoCheck);
        }
        break;
    case 5016:
        if (answered && echo == kFAIL) {
            // The loader refused to activate: the old program runs on.
            EndFirmware(kNoCheck);
            break;
        }
        RestoreFirmwareTiming();
        if (TDevice* link = Link()) link->RequestState(dsDisconnecting);
        FinishScript(kOk, kOk);
        break;
    default: EndFirmware(kFailed); break;
    }
    return true;
}
