#pragma once
// The scheme check dialog: one row per task (number, grid line, what the scheme check says of it);
// "Закрыть" is enabled once the pass over the tasks has run, 100 ms after the dialog shows.
#include <QDialog>

class QPushButton;
class QTableWidget;
class TEDeviceZORVSheme;
class TEmbeddedSheme;

class TfrmEDevice_MFD_ZORV_Sheme_Check : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEDevice_MFD_ZORV_Sheme_Check(const TEDeviceZORVSheme& sheme, QWidget* parent = nullptr);

    // The pass over the tasks (run by the timer; tests may call it at once).
    void RunCheck();
    bool Checked() const { return m_checked; }
    QTableWidget* Grid() const { return m_grid; }
    QPushButton* CloseButton() const { return m_close; }

    // -2 after the pass, -1 when closed before it.
    int Result() const { return m_checked ? -2 : -1; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    const TEDeviceZORVSheme& m_sheme;
    QTableWidget* m_grid;
    QPushButton* m_close;
    bool m_checked = false;
    bool m_started = false;
};

// The scheme's check hook: runs the dialog, answers its result.
int CheckShemeDialog(TEmbeddedSheme& sheme, QWidget* parent = nullptr);
