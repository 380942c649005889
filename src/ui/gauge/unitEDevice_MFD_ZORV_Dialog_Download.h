#pragma once
// TfrmEDevice_MFD_ZORV_Dialog_Download: the download dialog of a gauge. Lists the gauge's
// measurement directory with each entry's state against the stored files, lets the operator
// choose (all, none, the new ones) and downloads the chosen entries into the measurement
// database. The work itself is the download service's (TZORVDownload); the window shows its
// entries, its focus and its messages, asks "Прервать выгрузку?" when the progress window's
// cancel is pressed, and refreshes the dictionary once it closes.
#include <QDialog>
#include <QPointer>

#include <memory>

class IApplicationDB;
class IConnectDevices;
class QAction;
class QTableWidget;
class QToolBar;
class TEDevice;
class TZORVDownload;
struct TOnChangeMessage;

class TfrmEDevice_MFD_ZORV_Dialog_Download : public QDialog {
    Q_OBJECT
public:
    enum Column { colCheck, colTime, colCount, colSize, colStored, colActions, colCount_ };
    static QString SubscriptionName() { return QStringLiteral("ZORV Download Dialog"); }
    static QString ErrorPlaceId() { return QStringLiteral("{B170CA7C-6974-4683-8148-B69922D786CE}"); }
    static QString EntryPlaceId() { return QStringLiteral("{A60ADB11-E93E-4BCF-98C5-5965CC393AAB}"); }

    // `parentDialog`: the gauge dialog that opened it (none when opened from elsewhere).
    TfrmEDevice_MFD_ZORV_Dialog_Download(QWidget* parentDialog, TEDevice* device, std::shared_ptr<IApplicationDB> db = {});
    ~TfrmEDevice_MFD_ZORV_Dialog_Download() override;

    // The opening checks (0 or the code); on 0 the caption is set and device events are followed.
    int Prepare();

    // The actions' work (the tool bar runs them).
    int ReadDirectory();
    void SelectAll();
    void UnselectAll();
    void SelectNew();
    void Download();
    // Asks the running download to stop at its next block (as the progress window's cancel does).
    void RequestAbort() { m_abortRequested = true; }

    void UpdateActions();
    // Re-reads every row from the entries.
    void RefreshGrid();
    void HandleDeviceEvent(int code, const TOnChangeMessage& record);

    bool Running() const;
    bool Connected() const;
    TZORVDownload& Service() { return *m_download; }
    QTableWidget* Grid() const { return m_grid; }
    // The texts of a column, row by row.
    QStringList Column(int column) const;
    // The messages shown so far (also shown as boxes).
    const QStringList& Messages() const { return m_messages; }

    QAction* actReload;
    QAction* actSelectAll;
    QAction* actUnSelectAll;
    QAction* actSelectNew;
    QAction* actDownload;
    QAction* actEraseStorage;
    QAction* actClose;

    // Closing while a command runs ends the command first (a download is abandoned).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillRow(int row);
    void Focus(int row);
    void Message(const QString& text, bool error);
    void FinishRun();
    // "Устройство было отключено" when this dialog has it to tell (opened without the gauge dialog).
    void TellLost();

    std::unique_ptr<TZORVDownload> m_download;
    QPointer<QWidget> m_parentDialog;
    const void* m_deviceKey = nullptr;
    std::shared_ptr<IConnectDevices> m_manager;
    bool m_subscribed = false;
    bool m_firstShown = false;
    bool m_busy = false;
    bool m_closePending = false;
    bool m_abortRequested = false;
    bool m_filling = false;
    bool m_lost = false;
    bool m_tellLost = false;  // the unplug is told once the running command has ended
    QStringList m_messages;
    QToolBar* m_toolbar;
    QTableWidget* m_grid;
};

// Opens the download dialog modally. The device's failed checks give the logged error box and their
// code; 0 once the dialog has been shown and closed (then the dictionary refreshes).
int ShowDownloadDialog(QWidget* parentDialog, TEDevice* device);
