// vorlane-cli commands of the measurement database and the stored gauge measurements:
//   db list [--data=DIR]         models, gauges and their measurements (new / total)
//   measure dump FILE            info, identification, scheme, sensors and series of a stored file
//   export csv FILE OUT          the measurement as a table in physical units (UTF-8 CSV)
#include "unitApplicationDB.h"
#include "unitCli_Command.h"
#include "unitCli_Database.h"
#include "unitCli_Output.h"
#include "unitCore_Folders.h"
#include "unitCore_SafeFile.h"
#include "unitCore_IniFile.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitLocation_Item.h"
#include "unitSensors_Register.h"
#include "unitStorage_MeasureDataMFD.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace clidb {

// Lists the measurement database, dumps one stored measurement and exports one as CSV. The listing
// walks models, gauges and files with nested queries and reads the info of each file it counts. A
// dump is first built as one JSON document by DescribeMeasure; --json prints it as it is, and
// DescribeLines makes the text from the same document. Dump and export call PrepareSensors before
// they load a file, so that the sensor models and series creators are in place by then.
QString DataDirectory(const TCliContext& ctx)
{
    const QString given = ctx.option(QStringLiteral("data"));
    // A relative folder is taken from the current directory and cleaned: from /home/u, "../d"
    // becomes /home/d. An absolute one keeps its place.
    if (!given.isEmpty()) return QDir::cleanPath(QDir::current().absoluteFilePath(given));
    return QDir(folders::RunDir()).filePath(QStringLiteral("Data"));
}

std::shared_ptr<TApplicationDB> OpenDatabase(const QString& data)
{
    // A model is known by the registry, or by the ".ident" a connected gauge left in its folder.
    auto lookup = [data](const TEGUID& model) -> std::optional<TName> {
        // The registry wins over the file. With no registry, or no such type in it, the search
        // goes on to the model's folder.
        if (const auto registry = GetApplicationDevices())
            if (const TEDeviceIdentify* type = registry->FindType(model)) return type->name;
        const QString ident = QDir(QDir(data).filePath(model.toString())).filePath(QStringLiteral(".ident"));
        // No value means that neither source knows the model.
        if (!QFileInfo(ident).isFile()) return std::nullopt;
        const TIniFile ini(ident);
        TName name;
        name.Name = ini.ReadString(QStringLiteral("public"), QStringLiteral("Name"));
        name.ShortName = ini.ReadString(QStringLiteral("public"), QStringLiteral("ShortName"));
        name.Description = ini.ReadString(QStringLiteral("public"), QStringLiteral("Description"));
        return name;
    };
    // Both callbacks hold their own copy of the path, because the database keeps them after this
    // function has returned. The second one answers a single setting, the data folder, and gives
    // an empty string for other names.
    return std::make_shared<TApplicationDB>(lookup, [data](const QString& name) -> QString {
        if (name == QLatin1String("Configuration.Directories.Data")) return data;
        return {};
    });
}

// The work sits in the initialiser of a local static, so it runs once in the process, at the first
// call, and further calls cost nothing. That lets each command call it without knowing whether
// another did.
void PrepareSensors()
{
    static const bool done = [] {
        RegisterEmbeddedSensorModels();
        // Series of kinds the registry does not know are still shown, as plain series.
        const TDataSeriesCreator plain = PlainDataSeriesCreator();
        // The registry is asked at the time a series is created, so models registered later are
        // found as well. An empty result falls back to the plain creator, which the lambda holds
        // by value.
        SetDataSeriesCreator([plain](std::uint32_t master, std::uint32_t model) {
            auto s = GetEmbeddedSensors()->CreateSeriesByIds(master, model);
            return s ? std::move(s) : plain(master, model);
        });
        // A table of units installed earlier is kept.
        if (!GetTableSensorUOM()) services::InstallTableSensorUOM(std::make_shared<iTTableSensorOUM>());
        return true;
    }();
    (void)done;
}

