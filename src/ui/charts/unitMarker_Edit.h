#pragma once
// TfrmMarker_Edit: the marker dialog ("Изменение метки"): Begin and End as a date and a time of day
// each, the name (required) and the description. A marker without an end (End 0) keeps none unless
// the operator ticks "Конец" and sets one; unticking it takes the end away.
#include "unitMarkers.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class TfrmMarker_Edit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMarker_Edit(QWidget* parent = nullptr);
    // Shows the dialog on `data`; on OK the data takes the dialog's values and true is returned.
    bool Edit(TMarkerData& data);
    // Loads and takes back the values without showing (Edit does both around exec()).
    void Load(const TMarkerData& data);
    void Store(TMarkerData& data) const;
    bool OkEnabled() const;
    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* EndCheck() const { return m_hasEnd; }
    QTimeEdit* EndTimeEdit() const { return m_endTime; }

private:
    QDateEdit* m_beginDate;
    QTimeEdit* m_beginTime;
    QCheckBox* m_hasEnd;
    QDateEdit* m_endDate;
    QTimeEdit* m_endTime;
    QLineEdit* m_name;
    QPlainTextEdit* m_description;
    QPushButton* m_ok;
};
