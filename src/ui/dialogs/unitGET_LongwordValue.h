#pragma once
// TfrmGet_LongwordValue: asks for an unsigned 32-bit number.
#include <QDialog>

class QLabel;
class QLineEdit;

class TfrmGet_LongwordValue : public QDialog {
    Q_OBJECT
public:
    // Empty caption / label take strings 9402 "Введите значение" / 9401 "Значение".
    TfrmGet_LongwordValue(quint32 value, const QString& caption, const QString& label, QWidget* parent = nullptr);
    // The number in the field; false when it is empty or beyond 4294967295.
    bool Value(quint32* value) const;
    QLineEdit* Edit() const { return m_edit; }
    QLabel* Label() const { return m_label; }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
};

bool GetLongwordValue(QWidget* parent, quint32& value, const QString& caption = {}, const QString& label = {});