// The info fields of a stored measurement.
QJsonObject InfoJson(const TMeasureInfoMFD& info)
{
    // A binding: the location's ID, its number as displayed (pads and wells with their letter) and
    // the caption stored with it.
    auto item = [](const TMeasureInfoItem& i, bool letter) {
        // Going through uint32 keeps an ID with its top bit set positive in the JSON: 0x80000001
        // is written as 2147483649.
        return QJsonObject{{"id", qint64(std::uint32_t(i.ID))}, {"number", TDictItem::FormatID(std::uint32_t(i.ID), letter)}, {"caption", i.Caption}};
    };
    // OnTime counts seconds and IsoTime takes milliseconds. The value is widened to 64 bits before
    // the multiplication, since 1700000000 * 1000 does not fit in 32. The first 19 characters are
    // the length of yyyy-MM-ddTHH:mm:ss, which drops the fraction.
    return QJsonObject{{"name", info.Name},
                       {"description", info.Description},
                       {"status", info.Status},
                       {"new", info.IsNew()},
                       {"onTime", qint64(info.OnTime)},
                       {"onTimeText", mfdexport::IsoTime(std::int64_t(info.OnTime) * 1000).left(19)},
                       {"size", info.Size},
                       {"dataSize", info.DataSize},
                       {"measureCount", info.MeasureCount},
                       {"shop", item(info.Shop, false)},
                       {"crew", item(info.Crew, false)},
                       {"area", item(info.Area, false)},
                       {"brush", item(info.Brush, true)},
                       {"pore", item(info.Pore, true)}};
}

