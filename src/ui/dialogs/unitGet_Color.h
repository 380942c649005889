#pragma once
// TfrmGet_Color: asks for a colour (a picker with custom colours; a double click confirms).
#include <QDialog>

class QColorDialog;

class TfrmGet_Color : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGet_Color(QWidget* parent = nullptr);
    // The picked colour as 0x00BBGGRR.
    quint32 Colour() const;
    void SetPickerColour(const QColor& c);
    QColorDialog* Picker() const { return m_picker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColorDialog* m_picker;
};

// True on OK with the colour in `colour`; false leaves it as it was.
bool GetColor(QWidget* parent, quint32& colour);
