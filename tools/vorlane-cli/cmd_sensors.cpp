// `vorlane-cli sensors`: what the program knows of sensors — the kinds in their order with codes
// and captions, the models with their kind, name and recorded flag, and the units of each kind.
#include "unitCli_Command.h"

#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Register.h"

namespace {

// Lists the sensor registry: kinds with their units first, then models. Everything is gathered
// once into two JSON arrays, and both outputs are made from them: --json prints the arrays whole,
// the text form reads selected fields back by key. The models must be registered before the
// registry is read. The helper writes an id as eight upper-case hex digits padded with zeros, so
// 0x1A2B becomes 00001A2B.
QString hexId(std::uint32_t id) { return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

VORLANE_CLI_COMMAND(cmdSensors, "sensors", "", "List the sensor kinds, models and units of measure")
{
    if (!ctx.args.isEmpty()) return ctx.fail("sensors takes no arguments");
    // Comes before the registry is fetched and counted, so that the loops below see the registered
    // models.
    RegisterEmbeddedSensorModels();
    const std::shared_ptr<IEmbeddedSensors> registry = GetEmbeddedSensors();
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    if (!registry || !units) return ctx.fail("the sensor registry is not available");

    QJsonArray kinds;
    for (int i = 0; i < registry->KindCount(); ++i) {
        const TMasterInfo kind = *registry->KindItem(i);
        QJsonArray kindUnits;
        // Units are looked up by the kind's guid; a kind without units keeps an empty array, so
        // the "units" key is present for every kind.
        for (const tagSensorUOM& unit : units->Units(kind.guid))
            kindUnits.append(QJsonObject{{"number", unit.number},
                                         {"name", unit.name},
                                         {"shortName", unit.shortName},
                                         {"fullName", unit.fullName}});
        kinds.append(QJsonObject{{"index", i},
                                 {"guid", kind.guid.toString()},
                                 {"id", hexId(kind.guid.data1)},
                                 {"code", kind.code},
                                 {"caption", kind.caption},
                                 {"units", kindUnits}});
    }
    QJsonArray models;
    for (int i = 0; i < registry->ModelCount(); ++i) {
        const tagApplicationSensor model = *registry->ModelItem(i);
        // The sample object is made only to ask for its class name and is destroyed at the end of
        // the pass. When no sensor comes back, "class" is an empty string and the model is still
        // listed.
        const std::unique_ptr<TSensor> sample = registry->CreateSensor(model.kind, model.model);
        models.append(QJsonObject{{"kind", model.kindCode},
                                  {"kindGuid", model.kind.toString()},
                                  {"guid", model.model.toString()},
                                  {"id", hexId(model.model.data1)},
                                  {"name", model.modelName},
                                  {"class", sample ? QString::fromLatin1(sample->ClassName()) : QString()},
                                  {"recorded", model.recorded},
                                  {"series", model.series != nullptr}});
    }

    // The JSON form carries more than the text: guids and the series flag appear only here.
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"kinds", kinds}, {"models", models}});
        return 0;
    }
    ctx.print(QStringLiteral("Kinds (%1):").arg(kinds.size()));
    for (const QJsonValue& v : kinds) {
        // The keys read here must match those inserted above. A key that is missing from a
        // QJsonObject gives no error, just an undefined value that prints as 0 or as empty text.
        const QJsonObject k = v.toObject();
        ctx.print(QStringLiteral("  %1 %2  %3 %4")
                      .arg(k["index"].toInt(), 2)
                      .arg(k["id"].toString())
                      .arg(k["code"].toString(), -5)
                      .arg(k["caption"].toString()));
        for (const QJsonValue& uv : k["units"].toArray()) {
            const QJsonObject unit = uv.toObject();
            ctx.print(QStringLiteral("        unit %1: %2 (%3) %4")
                          .arg(unit["number"].toInt())
                          .arg(unit["name"].toString(), unit["shortName"].toString(), unit["fullName"].toString()));
        }
    }
    ctx.print(QStringLiteral("Models (%1):").arg(models.size()));
    for (const QJsonValue& v : models) {
        const QJsonObject m = v.toObject();
        // Negative widths pad on the right, so kind and name line up as left-aligned columns; a
        // longer name is not cut and pushes the rest of its line along.
        ctx.print(QStringLiteral("  %1 %2  %3 %4%5")
                      .arg(m["kind"].toString(), -4)
                      .arg(m["id"].toString())
                      .arg(m["name"].toString(), -16)
                      .arg(m["class"].toString())
                      .arg(m["recorded"].toBool() ? QStringLiteral("  recorded") : QString()));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("sensors", "vorlane-cli sensors --json");
