/*
 * Turns a raw gauge image into info, sensors with tables, a scheme query and data series.
 * ConvertRaw resets the output, makes one measurement sensor per gauge sensor, reads the 32-byte
 * header and then walks the records, each a 6-byte head with type and length followed by its
 * bytes. Calibration records fill sensor tables, a scheme record fills the query, and data records
 * are handed to the data object, which needs that query to know what was written. The first error
 * ends the walk and keeps what was decoded before it.
 */
#include "unitStorage_ZORV_Convert.h"
#include "unitStorage_MeasureStorageMFD.h"

#include "unitCore_Bytes.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Sensor.h"

// Defined here because the header only forward-declares TCustomCalibrateTable, and destroying the
// unique_ptr needs the complete type.
TZORVMeasureSensor::TZORVMeasureSensor() = default;
TZORVMeasureSensor::TZORVMeasureSensor(TZORVMeasureSensor&&) noexcept = default;
TZORVMeasureSensor& TZORVMeasureSensor::operator=(TZORVMeasureSensor&&) noexcept = default;
TZORVMeasureSensor::~TZORVMeasureSensor() = default;

namespace {
constexpr int kImageHeaderSize = 32;
constexpr int kRecordHeadSize = 6;
constexpr int kCalibrationHeadSize = 24;
constexpr std::uint16_t kMagic = 0x5F5F;
constexpr std::uint32_t kStillRecording = 0xFFFFFFFFu;

enum : std::uint16_t { kTypeCalibration = 1, kTypeScheme = 3, kTypeData = 4 };

int readCalibration(const QByteArray& record, const TZORVGaugeSource& gauge, TZORVDecoded& out)
{
    TByteReader head(record);
    if (!head.need(kCalibrationHeadSize)) return rawcode::kShortCalibration;
    const std::uint8_t kind = head.u8();
    const std::uint8_t a = head.u8();
    const std::uint32_t b = head.u32();
    head.skip(2);
    const std::uint32_t masterUID = head.u32();
    const std::uint8_t localeUID = head.u8();
    const std::uint8_t c = head.u8();

    const TSensor* sensor = gauge.sensors->FindByIds(masterUID, localeUID);
    if (!sensor) return rawcode::kNoGaugeSensor;
    TZORVMeasureSensor* target = nullptr;
    // The gauge sensor is found by both ids, the measurement's by LocaleUID alone, and the first
    // match wins.
    for (TZORVMeasureSensor& s : out.Sensors) {
        if (s.LocaleUID == localeUID) {
            target = &s;
            break;
        }
    }
    if (!target) return rawcode::kNoMeasureSensor;
    if (!target->Table) {
        target->Table = sensor->CreateTable(kind);
        if (!target->Table) return rawcode::kNoTable;
        target->Table->Mode = kind;
        target->Table->UnitOfTable = a;
        target->Table->Nominal = b;
        target->Table->OrderMode = c;
        target->Table->Prepare();
    }
    // The image keeps the table head only; the channels and points are the gauge's current ones
    // (without the channels a stored table would lose its points' values).
    if (sensor->table) {
        target->Table->Assign(*sensor->table);
        // The head's values are set again after Assign so that the image's own win over those of
        // the gauge's current table, and Prepare then runs on the final state.
        target->Table->Mode = kind;
        target->Table->UnitOfTable = a;
        target->Table->Nominal = b;
        target->Table->OrderMode = c;
        target->Table->Prepare();
    }
    return rawcode::kOk;
}
}  // namespace

