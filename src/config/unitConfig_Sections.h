#pragma once
// The sections of the system configuration (Configuration.Options, .Main, .ShemeSetup, ...). Each
// published property is one key of the file; the declaration order is the order in the file.
#include "unitConfig_Item.h"

#include <functional>

// The organization card lives in IOrganization (locations area, above this one). It binds itself
// here when it is created; without a binding the section keeps the values on its own.
struct TOrganizationBinding {
    enum Field { kName = 0, kAddress = 1, kImageFileName = 2 };
    std::function<QString(int field)> get;
    std::function<void(int field, const QString& value)> set;
};

class TConfigItemOrganization : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(QString Name READ OrgName WRITE SetOrgName)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString ImageFileName READ ImageFileName WRITE SetImageFileName)
public:
    using TConfigItem::TConfigItem;
    // Installs (or, with an empty binding, removes) the process-wide organization binding.
    static void SetBinding(TOrganizationBinding binding);

    QString OrgName() const { return get(TOrganizationBinding::kName); }
    void SetOrgName(const QString& v) { set(TOrganizationBinding::kName, v); }
    QString Address() const { return get(TOrganizationBinding::kAddress); }
    void SetAddress(const QString& v) { set(TOrganizationBinding::kAddress, v); }
    QString ImageFileName() const { return get(TOrganizationBinding::kImageFileName); }
    void SetImageFileName(const QString& v) { set(TOrganizationBinding::kImageFileName, v); }

private:
    QString get(int field) const;
    void set(int field, const QString& value);
    QString m_values[3];
};

class TConfigItemUpdateServer : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(QString Server READ Server WRITE SetServer)
    Q_PROPERTY(uint Port READ Port WRITE SetPort)
public:
    // The maker's update server is a setting; the program ships the loopback address until the
    // installation sets the real one.
    static constexpr const char* kDefaultServer = "127.0.0.1";
    static constexpr uint kDefaultPort = 7001;

    using TConfigItem::TConfigItem;
    QString Server() const { return m_server; }
    void SetServer(const QString& v) { m_server = v; }
    uint Port() const { return m_port; }
    void SetPort(uint v) { m_port = v; }

private:
    QString m_server = QString::fromLatin1(kDefaultServer);
    uint m_port = kDefaultPort;
};

class TConfigItemColumnsList;

class TConfigItemDictView : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER m_width)
    Q_PROPERTY(bool Visible MEMBER m_visible)
    Q_PROPERTY(int Page MEMBER m_page)
    Q_PROPERTY(int SortBy MEMBER m_sortBy)
    Q_PROPERTY(int SortDirect MEMBER m_sortDirect)
    Q_PROPERTY(int LastYear MEMBER m_lastYear)
    Q_PROPERTY(int LastMonth MEMBER m_lastMonth)
    Q_PROPERTY(int LastDay MEMBER m_lastDay)
public:
    explicit TConfigItemDictView(const QString& name, TConfigItem* parent = nullptr);
    TConfigItemColumnsList* Columns() const { return m_columns; }

    int m_width = 0;  // 0 keeps the designed width
    bool m_visible = true;
    int m_page = 0;
    int m_sortBy = 0;
    int m_sortDirect = 0;
    int m_lastYear = 0;
    int m_lastMonth = 0;
    int m_lastDay = 0;

private:
    TConfigItemColumnsList* m_columns;
};

class TConfigItemMeasuresView : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(TMeasuresVide Vide MEMBER m_vide)
    Q_PROPERTY(int Page MEMBER m_page)
    Q_PROPERTY(int SortBy MEMBER m_sortBy)
    Q_PROPERTY(int SortDirect MEMBER m_sortDirect)
public:
    enum TMeasuresVide { dvGrid, dvExtGrid, dvTumbnail };
    Q_ENUM(TMeasuresVide)

    explicit TConfigItemMeasuresView(const QString& name, TConfigItem* parent = nullptr);
    TConfigItemColumnsList* Columns() const { return m_columns; }

    TMeasuresVide m_vide = dvGrid;
    int m_page = 0;
    int m_sortBy = 0;
    int m_sortDirect = 0;

private:
    TConfigItemColumnsList* m_columns;
};

class TConfigItemConnectVidget : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Height MEMBER m_height)
public:
    using TConfigItem::TConfigItem;
    int m_height = 128;
};

// Configuration.Main: the main window's placement and its panels.
class TConfigItemMain : public TConfigItem_FormPlace {
    Q_OBJECT
public:
    explicit TConfigItemMain(const QString& name, TConfigItem* parent = nullptr);
    TConfigItemDictView* DictView() const { return m_dictView; }
    TConfigItemMeasuresView* MeasuresView() const { return m_measuresView; }
    TConfigItemConnectVidget* ConnectVidget() const { return m_connectVidget; }

private:
    TConfigItemDictView* m_dictView;
    TConfigItemMeasuresView* m_measuresView;
    TConfigItemConnectVidget* m_connectVidget;
};

// Configuration.ShemeSetup: the scheme library window.
class TConfigItemShemeSetup : public TConfigItem_FormPlace {
    Q_OBJECT
    Q_PROPERTY(bool EmptyShemes MEMBER m_emptyShemes)
    Q_PROPERTY(int QueryListWidth MEMBER m_queryListWidth)
public:
    using TConfigItem_FormPlace::TConfigItem_FormPlace;
    bool m_emptyShemes = true;  // offer the default schemes when the library is empty
    int m_queryListWidth = 0;   // 0: as designed
};

// Configuration.ObjectSetup and Configuration.OwnerSetup: the location setup windows.
class TConfigItemLocationSetup : public TConfigItem_FormPlace {
    Q_OBJECT
    Q_PROPERTY(int MainColumn MEMBER m_mainColumn)
    Q_PROPERTY(int CaptionWidth MEMBER m_captionWidth)
    Q_PROPERTY(int SortOrder MEMBER m_sortOrder)
    Q_PROPERTY(int SortDirect MEMBER m_sortDirect)
public:
    using TConfigItem_FormPlace::TConfigItem_FormPlace;
    int m_mainColumn = 0;
    int m_captionWidth = 0;
    int m_sortOrder = 0;
    int m_sortDirect = 0;
};
