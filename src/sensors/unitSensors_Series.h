#pragma once
// The data series of the recorded sensor models. Each carries its kind id as MasterUID and its
// model id as ModelUID (the system series: model id 0) and the record layout its channel uses:
// the system (event) series DataType 0, temperature, conductivity and battery DataType 1
// (time, value), pressure DataType 3 (time, pressure value, compensation value).
#include "unitStorage_DataSeries.h"

class TSensorSYSDataSeries : public TMeasureDataSeries {
public:
    TSensorSYSDataSeries();
    QString ClassName() const override { return QStringLiteral("TSensorSYSDataSeries"); }
};

class TSensorTDataSeries : public TMeasureDataSeries {
public:
    TSensorTDataSeries();
    QString ClassName() const override { return QStringLiteral("TSensorTDataSeries"); }
};

class TSensorPDataSeries : public TMeasureDataSeries {
public:
    TSensorPDataSeries();
    QString ClassName() const override { return QStringLiteral("TSensorPDataSeries"); }
};

class TSensorHRDataSeries : public TMeasureDataSeries {
public:
    TSensorHRDataSeries();
    QString ClassName() const override { return QStringLiteral("TSensorHRDataSeries"); }
};

class TSensorBatteryDataSeries : public TMeasureDataSeries {
public:
    TSensorBatteryDataSeries();
    QString ClassName() const override { return QStringLiteral("TSensorBatteryDataSeries"); }
};

// The series constructors the model registrations carry.
std::unique_ptr<TMeasureDataSeries> CreateSensorSYSDataSeries();
std::unique_ptr<TMeasureDataSeries> CreateSensorTDataSeries();
std::unique_ptr<TMeasureDataSeries> CreateSensorPDataSeries();
std::unique_ptr<TMeasureDataSeries> CreateSensorHRDataSeries();
std::unique_ptr<TMeasureDataSeries> CreateSensorBatteryDataSeries();