// Identify, Query and Data must be set, as they are followed without a test. Although vide is
// const, the series behind its pointers do change: their ranges are recalculated and their read
// position is moved. The keys written here are the ones DescribeLines reads.
QJsonObject DescribeMeasure(const TMeasureVideMFD& vide)
{
    QJsonObject doc;
    doc.insert("info", InfoJson(vide.Info));
    const TEDeviceIdentify& id = *vide.Identify;
    doc.insert("identification", QJsonObject{{"model", id.model.guid.toString()},
                                             {"modelName", id.model.name},
                                             {"master", id.master.guid.toString()},
                                             {"group", id.group.name},
                                             {"vendor", id.vendor.name},
                                             {"name", id.name.Name},
                                             {"serial", qint64(id.factory.serial)},
                                             {"software", id.factory.software.Text()}});
    const auto& q = vide.Query->Record;
    // The masks are stored as plain numbers; only the text form shows them in hexadecimal.
    doc.insert("scheme", QJsonObject{{"validSensor", qint64(vide.Query->ValidSensor)},
                                     {"measure", qint64(q.Params.Measure)},
                                     {"write", qint64(q.Params.Write)},
                                     {"period", qint64(q.Params.Period)},
                                     {"periodUOM", qint64(q.Params.PeriodUOM)},
                                     {"beginCondition", qint64(q.Begin.Condition)},
                                     {"beginTime", qint64(q.Begin.Time)},
                                     {"endCondition", qint64(q.End.Condition)},
                                     {"endValue", qint64(q.End.Value)}});
    QJsonArray sensors;
    for (int i = 0; i < vide.Sensors.Count(); ++i) {
        const TMeasureSensor* s = vide.Sensors.Get(i);
        QJsonObject one{{"masterUID", qint64(s->MasterUID)}, {"modelUID", qint64(s->ModelUID)}, {"localeUID", qint64(s->LocaleUID)}};
        // A sensor without a table gets no "table" key at all, and DescribeLines tests for the key
        // rather than for an empty object.
        if (s->Table)
            one.insert("table", QJsonObject{{"class", QString::fromLatin1(s->Table->ClassName())},
                                            {"mode", s->Table->Mode},
                                            {"unitOfTable", s->Table->UnitOfTable},
                                            {"nominal", qint64(s->Table->Nominal)},
                                            {"points", s->Table->Points.Count()}});
        sensors.append(one);
    }
    doc.insert("sensors", sensors);
    // Physical ranges come from the same columns the CSV export writes.
    const std::vector<mfdexport::TColumn> columns = mfdexport::Columns(vide);
    QJsonArray series;
    for (int i = 0; i < vide.Data->Series.Count(); ++i) {
        TMeasureDataSeries* s = vide.Data->Series.Get(i);
        // The ranges are recalculated before the time and code limits below are read from them.
        s->RecalcTimeRange();
        s->RecalcValueRange();
        QJsonObject one{{"class", s->ClassName()},
                        {"masterUID", qint64(s->MasterUID)},
                        {"modelUID", qint64(s->ModelUID)},
                        {"localeUID", qint64(s->LocaleUID)},
                        {"dataType", int(s->DataType)},
                        {"points", s->PointCount}};
        // An empty series has no limits to show, so these keys are left out and the text ends
        // after the point count.
        if (s->PointCount > 0) {
            one.insert("timeFirst", mfdexport::IsoTime(s->OnTimeMin));
            one.insert("timeLast", mfdexport::IsoTime(s->OnTimeMax));
            one.insert("codeMin", s->ValueMin);
            one.insert("codeMax", s->ValueMax);
        }
        // Columns are matched to the series by pointer. A series with no column gets no caption,
        // unit or physical range, and the text then falls back to its raw codes. Were there
        // several columns for one series, the last would set the values.
        for (const mfdexport::TColumn& c : columns) {
            if (c.series != s) continue;
            one.insert("caption", c.caption);
            one.insert("unit", c.unit);
            double lo = 0, hi = 0;
            // The first value sets both limits, so the starting zeros never count: 5 and 7 give 5
            // .. 7, not 0 .. 7.
            bool any = false;
            // Value(c) gives the column's value at the series' current point, so the walk has to
            // start from the beginning. The second Rewind leaves the series ready for the next
            // reader.
            s->Rewind();
            while (s->ReadNext()) {
                const double v = mfdexport::Value(c);
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
            s->Rewind();
            if (any) {
                one.insert("valueMin", lo);
                one.insert("valueMax", hi);
            }
        }
        series.append(one);
    }
    doc.insert("series", series);
    return doc;
}

// Works from the document alone. Qt reads a missing key as 0 or as empty text, so a key renamed in
// DescribeMeasure but not here shows up as a blank, not as an error.
QStringList DescribeLines(const QJsonObject& doc)
{
    QStringList lines;
    const QJsonObject info = doc["info"].toObject();
    lines << QStringLiteral("Measurement %1  size %2 bytes, data %3 bytes, %4 records%5")
                 .arg(info["onTimeText"].toString())
                 .arg(info["size"].toInt())
                 .arg(info["dataSize"].toInt())
                 .arg(info["measureCount"].toInt())
                 .arg(info["new"].toBool() ? QStringLiteral(", new") : QString());
    if (!info["name"].toString().isEmpty()) lines << QStringLiteral("  Name: ") + info["name"].toString();
    if (!info["description"].toString().isEmpty()) lines << QStringLiteral("  Description: ") + info["description"].toString();
    for (const char* key : {"shop", "crew", "area", "brush", "pore"}) {
        const QJsonObject i = info[QLatin1String(key)].toObject();
        // A binding is dropped only when it has neither an ID nor a caption: ID 0 with a stored
        // caption is still printed.
        if (i["id"].toInteger() != 0 || !i["caption"].toString().isEmpty())
            lines << QStringLiteral("  %1: %2 %3 (ID %4)").arg(QLatin1String(key), i["number"].toString(), i["caption"].toString()).arg(i["id"].toInteger());
    }
    const QJsonObject id = doc["identification"].toObject();
    lines << QStringLiteral("Gauge %1 %2 № %3").arg(id["model"].toString(), id["modelName"].toString()).arg(id["serial"].toInteger());
    const QJsonObject q = doc["scheme"].toObject();
    // Base 16 applies to the three masks only, so a mask of 18 prints as 0x12 while the period
    // stays decimal.
    lines << QStringLiteral("Scheme: channels 0x%1, measure 0x%2, write 0x%3, period %4 (unit %5)")
                 .arg(q["validSensor"].toInteger(), 0, 16)
                 .arg(q["measure"].toInteger(), 0, 16)
                 .arg(q["write"].toInteger(), 0, 16)
                 .arg(q["period"].toInteger())
                 .arg(q["periodUOM"].toInteger());
    for (const QJsonValue& v : doc["sensors"].toArray()) {
        const QJsonObject s = v.toObject();
        // The two model numbers are padded to eight hexadecimal digits, 26 becoming 0000001a; the
        // locale number is decimal.
        QString line = QStringLiteral("Sensor %1/%2 #%3")
                           .arg(s["masterUID"].toInteger(), 8, 16, QLatin1Char('0'))
                           .arg(s["modelUID"].toInteger(), 8, 16, QLatin1Char('0'))
                           .arg(s["localeUID"].toInteger());
        if (s.contains("table")) {
            const QJsonObject t = s["table"].toObject();
            line += QStringLiteral("  table %1 kind %2, %3 points").arg(t["class"].toString()).arg(t["mode"].toInt()).arg(t["points"].toInt());
        }
        lines << line;
    }
    for (const QJsonValue& v : doc["series"].toArray()) {
        const QJsonObject s = v.toObject();
        QString line = QStringLiteral("Series %1 %2 #%3  DataType %4, %5 points")
                           .arg(s["class"].toString())
                           .arg(s["caption"].toString())
                           .arg(s["localeUID"].toInteger())
                           .arg(s["dataType"].toInt())
                           .arg(s["points"].toInt());
        if (s.contains("timeFirst")) line += QStringLiteral(", %1 .. %2").arg(s["timeFirst"].toString(), s["timeLast"].toString());
        // The physical range is preferred. Raw codes appear only for a series that has points but
        // no column to convert them.
        if (s.contains("valueMin"))
            line += QStringLiteral(", %1 .. %2 %3").arg(s["valueMin"].toDouble()).arg(s["valueMax"].toDouble()).arg(s["unit"].toString());
        else if (s.contains("codeMin"))
            line += QStringLiteral(", codes %1 .. %2").arg(s["codeMin"].toInt()).arg(s["codeMax"].toInt());
        lines << line;
    }
    return lines;
}

}  // namespace clidb


