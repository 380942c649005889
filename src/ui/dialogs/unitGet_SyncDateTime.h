#pragma once
// TfrmGet_SyncDateTime: the clock value to send to a gauge - typed by hand, or the system clock.
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QTimer;

class TfrmGet_SyncDateTime : public QDialog {
    Q_OBJECT
public:
    // An invalid value starts both fields at the current moment.
    explicit TfrmGet_SyncDateTime(const QDateTime& value, QWidget* parent = nullptr);
    // The whole days of the date field plus the time of day of the time field.
    QDateTime Value() const;
    bool SystemChosen() const;
    void ChooseManual();   // F2
    void ChooseSystem();   // F3
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QLabel* SystemTimeLine() const { return m_systemLine; }
    // Refreshes the system-time line (every 1000 ms while open).
    void RefreshSystemTime();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateEnabled();

    QRadioButton* m_manual;
    QRadioButton* m_system;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QLabel* m_systemLine;
    QTimer* m_timer;
};

// True on OK; `useSystem` tells that the system clock is to be sent instead of `value`.
bool GetSyncDateTime(QWidget* parent, QDateTime& value, bool& useSystem);
