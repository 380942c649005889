#pragma once
// A stored measurement whose pressure follows a given curve, in the stored layout the gauge's
// downloads have (info start time, identification, serial, a pressure sensor with its two-input
// table, its series): raw 0 is 0 kPa, raw 8 000 000 is 100 000 kPa, shown in MPa.
#include "chartsTestMeasure.h"

#include <cmath>
#include <functional>

namespace clitest {

inline int WritePressureMeasure(const QString& fileName, std::uint32_t onTime, int seconds, int period,
                                const std::function<double(double hours)>& pressureMPa)
{
    using chartstest::U32;
    TStorage st;
    st.FileName = fileName;
    st.Kind = 0x12345678;
    st.Chunks.Add(1004)->SetData(U32(onTime));
    st.Chunks.Add(2004)->SetData(QByteArray("{12345678-0000-0000-0000-000000000000}"));
    st.Chunks.Add(2007)->SetData(cp1251::encode(QString::fromUtf8("МТ-25")));
    st.Chunks.Add(3016)->SetData(U32(1207));
    const std::uint32_t pKind = sensorkind::kP.data1, pModel = sensormodel::kOrlexMD.data1;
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
    st.Chunks.Add(5000)->SetData(U32(20) + U32(1) + U32(pKind) + U32(pModel) + U32(0) + U32(6) + pt.SaveToBytes());
    TMeasureDataSeriesList list;
    TMeasureDataSeries* p = list.AddNew(3);
    p->MasterUID = pKind;
    p->ModelUID = pModel;
    const std::int64_t start = std::int64_t(onTime) * 1000;
    for (int s = 0; s <= seconds; s += period)
        p->AddPoint(start + std::int64_t(s) * 1000, 0, std::int32_t(std::lround(pressureMPa(s / 3600.0) * 1000 * 80)), 340);
    list.SaveToStorage(st);
    return st.Save();
}

}  // namespace clitest