VORLANE_CLI_COMMAND(cmdDbList, "db list", "[--data=DIR] [--json]",
                    "List the stored measurements: models, gauges, measurements (new / total)")
{
    const QString data = clidb::DataDirectory(ctx);
    if (!QFileInfo(data).isDir()) {
        // A folder named on purpose must be there; the default one is simply not made yet.
        if (ctx.hasOption(QStringLiteral("data"))) return ctx.fail(QStringLiteral("%1: no such folder").arg(data));
        // The answer is a success with an empty list, so a script reads the same "models" key as
        // from a filled database.
        if (ctx.json) ctx.printJson(QJsonObject{{"data", data}, {"models", QJsonArray()}});
        else ctx.print(QStringLiteral("data: %1 (no measurements yet)").arg(data));
        return 0;
    }
    // Held by a shared pointer because each measurement opened below is given the database along
    // with its record.
    auto db = clidb::OpenDatabase(data);
    const QString dataExt = db->DataExtension(), pictureExt = db->PictureExtension();
    // Files the listing cannot take by their names (not valid in the file system's encoding) are
    // shown under their gauge, not passed over.
    QStringList skipped;
    db->SetNotice([&skipped](const QString& text) { skipped << text; });
    QJsonArray models;
    // An exception from a query ends the command with its message. In text mode the lines printed
    // so far remain; the JSON is printed only after the loops, so it is either whole or absent.
    try {
        TdbRecordList masters;
        db->Select(QStringLiteral("MASTER"), &masters);
        if (!ctx.json) ctx.print(QStringLiteral("data: %1").arg(data));
        for (int m = 0; m < masters.Count(); ++m) {
            // The cast is not checked at run time: it relies on the MASTER query giving TdbMaster
            // records, as the DEVICE and MEASURE queries below must give theirs.
            const auto* master = static_cast<const TdbMaster*>(masters.Item(m));
            if (!ctx.json) ctx.print(QStringLiteral("%1 %2").arg(master->model.toString(), master->name.Name));
            TdbRecordList devices;
            db->Select(QStringLiteral("DEVICE %1").arg(master->model.toString()), &devices);
            QJsonArray gauges;
            for (int d = 0; d < devices.Count(); ++d) {
                const auto* device = static_cast<const TdbDevice*>(devices.Item(d));
                TdbRecordList measures;
                // Emptied just before the gauge's own query, so that the notices listed under a
                // gauge are its own and not those of the gauge before it.
                skipped.clear();
                db->Select(QStringLiteral("MEASURE * %1 %2").arg(master->model.toString()).arg(device->number), &measures);
                // Retired ("-name") and backup ("*.orig") files are not measurements; the rest in
                // the order they were recorded (unreadable ones last).
                struct Row {
                    // The sort key: the start time in seconds, or the largest 64-bit value for a
                    // file whose info could not be read.
                    std::int64_t onTime;
                    QJsonObject json;
                    QString line;
                };
                std::vector<Row> rows;
                int total = 0, fresh = 0;
                for (int i = 0; i < measures.Count(); ++i) {
                    auto* record = static_cast<TdbMeasure*>(measures.Item(i));
                    const QString name = QFileInfo(record->path).fileName();
                    // Left out before the counters move, so these files are in neither the total
                    // nor the new count.
                    if (name.startsWith(QLatin1Char('-')) || name.endsWith(QLatin1String(".orig"))) continue;
                    ++total;
                    // The new count is decided from the path and the two extensions, before the
                    // file is read, whereas the mark on a line comes from the stored info. A file
                    // that fails to load is therefore still counted.
                    if (TApplicationDB::IsNewMeasure(record->path, dataExt, pictureExt)) ++fresh;
                    TMeasureData_MFD_ZORV item(record, db);
                    // A failure does not stop the listing: the file keeps its row, with the path
                    // and the code in place of the info.
                    const int rc = item.LoadInfo();
                    Row row{rc == 0 ? std::int64_t(item.Info.OnTime) : std::numeric_limits<std::int64_t>::max(),
                            QJsonObject{{"path", record->path}, {"code", rc}}, QString()};
                    if (rc == 0) row.json.insert("info", clidb::InfoJson(item.Info));
                    if (rc != 0) row.line = QStringLiteral("    %1  (code %2)").arg(record->path).arg(rc);
                    else
                        row.line = QStringLiteral("    %1  %2  %3 records  %4 bytes%5%6")
                                       .arg(name, mfdexport::IsoTime(std::int64_t(item.Info.OnTime) * 1000).left(19))
                                       .arg(item.Info.MeasureCount)
                                       .arg(item.Info.Size)
                                       .arg(item.Info.IsNew() ? QStringLiteral("  new") : QString(),
                                            item.Info.Name.isEmpty() ? QString() : QStringLiteral("  «%1»").arg(item.Info.Name));
                    rows.push_back(std::move(row));
                }
                // Times 30, unreadable and 10 come out as 10, 30, unreadable. The stable sort
                // leaves files with equal times, and the unreadable ones among themselves, in the
                // order of the query.
                std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.onTime < b.onTime; });
                // The rows were collected first so that this line can show the finished counts
                // above them.
                if (!ctx.json)
                    ctx.print(QStringLiteral("  № %1 %2 — measurements: %3 new / %4 total")
                                  .arg(device->number)
                                  .arg(device->name.Name)
                                  .arg(fresh)
                                  .arg(total));
                QJsonArray list;
                for (const Row& row : rows) {
                    list.append(row.json);
                    if (!ctx.json) ctx.print(row.line);
                }
                if (!ctx.json)
                    for (const QString& text : skipped) ctx.print(QStringLiteral("    skipped: ") + text);
                QJsonObject gauge{{"number", qint64(device->number)},
                                  {"name", device->name.Name},
                                  {"description", device->name.Description},
                                  {"total", total},
                                  {"new", fresh},
                                  {"measurements", list}};
                // The key is present only when something was skipped.
                if (!skipped.isEmpty()) gauge.insert("skipped", QJsonArray::fromStringList(skipped));
                gauges.append(gauge);
            }
            models.append(QJsonObject{{"model", master->model.toString()}, {"name", master->name.Name}, {"gauges", gauges}});
        }
    } catch (const std::exception& e) {
        return ctx.fail(QString::fromUtf8(e.what()));
    }
    if (ctx.json) ctx.printJson(QJsonObject{{"data", data}, {"models", models}});
    return 0;
}

