// Commands 501 (the measurement directory, steps 3601-3610) and 502 (one measurement's memory
// image, steps 3701-3706). Sizes the gauge announces are checked before anything is asked for or
// kept; a read-out that did not reach the close step with every byte of the entry is a failure.
#include "unitEDevice_MFD_ZORV.h"

#include "unitBuffers.h"
#include "unitCore_Operation.h"
#include "unitCore_Process.h"
#include "unitEDevice_MFD_ZORV_Requests.h"
#include "unitGauge_Strings.h"

using zorvrequest::Command61;

namespace {
constexpr std::uint32_t kEntryWordsBytes = 14;  // Magic, OnTime, Address, Size

// The largest reply data of function 61 a frame and the receive buffer can hold.
constexpr std::uint32_t MaxReplyBytes()
{
    // address, function, status word, data, CRC
    const std::uint32_t frame = std::min<std::uint32_t>(0xFFFF, TBuffers::kSize);
    return frame - 6;
}

// The progress counts in units of 2^shift bytes so that an image of 2 GiB or more still fits the
// window's int range (and its end is its maximum).
int ProgressShift(std::uint32_t size) { return size > 0x7FFFFFFFu ? 1 : 0; }

// 1234567 -> "1`234`567"
QString Grouped(std::uint32_t n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('`'));
    return digits;
}
}  // namespace

bool TEDeviceZORV::PrepareDownload(int step)
{
    TEDeviceRequest& r = m_request;
    TMeasureListMFD* list = measureList.get();
    switch (step) {
    case 3602: Command61(r, 10001, 0, 4); return true;
    case 3603: Command61(r, 10002, 0, 4); return true;
    case 3604: Command61(r, 10003, 0, 4); return true;
    case 3605: Command61(r, 10004, 0, 4); return true;
    case 3607: Command61(r, m_positionCommand, 0, 4); return true;
    case 3608: Command61(r, 10008, 0, std::uint16_t(list ? list->EntrySize : 0)); return true;
    case 3609: Command61(r, 10009, 0, 0); return true;
    case 3702:
        if (!m_reading || !list) return true;
        m_protocol->WriteLong(0, m_reading->Entry.Address);
        Command61(r, 10010, 2, std::uint16_t(list->EntrySize));
        return true;
    case 3704:
        if (!m_reading) return true;
        m_protocol->WriteLong(0, m_reading->BytesReceived);
        m_protocol->WriteLong(2, m_reading->BlockLength);
        Command61(r, 10011, 4, std::uint16_t(m_reading->BlockLength));
        return true;
    case 3705: Command61(r, 10012, 0, 0); return true;
    default: return true;  // 3601, 3606, 3701, 3703, 3706: no exchange
    }
}

bool TEDeviceZORV::CheckAbort()
{
    // The caller's context says whether the operator asked to stop and answers the question;
    // without one nothing stops a read.
    const TOperationContext* context = OperationContext();
    if (!context || !context->TakeAbort()) return false;
    ProgressClose();
    if (context->ConfirmAbort(GaugeText(gaugestring::kAskAbort))) {
        AfterScript();
        EndOperation(-100);
        return true;
    }
    // Go on: the progress window comes back where it was.
    if (m_reading) {
        ProgressOpen(GaugeText(gaugestring::kMeasureTitle), int(m_reading->Entry.Size >> m_progressShift), true);
        if (m_progressOpen) Shown()->Step(int(m_reading->BytesReceived >> m_progressShift));
    }
    return false;
}

bool TEDeviceZORV::DirectoryStopped()
{
    // The directory read has no abort button; a stop its caller asks for (a window that lost its
    // gauge) ends it without a question.
    const TOperationContext* context = OperationContext();
    if (!context || !context->stopRequested || !context->stopRequested()) return false;
    ProgressClose();
    AfterScript();
    EndOperation(-100);
    return true;
}

