#pragma once
// TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit: "Данные измерения", the dialog in which the operator
// changes a stored measurement's name, description and its owner (shop, crew) and object (field,
// pad, well) bindings. The bindings are chosen in the location pickers; the info is changed only
// on OK.
//
// EditMeasurement(info) shows it modally and, on OK, writes the edits into the info (the caller
// saves the measurement).
#include "unitLocation_Tree.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMeasureInfoMFD;

class TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit : public QDialog {
    Q_OBJECT
public:
    // The pickers "Привязать" opens; they answer true with the chosen location's record.
    using TOwnerPicker = std::function<bool(TLocationOwnerData& chosen, QWidget* parent)>;
    using TObjectPicker = std::function<bool(TLocationObjectData& chosen, QWidget* parent)>;

    // Shows the info's name, description and the bindings its IDs name in the process's location
    // managers (loaded on first use).
    explicit TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit(const TMeasureInfoMFD& info, QWidget* parent = nullptr);
    ~TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit() override;

    // Replaces the location pickers of this dialog (the screens tour and tests); empty: the
    // process's default ones.
    void SetPickers(TOwnerPicker owner, TObjectPicker object);
    // The pickers every new dialog starts with; empty: the location windows (PickOwner, PickObject).
    static void SetDefaultPickers(TOwnerPicker owner, TObjectPicker object);

    // Writes the edits into the info: name and description; for each binding, the items of the
    // levels it has. When the operator picked a binding here, the levels below it are cleared, so a
    // pad chosen alone never keeps a well of another pad.
    void SaveTo(TMeasureInfoMFD& info) const;

    const TLocationOwnerData& OwnerBinding() const { return m_owner; }
    const TLocationObjectData& ObjectBinding() const { return m_object; }
    // The shown texts of a level (owner 1..2, object 1..3).
    QString OwnerText(int level) const;
    QString ObjectText(int level) const;

    QLineEdit* editName = nullptr;
    QLineEdit* editDescription = nullptr;
    QPushButton* btnOwnerBind = nullptr;
    QPushButton* btnObjectBind = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The text of a bound item: its displayed number and caption; the "no binding" text when the
    // part is empty.
    static QString BindingText(const TLocationPart& part, bool showLetter);
    static QString NoBindingText();

private:
    void pickOwner();
    void pickObject();
    void showBindings();

    TLocationOwnerData m_owner;
    TLocationObjectData m_object;
    bool m_ownerPicked = false;
    bool m_objectPicked = false;
    TOwnerPicker m_pickOwner;
    TObjectPicker m_pickObject;

    QGroupBox* m_groupCommon = nullptr;
    QGroupBox* m_groupOwner = nullptr;
    QGroupBox* m_groupObject = nullptr;
    QLineEdit* m_ownerFields[2] = {};
    QLineEdit* m_objectFields[3] = {};
};

// Shows the dialog for the info; on OK writes the edits back into it and answers true.
bool EditMeasurement(TMeasureInfoMFD& info, QWidget* parent = nullptr);

// A stored measurement file edited in the dialog: measureedit::EditMeasureFile with the dialog as
// the editor (0 saved, 1 cancelled, or the code of the failed load or save).
int EditMeasurementFile(const QString& fileName, QWidget* parent = nullptr);

// A measurement of the database's list edited in the dialog: measureedit::EditStoredMeasure with
// the dialog as the editor (the file and its cache; the item's info back as it was on a failure).
class TMeasureData_MFD_ZORV;
int EditStoredMeasurement(TMeasureData_MFD_ZORV& item, QWidget* parent = nullptr);
