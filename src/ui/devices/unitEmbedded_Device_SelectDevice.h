#pragma once
// TfrmEDevice_SelectDevice: the device choice the device manager shows when a search found devices -
// a grid of the located entries (type, number, version, connection); the answer is the index of the
// entry the user picked.
#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;
class TEDeviceLocateList;

class TfrmEDevice_SelectDevice : public QDialog {
    Q_OBJECT
public:
    TfrmEDevice_SelectDevice(const TEDeviceLocateList& list, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    // The picked entry when OK may take it, else -1 (no row, or a row of another model than the
    // list's wanted one).
    int Chosen() const;
    // Whether OK may take the row: an entry of the list, and of the wanted model when one is wanted.
    bool Acceptable(int row) const;
    QPushButton* OkButton() const { return m_ok; }
    // The text of a cell: "N/A" when the entry cannot be found.
    static QString CellText(const TEDeviceLocateList& list, int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitLastColumn();
    int SelectedRow() const;

    const TEDeviceLocateList& m_list;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
};

// The index of the chosen entry; -1 for an empty list or an OK without an acceptable row, -2 when
// the user cancelled ("Отказ пользователя").
int ChooseDevice(const TEDeviceLocateList& list, QWidget* parent = nullptr);

namespace selectdevice {
// Replaces the modal exec(): the hook gets the prepared dialog and answers QDialog's result.
void SetRunHook(std::function<int(TfrmEDevice_SelectDevice& dialog)> hook);
}  // namespace selectdevice
