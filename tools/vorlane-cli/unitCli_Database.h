#pragma once
// Helpers the database, measurement and download commands share (defined in cmd_database.cpp).
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class TApplicationDB;
class TCliContext;
class TMeasureVideMFD;

namespace clidb {
// --data=DIR, else <Run>/Data.
QString DataDirectory(const TCliContext& ctx);
// The database over that folder; models are named by the registry or their ".ident".
std::shared_ptr<TApplicationDB> OpenDatabase(const QString& data);
// Sensor models, their series classes and units, once per process.
void PrepareSensors();
// What every export command does first: FILE and OUT given, OUT not one of the inputs, the sensor
// models ready, FILE loaded. None (and `rc` set, the failure printed) when any of it fails.
std::unique_ptr<TMeasureVideMFD> OpenForExport(const TCliContext& ctx, const QString& usage, int* rc);
// A stored measurement as JSON, and as text lines.
QJsonObject DescribeMeasure(const TMeasureVideMFD& vide);
QStringList DescribeLines(const QJsonObject& doc);
}  // namespace clidb
