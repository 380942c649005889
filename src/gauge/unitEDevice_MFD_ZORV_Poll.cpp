// The background poll cycle (steps 2000-2011; after 2011 it goes on at 2004), the sensor binding,
// the status and battery decoding, and a task record read from the gauge.
#include "unitEDevice_MFD_ZORV.h"

#include "unitCore_DateFormat.h"
#include "unitEDevice_MFD_ZORV_Requests.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Encoding.h"
#include "unitSensors_Ids.h"

using namespace zorvrequest;

namespace {
void BindValue(TSensor* s, const char* name, std::uint32_t bit)
{
    // Both lookups may come up empty: a sensor the gauge lacks, or one without a value of that
    // name, is left as it is.
    if (!s) return;
    if (TSensorValue* v = s->Value(QString::fromLatin1(name))) v->ChannelBit = bit;
}

// A value the gauge gives in units of 1/divisor, shown in whole units.
void ShowScaled(TSensor* s, const char* name, int divisor)
{
    if (!s) return;
    if (TSensorValue* v = s->Value(QString::fromLatin1(name))) {
        // With divisor 1000 a raw 3600 is shown as 3.6. Only the display transform changes; the
        // stored value stays in the gauge's own units.
        v->Transform.multiplier = 1;
        v->Transform.divisor = divisor;
        v->Transform.format = QStringLiteral("#.#0");
    }
}
}  // namespace

// Fills m_request for the step that HandlePoll selected. The register ranges here must cover the
// addresses HandlePoll reads for the same step, so change the two together.
bool TEDeviceZORV::PreparePoll(int step)
{
    TEDeviceRequest& r = m_request;
    switch (step) {
    case 2001: Read(r, 1792, 12); return true;
    case 2002: Read(r, 2048, 4); return true;
    // Ten words cover both location sets: the owner's two longs at 2304 and the object's three
    // from 2308 to 2313.
    case 2003: Read(r, 2304, 10); return true;
    case 2004:
        if (PollRoundDue()) Read(r, 4096, 11);  // else the round rests: an empty exchange
        return true;
    case 2005: Read(r, 1024, 4); return true;
    case 2006: Read(r, 1280, 5); return true;
    case 2007: Read(r, 8192, 8); return true;
    case 2008: Read(r, 8200, 7); return true;
    case 2009: Command61(r, 10002); return true;
    // Seven words: three signed longs at 8200, 8202 and 8204, and one plain word at 8206.
    case 2010: Command61(r, 10013); return true;
    // The defaults of Command61 apply to this step and the next two: no parameter words and four
    // reply bytes, which HandlePoll takes as one long at image address 0.
    case 2011: Command61(r, 10014); return true;
    default: return true;  // 2000: no exchange
    }
}

bool TEDeviceZORV::PollRead(TPollBlock block) const
{
    const std::size_t i = std::size_t(block);
    return i < m_pollAnswered.size() && m_pollAnswered[i];
}

// Gives 0 for an answered block and for a block out of range alike, so ask PollRead whether the
// block was really read.
int TEDeviceZORV::PollRefusal(TPollBlock block) const
{
    const std::size_t i = std::size_t(block);
    return i < m_refusal.size() ? m_refusal[i] : 0;
}

void TEDeviceZORV::NotePollRead(TPollBlock block, bool ok)
{
    // The block must be a valid index, since it is used unchecked; HandlePoll takes it from its
    // own table.
    const std::size_t i = std::size_t(block);
    m_pollAnswered[i] = ok;
    m_refusal[i] = ok ? 0 : int(m_protocol->LastError());
}

