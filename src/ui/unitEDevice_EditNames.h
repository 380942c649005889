#pragma once
// TfrmEDevice_EditNames: the small dialog that edits a name and a description (the main window uses
// it for a registered device's Name and Description). Two labelled edit fields, OK and Cancel; it
// sizes itself to its labels and fields.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEDevice_EditNames : public QDialog {
    Q_OBJECT
public:
    // Empty captions take the defaults [9204] "Изменение", [9102] "Наименование", [9103] "Описание".
    TfrmEDevice_EditNames(const QString& caption, const QString& nameLabel, const QString& descriptionLabel,
                          QWidget* parent = nullptr);

    QLabel* lblName;
    QLineEdit* editName;
    QLabel* lblDescription;
    QLineEdit* editDescription;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Shows the dialog with `name` and `description`; true when confirmed, with both updated (untouched
// otherwise).
bool EditNames(QString& name, QString& description, const QString& caption = {}, const QString& nameLabel = {},
               const QString& descriptionLabel = {}, QWidget* parent = nullptr);

namespace editnames {
// Replaces the modal run of the dialog (tests): the hook gets the prepared dialog and answers
// whether it was confirmed. An empty hook brings exec() back.
using RunHook = std::function<bool(TfrmEDevice_EditNames& dialog)>;
void SetRunHook(RunHook hook);
}  // namespace editnames
