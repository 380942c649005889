#pragma once
// The scheme-parameters dialog: the scheme kind ("Прибор"), its name and description. In add mode
// the kind can be chosen (unless only one is registered); in edit mode it is shown read-only. OK is
// enabled only while the trimmed name is not empty.
#include "unitCore_GUID.h"

#include <QDialog>

class IApplicationEmbeddedShemes;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEmbeddedSheme;

class TfrmEmbeddedShemeEditParams : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    // `sheme`: the scheme being edited (edit mode) or the one whose kind to preset (add mode; may
    // be none).
    TfrmEmbeddedShemeEditParams(IApplicationEmbeddedShemes& library, Mode mode, const TEmbeddedSheme* sheme,
                                QWidget* parent = nullptr);

    // Presets the kind (add mode).
    void SetKind(const TEGUID& kind);
    TEGUID KindId() const;
    QString ShemeName() const;
    QString ShemeDescription() const;

    QComboBox* kind = nullptr;
    QLineEdit* name = nullptr;
    QPlainTextEdit* description = nullptr;
    QPushButton* okButton = nullptr;

private:
    void updateOk();
};