bool TEDeviceZORV::HandleDownload(int step)
{
    TMeasureListMFD* list = measureList.get();
    if (!list) {
        EndOperation(-1);
        return true;
    }
    if (step >= 3701 && CheckAbort()) return true;
    if (step > 3601 && step <= 3610 && DirectoryStopped()) return true;
    switch (step) {
    // ---- Directory ----
    case 3601:
        list->Clear();
        list->EntrySize = 0;
        list->BlockSize = 0;
        m_dirCount = 0;
        m_dirIndex = -1;
        BeforeScript();
        ProgressOpen(GaugeText(gaugestring::kDirectoryTitle), 0);
        SetStep(3602);
        return true;
    case 3602:
        if (!Accepted()) return true;
        SetStep(3603);
        return true;
    case 3603:
        if (!Accepted()) return true;
        m_dirCount = m_protocol->ReadLong(0);
        m_dirIndex = -1;
        if (m_progressOpen) {
            TProcessParams p = Shown()->GetParams();
            p.maximum = int(std::min<std::uint32_t>(m_dirCount, 0x7FFFFFFF));
            p.position = 0;
            Shown()->SetParams(p);
        }
        SetStep(3604);
        return true;
    case 3604:
        if (!Accepted()) return true;
        list->BlockSize = m_protocol->ReadLong(0);
        // A block no request can carry would fail every read-out later: refuse it now.
        if (list->BlockSize == 0 || list->BlockSize > MaxReplyBytes()) {
            EndOperation(-1);
            return true;
        }
        SetStep(3605);
        return true;
    case 3605:
        if (!Accepted()) return true;
        list->EntrySize = m_protocol->ReadLong(0);
        if (list->EntrySize < kEntryWordsBytes || list->EntrySize > MaxReplyBytes()) {
            EndOperation(-1);
            return true;
        }
        m_positionCommand = 10005;
        m_positionRounds = 0;
        m_positionLastAt = -1;
        SetStep(3606);
        return true;
    case 3606:
        ++m_dirIndex;
        SetStep(std::uint32_t(m_dirIndex) < m_dirCount ? 3607 : 3609);
        if (m_progressOpen) {
            TProcessParams p = Shown()->GetParams();
            p.position = m_dirIndex + 1;
            Shown()->SetParams(p);
        }
        return true;
    case 3607: {
        // The wanted entry is asked for directly (10005 for the first, 10006 for the next one). A
        // reply before it is a step of a walk and is followed by 10006; a reply past it (a lost
        // answer after which the gauge had moved) restarts the walk with 10005. Misses - errors,
        // replies past the entry, a walk that does not advance - are bounded per entry.
        const auto wanted = std::uint32_t(m_dirIndex);
        std::uint32_t at = 0;
        bool miss = ReplyError();
        if (!miss) {
            at = m_protocol->ReadLong(0);
            if (at == wanted) {
                m_positionCommand = 10006;
                m_positionRounds = 0;
                m_positionLastAt = -1;
                SetStep(3608);
                return true;
            }
            miss = at > wanted || std::int64_t(at) <= m_positionLastAt;
        }
        if (miss && ++m_positionRounds > std::uint32_t(ReplyRetries()) + 1) {
            EndOperation(-1);
            return true;
        }
        if (ReplyError()) {
            m_positionCommand = wanted == 0 ? 10005 : 10006;
            m_positionLastAt = -1;
        } else if (at > wanted) {
            m_positionCommand = 10005;
            m_positionLastAt = -1;
        } else {
            m_positionCommand = 10006;
            m_positionLastAt = at;
        }
        return true;
    }
    case 3608: {
        if (!Accepted()) return true;
        const auto entry = TMeasureMFD_SearchRec::FromGauge(m_protocol->ReadWord(0), m_protocol->ReadLong(1),
                                                            m_protocol->ReadLong(3), m_protocol->ReadLong(5));
        list->AddEntry(entry);
        SetStep(3606);
        return true;
    }
    case 3609:
        if (!Accepted()) return true;
        SetStep(3610);
        return true;
    case 3610:
        ProgressClose();
        AfterScript();
        EndOperation(0);
        return true;

    // ---- One measurement ----
    case 3701: {
        m_reading = list->Item(MeasureIndex());
        m_closeReached = false;
        if (!m_reading) {
            SetStep(3706);
            return true;
        }
        const std::uint32_t size = m_reading->Entry.Size;
        // Refused before anything is kept: sizes no request can carry, an image larger than the
        // gauge's memory.
        const bool badBlock = list->BlockSize == 0 || list->BlockSize > MaxReplyBytes();
        const bool badEntry = list->EntrySize < kEntryWordsBytes || list->EntrySize > MaxReplyBytes();
        const bool tooLarge = storage.memorySize != 0 && size > storage.memorySize;
        if (badBlock || badEntry || tooLarge) {
            m_reading = nullptr;
            EndOperation(-1);
            return true;
        }
        BeforeScript();
        m_reading->ClearRawImage();
        m_reading->BytesReceived = 0;
        m_reading->BlockLength = 0;
        m_progressShift = ProgressShift(size);
        ProgressOpen(GaugeText(gaugestring::kMeasureTitle), int(size >> m_progressShift), /*abortable=*/true);
        m_progressTimer.start();
        m_progressShown = false;
        SetStep(3702);
        return true;
    }
    case 3702:
        if (!AcceptedOrRepeat()) return true;
        m_reading->BytesReceived = 0;
        m_reading->BlockLength = list->BlockSize;
        SetStep(3703);
        return true;
    case 3703: {
        TMeasureMFD* m = m_reading;
        const std::uint32_t size = m->Entry.Size;
        if (m->BytesReceived < size) {
            m->BlockLength = std::min({m->BlockLength, size, size - m->BytesReceived});
            SetStep(3704);
        } else {
            SetStep(3705);
        }
        if (!m_progressShown || m_progressTimer.elapsed() >= 1000) {
            m_progressShown = true;
            m_progressTimer.restart();
            if (m_progressOpen) {
                TProcessParams p = Shown()->GetParams();
                p.position = int(m->BytesReceived >> m_progressShift);
                Shown()->SetParams(p);
                Shown()->SetCaption(GaugeText(gaugestring::kMeasureSize) + Grouped(size) + QStringLiteral("\r") +
                                       GaugeText(gaugestring::kMeasureReceived) + Grouped(m->BytesReceived));
            }
        }
        return true;
    }
    case 3704: {
        if (ReplyError()) {
            Pace(100);
            RepeatStep();
            return true;
        }
        m_repeats = 0;
        TMeasureMFD* m = m_reading;
        // The words hold the bytes in the order they came; an odd block's last word holds one.
        QByteArray bytes;
        bytes.resize(qsizetype(m->BlockLength));
        for (std::uint32_t i = 0; i < m->BlockLength; ++i) {
            const std::uint16_t w = m_protocol->ReadWord(i / 2);
            bytes[qsizetype(i)] = char(i % 2 == 0 ? w >> 8 : w & 0xFF);
        }
        m->AppendRaw(bytes);
        m->BytesReceived += m->BlockLength;
        SetStep(3703);
        return true;
    }
    case 3705:
        if (!AcceptedOrRepeat()) return true;
        m_closeReached = true;
        SetStep(3706);
        return true;
    case 3706: {
        ProgressClose();
        const bool complete = m_reading && m_closeReached && m_reading->BytesReceived == m_reading->Entry.Size;
        if (m_reading) AfterScript();
        m_reading = nullptr;
        EndOperation(complete ? 0 : -1);
        return true;
    }
    default: return false;
    }
}