VORLANE_CLI_COMMAND(cmdMeasureDump, "measure dump", "FILE [--json]",
                    "Show a stored gauge measurement: info, identification, scheme, sensors, series")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("measure dump FILE"), &rc)) return rc;
    clidb::PrepareSensors();
    int code = 0;
    const auto vide = mfdfile::LoadAny(ctx.args[0], &code);
    // Both are needed to go on: an object returned with a non-zero code is refused as well.
    if (!vide || code != 0) return ctx.fail(cliout::ReadFailure(ctx.args[0], code));
    const QJsonObject doc = clidb::DescribeMeasure(*vide);
    if (ctx.json) {
        ctx.printJson(doc);
        return 0;
    }
    for (const QString& line : clidb::DescribeLines(doc)) ctx.print(line);
    return 0;
}

namespace clidb {
// Does the common start of an export: arguments, output path, sensor registration, loading. Null
// means that the failing step has put the exit code in rc, so the caller just returns it. On
// success the caller owns the measurement. The output is checked before loading, so a refused path
// costs no reading.
std::unique_ptr<TMeasureVideMFD> OpenForExport(const TCliContext& ctx, const QString& usage, int* rc)
{
    if (!ctx.needArgs(2, usage, rc)) return nullptr;
    if (!cliout::CheckOutput(ctx, ctx.args[1], {ctx.args[0]}, rc)) return nullptr;
    PrepareSensors();
    int code = 0;
    auto vide = mfdfile::LoadAny(ctx.args[0], &code);
    if (vide && code == 0) return vide;
    *rc = ctx.fail(cliout::ReadFailure(ctx.args[0], code));
    return nullptr;
}
}  // namespace clidb

