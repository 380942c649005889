// The information tree a device describes itself in.
#include "unitEmbedded_Device.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Device_Helper_Info.h"
#include "unitSensors_Ids.h"

namespace {
// The Russian caption is itself the text handed to Translate, so rewording a literal also changes
// what is looked up. Without a locale service the caption is shown as written.
QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

void AddSensorChildren(TEDeviceHelperInfo& b, TDataInfoItem* node, const TSensor* s)
{
    b.AddField(node, 302, s->info.modelName, TDataInfoItem::kText, Tr("Модель"));
    if (s->info.Nominal() != 0) b.AddField(node, 304, s->info.Nominal(), TDataInfoItem::kInteger, Tr("Номинал"));
    // Zero stands for "not given", but a range is dropped only when both ends are zero: -40 to 0
    // shows both fields, 0 to 0 shows neither.
    if (s->info.Minimum() != 0 || s->info.Maximum() != 0) {
        b.AddField(node, 305, s->info.Minimum(), TDataInfoItem::kInteger, Tr("Минимум"));
        b.AddField(node, 306, s->info.Maximum(), TDataInfoItem::kInteger, Tr("Максимум"));
    }
}
}  // namespace

// Builds the groups in display order and returns 0, or -1 without a builder. Text fields are
// copies taken now, while the serial number and the sensor nodes point back into this device, so
// the device must outlive the tree. The builder is not cleared here; a caller refilling one clears
// it first.
int TEDevice::FillInfo(TEDeviceHelperInfo* b)
{
    if (!b) return -1;
    const TEDeviceIdentify& id = Identity();
    TDataInfoItem* general = b->AddGroup(nullptr, 100, Tr("Общая информация о приборе"));
    b->AddField(general, 101, id.group.name, TDataInfoItem::kText, Tr("Тип прибора"));
    b->AddField(general, 102, id.model.name, TDataInfoItem::kText, Tr("Модель"));
    b->AddField(general, 103, id.name.Name, TDataInfoItem::kText, Tr("Наименование"));
    b->AddField(general, 104, id.vendor.name, TDataInfoItem::kText, Tr("Производитель"));
    // Computed when shown, so a serial number read after the tree was built still appears. The
    // context is passed as a TEDevice pointer and must be cast back to exactly that type.
    b->AddComputed(general, 105, [](void* ctx) { return static_cast<TEDevice*>(ctx)->factory.SerialText(); }, this,
                   Tr("Серийный номер"));
    TDataInfoItem* hardware = b->AddGroup(general, 106, Tr("Оборудование"));
    b->AddField(hardware, 107, factory.board.Text(), TDataInfoItem::kText, Tr("Версия платы"));
    b->AddField(hardware, 108, factory.software.Text(), TDataInfoItem::kText, Tr("Версия ПО"));
    b->AddField(hardware, 109, factory.SoftwareDateText(), TDataInfoItem::kText, Tr("Дата ПО"));
    b->AddField(hardware, 110, factory.McuText(), TDataInfoItem::kText, QStringLiteral("MCU"));

    TDataInfoItem* metro = b->AddGroup(nullptr, 200, Tr("Информация о метрологии"));
    // Until metrology is read the field gets the placeholder instead of an empty version, which is
    // what lets HasReading report it as unread.
    b->AddField(metro, 201, metrology.read ? metrology.version.Text() : TEDeviceHelperInfo::NotReadText(), TDataInfoItem::kText, Tr("Версия"));
    b->AddField(metro, 202, metrology.read ? metrology.ChecksumText() : TEDeviceHelperInfo::NotReadText(), TDataInfoItem::kText, QStringLiteral("MD5"));

    TDataInfoItem* sensorsGroup = b->AddGroup(nullptr, 300, Tr("Информация о датчиках"));
    for (int i = 0; i < sensors.Count(); ++i) {
        TSensor* s = sensors.Item(i);
        // Id 301 repeats for every sensor here and again in the power and clock groups, so an id
        // alone does not identify a node.
        TDataInfoItem* node = b->AddBound(sensorsGroup, 301, s, TDataInfoItem::BoundKind::Sensor, s->kind.caption);
        AddSensorChildren(*b, node, s);
    }
    TDataInfoItem* power = b->AddGroup(nullptr, 400, Tr("Информация о питании"));
    for (int i = 0; i < sensors.Count(); ++i) {
        TSensor* s = sensors.Item(i);
        // Power sensors are listed a second time, not moved: both nodes are bound to the same
        // TSensor and show the same state.
        if (s->info.kind != sensorkind::kPWR) continue;
        TDataInfoItem* node = b->AddBound(power, 301, s, TDataInfoItem::BoundKind::Sensor, s->kind.caption);
        AddSensorChildren(*b, node, s);
    }
    TDataInfoItem* clock = b->AddGroup(nullptr, 500, Tr("Информация о часах"));
    for (int i = 0; i < sensors.Count(); ++i) {
        TSensor* s = sensors.Item(i);
        if (s->info.kind != sensorkind::kRTC) continue;
        // Clock nodes are captioned with the model name, not the kind caption, and so skip
        // AddSensorChildren, whose first field would repeat it.
        TDataInfoItem* node = b->AddBound(clock, 301, s, TDataInfoItem::BoundKind::Sensor, s->info.modelName);
        // Values are found by name, so these strings must match the names the clock sensor gives
        // its values; they are not captions and are not translated.
        TSensorValue* date = s->Value(QStringLiteral("Date"));
        TSensorValue* time = s->Value(QStringLiteral("Time"));
        b->AddBound(node, 501, date, TDataInfoItem::BoundKind::SensorValue, Tr("Дата"));
        b->AddBound(node, 502, time, TDataInfoItem::BoundKind::SensorValue, Tr("Время"));
        b->AddGroup(node, 503, Tr("Калибровка"));
    }
    TDataInfoItem* memory = b->AddGroup(nullptr, 600, Tr("Информация о памяти"));
    b->AddField(memory, 601, storage.read ? storage.MemorySizeText() : TEDeviceHelperInfo::NotReadText(), TDataInfoItem::kText, Tr("Размер памяти"));
    // Comes last, so a builder that overrides Finish sees the complete tree.
    b->Finish();
    return 0;
}