// Stores the reply of one step and picks the next. A failed reply does not stop the cycle: the
// step still moves on, and apart from the location block and the recording size the earlier values
// simply stay.
bool TEDeviceZORV::HandlePoll(int step)
{
    const bool ok = !ReplyError();
    TMeasureListMFD* list = measureList.get();
    // Indexed by step - 2001, so the order must follow the steps: 2004 gives entry 3, Status, and
    // 2011 gives entry 10, Recording.
    constexpr TPollBlock kBlockOfStep[] = {TPollBlock::Metrology,    TPollBlock::Storage,       TPollBlock::Locations,
                                           TPollBlock::Status,       TPollBlock::Battery,       TPollBlock::Clock,
                                           TPollBlock::Humidity,     TPollBlock::Readings,      TPollBlock::MeasureCount,
                                           TPollBlock::WritePosition, TPollBlock::Recording};
    // A resting round's empty exchange at 2004 is no read.
    if (step >= 2001 && step <= 2011 && !(step == 2004 && PollResting())) NotePollRead(kBlockOfStep[step - 2001], ok);
    switch (step) {
    case 2000:
        // Must come before the later steps, which store through the sensor pointers found here.
        // The cycle returns to 2004, so the binding is not repeated each round.
        BindSensors();
        SetStep(2001);
        return true;
    case 2001:
        if (ok) {
            metrology.version.Set(m_protocol->ReadWord(1792), m_protocol->ReadWord(1793), m_protocol->ReadWord(1794),
                                  m_protocol->ReadWord(1795));
            // Four longs at 1796, 1798, 1800 and 1802; the last ends at 1803, the final word of
            // the 12 requested.
            for (int i = 0; i < 4; ++i) metrology.checksum[size_t(i)] = m_protocol->ReadLong(std::uint32_t(1796 + 2 * i));
            metrology.read = true;
        }
        SetStep(2002);
        return true;
    case 2002:
        if (ok) {
            storage.memorySize = m_protocol->ReadLong(2048);
            storage.freeMemory = m_protocol->ReadLong(2050);
            storage.read = true;
        }
        SetStep(m_locations ? 2003 : 2004);
        return true;
    case 2003:
        if (!ok) {
            // The gauge has no location block: never asked again on this connection.
            m_locations = false;
        } else {
            m_ownerIds = {m_protocol->ReadLong(2304), m_protocol->ReadLong(2306)};
            m_objectIds = {m_protocol->ReadLong(2308), m_protocol->ReadLong(2310), m_protocol->ReadLong(2312)};
            m_ownerRead = m_objectRead = true;
            // Only items already present get an identifier; the set is never enlarged, and the
            // size test guards a shorter one.
            if (m_ownerSet)
                for (size_t i = 0; i < m_ownerSet->items.size() && i < 2; ++i) m_ownerSet->items[i].ID = m_ownerIds[i];
            if (m_objectSet)
                for (size_t i = 0; i < m_objectSet->items.size() && i < 3; ++i) m_objectSet->items[i].ID = m_objectIds[i];
        }
        SetStep(2004);
        return true;
    case 2004:
        // The step is left unchanged, so 2005 to 2011 are not reached until a round is due.
        if (PollResting()) return true;  // the empty exchange of a resting round: stay here
        if (ok) ReadStatus();
        SetStep(2005);
        return true;
    case 2005:
        if (ok) {
            // ReadBattery consults this flag. If it stayed set from a wider read, word 1028 would
            // be taken although this reply did not bring it.
            m_batteryMaximumRead = false;  // 1024..1027 only
            ReadBattery();
        }
        SetStep(2006);
        return true;
    case 2006:
        if (ok) {
            Put(m_rtc, "Status", m_protocol->ReadWord(1280));
            const std::uint32_t counter = m_protocol->ReadLong(1281);
            // The same counter goes into three values; Date and Time differ by the display formats
            // given in BindSensors.
            Put(m_rtc, "Counter", counter);
            Put(m_rtc, "Date", counter);
            Put(m_rtc, "Time", counter);
        }
        SetStep(2007);
        return true;
    case 2007:
        if (ok && m_hr) Put(m_hr, "Value", m_protocol->ReadWord(8199));
        SetStep(2008);
        return true;
    case 2008:
        if (ok) {
            Put(m_t, "RAW", m_protocol->ReadSignedLong(8200));
            Put(m_p, "RAWP", m_protocol->ReadSignedLong(8202));
            Put(m_p, "RAWPT", m_protocol->ReadSignedLong(8204));
            if (m_hr) Put(m_hr, "RAW", m_protocol->ReadWord(8206));
            // Recalculation waits until the raw values are stored, so that both RAWP and RAWPT
            // come from this reply.
            if (m_t) m_t->Recalculate();
            if (m_p) m_p->Recalculate();
        }
        SetStep(2009);
        return true;
    case 2009:
        if (ok && list) list->MeasureCount = m_protocol->ReadLong(0);
        SetStep(2010);
        return true;
    case 2010:
        if (ok && list) list->WritePosition = m_protocol->ReadLong(0);
        SetStep(2011);
        return true;
    case 2011:
        // Without an answer the recording size falls back to the write position, which may itself
        // date from an earlier round if step 2010 failed too.
        if (list) list->RecordingBytes = ok ? m_protocol->ReadLong(0) : list->WritePosition;
        // Counts completed rounds, whether or not their steps were answered; resting rounds never
        // get here.
        ++m_pollRounds;
        // Going back to 2004 leaves out metrology, storage and locations, which are read once per
        // start of the cycle.
        SetStep(2004);
        return true;
    default: return false;
    }
}

