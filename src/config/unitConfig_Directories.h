#pragma once
// The directories section: fifteen directory slots, each with a lookup name (for ResolveValue),
// slots 4 to 14 also published under a key, and the program's file extensions.
#include "unitConfig_Item.h"

#include <array>

class TConfigItemDirectories : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(QString DataPath READ DataPath WRITE SetDataPath)
    Q_PROPERTY(QString ExportPath READ ExportPath WRITE SetExportPath)
    Q_PROPERTY(QString ImportPath READ ImportPath WRITE SetImportPath)
    Q_PROPERTY(QString ImagesPath READ ImagesPath WRITE SetImagesPath)
    Q_PROPERTY(QString ShemePath READ ShemePath WRITE SetShemePath)
    Q_PROPERTY(QString ArchivePath READ ArchivePath WRITE SetArchivePath)
    Q_PROPERTY(QString ChartMaker READ ChartMaker WRITE SetChartMaker)
    Q_PROPERTY(QString ObjectPath READ ObjectPath WRITE SetObjectPath)
    Q_PROPERTY(QString OwnerPath READ OwnerPath WRITE SetOwnerPath)
    Q_PROPERTY(QString UpdatePath READ UpdatePath WRITE SetUpdatePath)
    Q_PROPERTY(QString ReportPath READ ReportPath WRITE SetReportPath)
public:
    static constexpr int kCount = 15;
    enum Slot {
        kRun = 0, kLog, kTemp, kCache, kData, kExport, kImport, kImages, kSheme, kArchive,
        kChartMarker, kObject, kOwner, kUpdate, kReport,
    };

    // Computes the defaults and creates the default folders (Data ... Report under Run; Temp and
    // Cache under the local application data); a folder that cannot be made stays a path.
    explicit TConfigItemDirectories(const QString& name, TConfigItem* parent = nullptr);

    QString Directory(int index) const;
    void SetDirectory(int index, const QString& path);

    // "Run", "Log", ... "Report": the slot's lookup name (index 0..14), empty out of range.
    static QString LookupName(int index);
    // Extension without the dot ("vl.data"), empty when the slot has none.
    static QString Extension(int index);
    // The slot whose lookup name equals `name` without regard to case, or -1.
    static int IndexOf(const QString& name);

    QString DataPath() const { return Directory(kData); }
    void SetDataPath(const QString& v) { SetDirectory(kData, v); }
    QString ExportPath() const { return Directory(kExport); }
    void SetExportPath(const QString& v) { SetDirectory(kExport, v); }
    QString ImportPath() const { return Directory(kImport); }
    void SetImportPath(const QString& v) { SetDirectory(kImport, v); }
    QString ImagesPath() const { return Directory(kImages); }
    void SetImagesPath(const QString& v) { SetDirectory(kImages, v); }
    QString ShemePath() const { return Directory(kSheme); }
    void SetShemePath(const QString& v) { SetDirectory(kSheme, v); }
    QString ArchivePath() const { return Directory(kArchive); }
    void SetArchivePath(const QString& v) { SetDirectory(kArchive, v); }
    // The key of the chart-marker slot is spelt without the "r"; its lookup name has it.
    QString ChartMaker() const { return Directory(kChartMarker); }
    void SetChartMaker(const QString& v) { SetDirectory(kChartMarker, v); }
    QString ObjectPath() const { return Directory(kObject); }
    void SetObjectPath(const QString& v) { SetDirectory(kObject, v); }
    QString OwnerPath() const { return Directory(kOwner); }
    void SetOwnerPath(const QString& v) { SetDirectory(kOwner, v); }
    QString UpdatePath() const { return Directory(kUpdate); }
    void SetUpdatePath(const QString& v) { SetDirectory(kUpdate, v); }
    QString ReportPath() const { return Directory(kReport); }
    void SetReportPath(const QString& v) { SetDirectory(kReport, v); }

private:
    std::array<QString, kCount> m_paths;
};