int TMeasureStorageMFD::ConvertRaw(TMeasure* measure, const TdbIdentity* identity, const TZORVGaugeSource* gauge,
                                   TZORVDecoded& out)
{
    // These three checks come before the output is touched, so on their codes `out` keeps its
    // former content.
    if (!measure) return rawcode::kNoMeasure;
    if (!identity) return rawcode::kNoIdentification;
    if (!gauge || !gauge->sensors) return rawcode::kNoDevice;

    out.Info = {};
    out.Sensors.clear();
    // Also clears the running clock, which otherwise carries on from one data record to the next.
    out.Data.ResetSeries();
    out.Data.Data.clear();
    out.Query = std::make_unique<TEDeviceZORVQuery>(gauge->validSensor);
    for (int i = 0; i < gauge->sensors->Count(); ++i) {
        const TSensor* sensor = gauge->sensors->Item(i);
        TZORVMeasureSensor s;
        s.MasterUID = sensor->info.KindId();
        s.ModelUID = sensor->info.ModelId();
        s.LocaleUID = sensor->info.InstanceId();
        out.Sensors.push_back(std::move(s));
    }

    measure->RawImage.Seek(0);
    const QByteArray& image = measure->RawImage.Bytes();
    TByteReader in(image);
    if (!in.need(kImageHeaderSize)) return rawcode::kNoDevice;
    if (in.u16() != kMagic) return rawcode::kBadMagic;
    in.skip(4);
    const std::uint32_t end = in.u32();
    const std::uint32_t dataStart = in.u32();
    const std::uint32_t onTime = in.u32();
    // The fields read so far end at byte 18; the records start at 32, so the rest of the header is
    // skipped.
    in.seek(kImageHeaderSize);

    TZORVMeasureInfo& info = out.Info;
    info.Status = 1;
    info.OnTime = onTime;
    info.Size = end == kStillRecording ? gauge->writePosition : end;
    // Sizes are unsigned on the gauge: a DataStart past the end gives no data, not a wrap-around.
    const std::int64_t dataSize = std::int64_t(info.Size) - std::int64_t(dataStart) - 6;
    // Size 1138 with a data start of 32 leaves 1138 - 32 - 6 = 1100 bytes, which is 100
    // measurements of 11 bytes.
    info.DataSize = dataSize > 0 ? std::uint32_t(dataSize) : 0;
    info.MeasureCount = info.DataSize / 11;
    info.Shop = gauge->shop;
    info.Crew = gauge->crew;
    info.Area = gauge->area;
    info.Brush = gauge->brush;
    info.Pore = gauge->pore;

    QByteArray scratch;  // one buffer for every record of the image
    scratch.reserve(qMin<qsizetype>(image.size(), 64 * 1024));
    int result = rawcode::kOk;
    while (!in.atEnd()) {
        if (!in.need(kRecordHeadSize)) {
            result = rawcode::kShortRecordHead;
            break;
        }
        const std::uint16_t type = in.u16();
        std::int64_t length = in.i32();
        if (length == -1) length = in.remaining();  // a record still being written runs to the end
        // Catches lengths such as -2, or 50 with 40 bytes left; a length of 0 passes and gives an
        // empty record.
        if (length < 0 || length > in.remaining()) {
            result = rawcode::kShortRecord;
            break;
        }
        // After a data record out.Data.Data shares this buffer; Qt detaches it on the next change,
        // so the attached bytes stay intact.
        scratch.resize(qsizetype(length));
        in.read(scratch.data(), qsizetype(length));

        // The record's bytes are already consumed, so an unknown type is simply passed over.
        if (type == kTypeCalibration) {
            result = readCalibration(scratch, *gauge, out);
        } else if (type == kTypeScheme) {
            out.Query->CopyFromRaw(scratch);
        } else if (type == kTypeData) {
            out.Data.StartTime = info.OnTime;
            // Attach recognises the exact pointer type in the any, so the casts to const pointers
            // are required. It keeps the sensor list by pointer, so the gauge's list must outlive
            // its use by out.Data, but copies the query, so a scheme record affects only the data
            // records after it.
            out.Data.Attach(std::any(static_cast<const TSensorList*>(gauge->sensors)));
            out.Data.Attach(std::any(static_cast<const TEDeviceZORVQuery*>(out.Query.get())));
            out.Data.Attach(std::any(static_cast<const QByteArray*>(&scratch)));
            out.Data.BuildSeries();
        }
        if (result != rawcode::kOk) break;
    }
    // A measurement always has its event series, first: without a data record it is all there is.
    out.Data.EnsureEventSeries();
    measure->RawImage.Seek(0);
    return result;
}
