#pragma once
// TfrmEDevice_SelectDevice: the device choice the device manager shows when a search found devices -
// a grid of the located entries (type, number, version, connection); the answer is the index of the
// entry the user picked.
#include <QDialog>

#include <functional>

class QTableWidget;
class TEDeviceLocateList;

class TfrmEDevice_SelectDevice : public QDialog {
    Q_OBJECT
public:
    TfrmEDevice_SelectDevice(const TEDeviceLocateList& list, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    // The picked entry, or -2 when nothing acceptable is selected.
    int Chosen() const;
    // The text of a cell: "N/A" when the entry cannot be found.
    static QString CellText(const TEDeviceLocateList& list, int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitLastColumn();

    const TEDeviceLocateList& m_list;
    QTableWidget* m_grid = nullptr;
};

// The index of the chosen entry; -1 for an empty list, -2 when the user cancelled ("Отказ
// пользователя") or picked nothing acceptable.
int ChooseDevice(const TEDeviceLocateList& list, QWidget* parent = nullptr);

namespace selectdevice {
// Replaces the modal exec(): the hook gets the prepared dialog and answers QDialog's result.
void SetRunHook(std::function<int(TfrmEDevice_SelectDevice& dialog)> hook);
}  // namespace selectdevice
