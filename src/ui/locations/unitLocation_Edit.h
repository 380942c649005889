#pragma once
// TfrmLocation_Edit: the edit dialog of one location: number (OK only when it is not 0 and not
// above 16 777 215), a one-letter field for pads and wells, Caption and Description.
// Letter field: a typed key is upper-cased and mapped through the letter table (Cyrillic letter or
// its Latin-layout key); a key outside the table beeps and clears the letter (index 0); Up / Down
// (keys or buttons) step through 0..33 cyclically.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmLocation_Edit : public QDialog {
    Q_OBJECT
public:
    // Empty caption: [9204] "Изменение".
    TfrmLocation_Edit(bool showLetter, const QString& caption = {}, QWidget* parent = nullptr);

    void SetID(std::uint32_t id);
    // letter << 24 | number (valid only when Accepted()).
    std::uint32_t ID() const;
    void SetCaptionText(const QString& text);
    void SetDescriptionText(const QString& text);
    QString CaptionText() const;
    QString DescriptionText() const;
    int LetterIndex() const { return m_letter; }
    void SetLetterIndex(int index);
    // Whether OK is enabled (a number from 1 to 16 777 215).
    bool Acceptable() const;
    QLineEdit* NumberEdit() const { return m_number; }
    QLineEdit* LetterEdit() const { return m_letterEdit; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    QLabel* ProblemLabel() const { return m_problem; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    bool m_showLetter;
    int m_letter = 0;
    QLineEdit* m_number;
    QLineEdit* m_letterEdit;
    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_caption;
    QLineEdit* m_description;
    QLabel* m_problem;
    QPushButton* m_ok;
};
