/*
 * Loads a stored measurement's info and turns its owner and object bindings into the text a report
 * prints. Nothing is written to the result until the load has succeeded.
 */
#include "unitReports_Measurement.h"

#include "unitStorage.h"
#include "unitStorage_MeasureInfoMFD.h"

namespace reportbinding {

QString FormatItem(std::int32_t id, const QString& caption, bool showLetter)
{
    if (id == 0 && caption.trimmed().isEmpty()) return {};
    static const QString letters = QString::fromUtf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    const std::uint32_t raw = std::uint32_t(id);
    // The low 24 bits are the number and the high byte selects the letter: 0x0100002A gives 000042
    // and, with showLetter, the first letter of the alphabet. Six digits is a minimum, so larger
    // numbers print in full.
    QString text = QStringLiteral("%1").arg(raw & 0xFFFFFFu, 6, 10, QLatin1Char('0'));
    if (showLetter) {
        const std::uint32_t letter = raw >> 24;
        text += letter == 0 ? QStringLiteral("_") : letter <= 33 ? QString(letters.at(int(letter) - 1)) : QStringLiteral("?");
    }
    if (!caption.trimmed().isEmpty()) text += QStringLiteral(", ") + caption;
    return text;
}

}  // namespace reportbinding

bool ReadReportMeasurementInfo(const QString& fileName, TReportMeasurement* out)
{
    TStorage storage;
    storage.FileName = fileName;
    if (storage.Load() != 0) return false;
    TMeasureInfoMFD info;
    info.LoadFromStorage(storage);
    out->Name = info.Name.trimmed();
    // A start time the caller already has is kept; the file's value only fills a zero.
    if (info.OnTime != 0 && out->OnTime == 0) out->OnTime = info.OnTime;
    out->Shop = reportbinding::FormatItem(info.Shop.ID, info.Shop.Caption, false);
    out->Crew = reportbinding::FormatItem(info.Crew.ID, info.Crew.Caption, false);
    out->Area = reportbinding::FormatItem(info.Area.ID, info.Area.Caption, false);
    out->Brush = reportbinding::FormatItem(info.Brush.ID, info.Brush.Caption, true);
    out->Pore = reportbinding::FormatItem(info.Pore.ID, info.Pore.Caption, true);
    return true;
}
