#pragma once
// Writes a small measurement container in the stored layout: info start time, identification,
// serial number, a temperature sensor with a one-input table, a pressure sensor with a two-input
// table, a battery without a table, and their series.
#include "chartsTestHelpers.h"

#include "unitCore_CP1251.h"
#include "unitEmbedded_Calibrate.h"
#include "unitSensors_Ids.h"
#include "unitStorage.h"
#include "unitStorage_DataSeries.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace chartstest {

inline QByteArray U32(std::uint32_t v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

struct TSampleMeasure {
    std::uint32_t onTime = 0;           // seconds since 2000
    int seconds = 2 * 86400;            // recorded span
    int period = 10;                    // seconds between points
    bool temperatureTable = true;
    bool unknownKindSeries = false;     // adds a series of a kind nobody registered
    int temperatureRows = 2;            // 1 makes every conversion fail
    int clockSetAt = -1;                // from this recorded second on, the gauge's clock reads
    int clockSetBy = 0;                 // this many seconds later (negative: set back)
};

// Temperature: raw 1'000'000 is -20 degrees, raw 5'000'000 is 100 degrees.
// Pressure: raw 0 is 0, raw 8'000'000 is 100'000 (kPa; shown in MPa through the divisor).
inline int WriteSampleMeasure(const QString& fileName, const TSampleMeasure& m)
{
    TStorage st;
    st.FileName = fileName;
    st.Kind = 0x12345678;
    st.Chunks.Add(1004)->SetData(U32(m.onTime));
    st.Chunks.Add(2004)->SetData(QByteArray("{12345678-0000-0000-0000-000000000000}"));
    st.Chunks.Add(2007)->SetData(cp1251::encode(QString::fromUtf8("МТ-25")));
    st.Chunks.Add(3016)->SetData(U32(1207));

    const std::uint32_t tKind = sensorkind::kT.data1, tModel = sensormodel::kEpcosB57861S.data1;
    const std::uint32_t pKind = sensorkind::kP.data1, pModel = sensormodel::kOrlexMD.data1;
    const std::uint32_t bKind = sensorkind::kPWR.data1, bModel = sensormodel::kBattery.data1;

    auto sensorChunk = [&](std::uint32_t kind, std::uint32_t model, const TCustomCalibrateTable* table) {
        QByteArray b = U32(20) + U32(table ? 1 : 0) + U32(kind) + U32(model) + U32(0) + U32(table ? 6 : 0);
        if (table) b += table->SaveToBytes();
        st.Chunks.Add(5000)->SetData(b);
    };
    TCalibrateTableInterpolate tt;
    tt.Mode = 6;
    tt.UnitOfTable = 1;
    tt.OrderMode = 1;
    TCalibrateChannel ch;
    ch.SensorUID = tKind;
    tt.AddChannel(ch);
    tt.Points.AddPoint(-20, 1000000);
    if (m.temperatureRows > 1) tt.Points.AddPoint(100, 5000000);
    sensorChunk(tKind, tModel, m.temperatureTable ? &tt : nullptr);

    TCalibrateTableInterpolate pt;
    pt.Mode = 6;
    pt.UnitOfTable = 1;
    pt.OrderMode = 1;
    TCalibrateChannel c0, c1;
    c0.SensorUID = c1.SensorUID = pKind;
    c1.Index = 1;
    pt.AddChannel(c0);
    pt.AddChannel(c1);
    pt.Points.AddPoint(0, 0)->values[1] = 100;
    pt.Points.AddPoint(100000, 8000000)->values[1] = 900;
    sensorChunk(pKind, pModel, &pt);
    sensorChunk(bKind, bModel, nullptr);

    TMeasureDataSeriesList list;
    TMeasureDataSeries* t = list.AddNew(1);
    t->MasterUID = tKind;
    t->ModelUID = tModel;
    TMeasureDataSeries* p = list.AddNew(3);
    p->MasterUID = pKind;
    p->ModelUID = pModel;
    TMeasureDataSeries* b = list.AddNew(1);
    b->MasterUID = bKind;
    b->ModelUID = bModel;
    TMeasureDataSeries* u = nullptr;
    if (m.unknownKindSeries) {
        u = list.AddNew(1);
        u->MasterUID = 0xDEADBEEF;
        u->ModelUID = 1;
    }
    const std::int64_t start = std::int64_t(m.onTime) * 1000;
    for (int s = 0; s <= m.seconds; s += m.period) {
        const int shift = m.clockSetAt >= 0 && s >= m.clockSetAt ? m.clockSetBy : 0;
        const std::int64_t time = start + std::int64_t(s + shift) * 1000;
        const double h = s / 3600.0;
        // A well test: pressure builds up and draws down, temperature follows slowly.
        const double pressure = 20000 + 15000 * std::tanh((h - 6) / 2) - 8000 * std::exp(-std::pow((h - 30) / 4, 2));
        const double temperature = 40 + 25 * std::sin(h / 9) + 3 * std::sin(h * 2.1);
        t->AddPoint(time, 0, std::int32_t(1000000 + (temperature + 20) * 4000000 / 120));
        p->AddPoint(time, 0, std::int32_t(pressure * 80), std::int32_t(300 + temperature));
        b->AddPoint(time, 0, std::int32_t(3650 - h * 2));
        if (u) u->AddPoint(time, 0, 1);
    }
    list.SaveToStorage(st);
    return st.Save();
}

}  // namespace chartstest