VORLANE_CLI_COMMAND(cmdExportCsv, "export csv", "FILE OUT [--json]",
                    "Export a stored gauge measurement as a CSV table in physical units (UTF-8)")
{
    int rc = 0;
    const auto vide = clidb::OpenForExport(ctx, QStringLiteral("export csv FILE OUT"), &rc);
    if (!vide) return rc;
    TSafeFile out(ctx.args[1]);
    qint64 rows = 0;
    // The steps stop at the first failure, so a table that was not fully written is never
    // committed. WriteCsv also counts the rows for the report.
    if (!out.Open() || !mfdexport::WriteCsv(*vide, out.Device(), &rows) || !out.Commit())
        return ctx.fail(cliout::WriteFailure(ctx.args[1], out.Error(), out.ErrorString()));
    // The number comes from the export's column list, not from the stored series, so a series
    // without a column is not counted.
    const int columns = int(mfdexport::Columns(*vide).size());
    if (ctx.json) ctx.printJson(QJsonObject{{"file", ctx.args[1]}, {"rows", rows}, {"series", columns}});
    else ctx.print(QStringLiteral("%1: %2 rows, %3 series").arg(ctx.args[1]).arg(rows).arg(columns));
    return 0;
}

VORLANE_CLI_EXAMPLE("db list", "vorlane-cli db list --data=/var/lib/vorlane/Data --json");
VORLANE_CLI_EXAMPLE("measure dump", "vorlane-cli measure dump Data/m.vl.data");
VORLANE_CLI_EXAMPLE("export csv", "vorlane-cli export csv Data/m.vl.data m.csv");