// Looks up the sensors and ties them to bits of the channel mask. Bits 8, 16, 32 and 64 add up to
// the wellhead mask 120; the 128 of m_hr makes the downhole 248. A kind the model lacks leaves a
// null pointer, hence the tests.
void TEDeviceZORV::BindSensors()
{
    m_pwr = sensors.FindByKind(sensorkind::kPWR);
    m_rtc = sensors.FindByKind(sensorkind::kRTC);
    m_t = sensors.FindByKind(sensorkind::kT);
    m_p = sensors.FindByKind(sensorkind::kP);
    m_hr = sensors.FindByKind(sensorkind::kHR);
    if (m_pwr) {
        m_pwr->channelBit = 8;
        BindValue(m_pwr, "Present", 8);
        ShowScaled(m_pwr, "Present", 1000);  // millivolts shown as volts
    }
    if (m_rtc) {
        // The clock has no bit in the channel mask.
        m_rtc->channelBit = 0;
        if (TSensorValue* v = m_rtc->Value(QStringLiteral("Date"))) v->Transform.format = QString::fromLatin1(dateformat::kLongDate);
        if (TSensorValue* v = m_rtc->Value(QStringLiteral("Time"))) v->Transform.format = QString::fromLatin1(dateformat::kLongTime);
    }
    if (m_t) {
        m_t->channelBit = 16;
        BindValue(m_t, "Value", 16);
    }
    if (m_p) {
        m_p->channelBit = 32;
        BindValue(m_p, "RAWP", 32);
        // This sensor spans two channels: RAWPT has its own bit 64, while RAWP and the computed
        // Value share 32.
        BindValue(m_p, "RAWPT", 64);
        BindValue(m_p, "Value", 32);
    }
    if (m_hr) {
        m_hr->channelBit = 128;
        BindValue(m_hr, "Value", 128);
        ShowScaled(m_hr, "Value", 10);
    }
}

bool TEDeviceZORV::ReplyCovered(std::uint32_t reg) const
{
    if (ReplyError()) return false;
    // One unsigned comparison checks both ends. For a reply of 11 words from 4096, register 4098
    // gives 2 and is covered; 1024 wraps round to 62464 and is not.
    return ((reg - m_protocol->ParsedFirst()) & 0xFFFF) < m_protocol->ParsedCount();
}

void TEDeviceZORV::ReadStatus()
{
    // Only what the reply brought is taken: the connection's read of the identity block calls
    // this too, and a status word that was never read is no "stopped" gauge.
    if (ReplyCovered(4096)) {
        // RunToWork tests this flag before it relies on WorkEngaged, so it may be set only
        // together with a status word really read.
        status.Set(kStatusRead);
        deviceStatusWord = m_protocol->ReadWord(4096);
    }
    // Registers 4099 to 4106, the last eight of the 11 words polled at 4096.
    for (int i = 0; i < 8; ++i)
        if (ReplyCovered(std::uint32_t(4099 + i))) m_statusWords[size_t(i)] = m_protocol->ReadWord(std::uint32_t(4099 + i));
    // The poll's status read does not reach 1024; this line takes effect only for a reply that
    // spans it.
    if (ReplyCovered(1024)) Put(m_pwr, "Status", m_protocol->ReadWord(1024));
    if (ReplyCovered(4098)) Put(m_rtc, "Status", m_protocol->ReadWord(4098));
}

void TEDeviceZORV::ReadBattery()
{
    // Coverage is not checked here: the caller must have had a good reply for 1024 to 1027 and
    // have set m_batteryMaximumRead to match it.
    Put(m_pwr, "Status", m_protocol->ReadWord(1024));
    Put(m_pwr, "Present", m_protocol->ReadWord(1025));
    Put(m_pwr, "Nominal", m_protocol->ReadWord(1026));
    Put(m_pwr, "Minimum", m_protocol->ReadWord(1027));
    if (m_pwr) {
        if (TSensorValue* max = m_pwr->Value(QStringLiteral("Maximum"))) {
            // Only a read that covered register 1028 gives "Maximum"; otherwise it is not available.
            if (m_batteryMaximumRead) {
                max->SetValue(m_protocol->ReadWord(1028));
                max->Valid = true;
            } else {
                max->Valid = false;
            }
        }
        m_pwr->Recalculate();
    }
}

void TEDeviceZORV::ParseTask(int index)
{
    EnsureSheme();
    // Records are appended, not placed by index, so they must arrive in order from 0. The clearing
    // comes before the length test below, so a first record of the wrong length leaves the scheme
    // empty.
    if (index == 0) m_sheme->Queries().Clear();
    // During the connection's parameter read a record of another length is no task record.
    if (Step() == 213 && CommandReplyLength() != zorvtask::kRecordBytes) return;
    // The reply holds the record's 36 bytes as 18 words in the read image.
    TZORVTaskWords words{};
    for (int i = 0; i < zorvtask::kWords; ++i) words[size_t(i)] = m_protocol->ReadWord(std::uint32_t(i));
    m_sheme->AppendTaskRecord(words);
}
