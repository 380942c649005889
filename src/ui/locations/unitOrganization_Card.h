#pragma once
// TfrmOrganization_Card: the organization card ("Карточка предприятия [ ... ]"): name and address,
// the logo's file name with "Изменить", "Очистить", "Реально" (real size) and "Сжать" (fit), and
// the preview. OK stores the three values in IOrganization; Cancel discards them.
#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class TfrmOrganization_Card : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOrganization_Card(QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* FileEdit() const { return m_file; }
    // Takes a file as the logo (what "Изменить" does after the file dialog); the status of reading it.
    int SetLogoFile(const QString& fileName);
    void ClearLogo();
    void SetRealSize(bool real);
    bool RealSize() const { return m_real; }
    const QImage& Picture() const { return m_picture; }
    QLabel* Preview() const { return m_preview; }
    // Stores name, address and file name in IOrganization (OK).
    void Store();

    // Replaces the file dialog (tests): gives the chosen file, empty for none.
    static void SetFileHook(std::function<QString()> hook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPicture();
    void retranslate();

    QLineEdit* m_name;
    QLineEdit* m_address;
    QLineEdit* m_file;
    QLabel* m_preview;
    QLabel* m_status;
    QScrollArea* m_scroll;
    QImage m_picture;
    bool m_real = false;
    int m_logoStatus = 0;  // of the picture shown (IOrganization's logo status)
};
