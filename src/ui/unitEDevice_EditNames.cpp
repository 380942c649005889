/*
 * Asks for a name and a description in a small dialog. EditNames fills in the fields, runs the
 * dialog or the hook set in its place, and copies the texts back only after confirmation. Captions
 * the caller leaves empty, and the button texts, come from the locale's numbered strings or a
 * built-in text.
 */
#include "unitEDevice_EditNames.h"

#include "unitCore_SystemLocale.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An empty string counts as a missing entry, so the fallback serves both for no locale and for a
// number without text.
QString TableText(int number, const char* fallback)
{
    if (auto locale = GetSystemLocale()) {
        const QString s = locale->GetString(number);
        if (!s.isEmpty()) return s;
    }
    return QString::fromUtf8(fallback);
}

editnames::RunHook& TheHook()
{
    static editnames::RunHook hook;
    return hook;
}
}  // namespace

TfrmEDevice_EditNames::TfrmEDevice_EditNames(const QString& caption, const QString& nameLabel,
                                             const QString& descriptionLabel, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEDevice_EditNames"));
    setWindowTitle(caption.isEmpty() ? TableText(9204, "Изменение") : caption);
    lblName = new QLabel(nameLabel.isEmpty() ? TableText(9102, "Наименование") : nameLabel, this);
    editName = new QLineEdit(this);
    lblDescription = new QLabel(descriptionLabel.isEmpty() ? TableText(9103, "Описание") : descriptionLabel, this);
    editDescription = new QLineEdit(this);
    lblName->setBuddy(editName);
    lblDescription->setBuddy(editDescription);
    btnOK = new QPushButton(TableText(152, "OK"), this);
    btnCancel = new QPushButton(TableText(153, "Отмена"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblName);
    layout->addWidget(editName);
    layout->addWidget(lblDescription);
    layout->addWidget(editDescription);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The fields are at least as wide as the longer label.
    const int labels = std::max(lblName->sizeHint().width(), lblDescription->sizeHint().width());
    editName->setMinimumWidth(std::max(labels, 240));
    editDescription->setMinimumWidth(std::max(labels, 240));
    // The dialog is held at its size hint and cannot be resized, so the minimum widths above
    // decide how wide it is: a 300 pixel label gives 300 pixel fields, shorter labels give 240.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

// Both strings are input and output; a refusal leaves them untouched. The hook receives the dialog
// already filled and may change its fields before confirming.
bool EditNames(QString& name, QString& description, const QString& caption, const QString& nameLabel,
               const QString& descriptionLabel, QWidget* parent)
{
    TfrmEDevice_EditNames dialog(caption, nameLabel, descriptionLabel, parent);
    dialog.editName->setText(name);
    dialog.editDescription->setText(description);
    const bool confirmed = TheHook() ? TheHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed) return false;
    name = dialog.editName->text();
    description = dialog.editDescription->text();
    return true;
}

namespace editnames {
// An empty hook brings back the real dialog.
void SetRunHook(RunHook hook) { TheHook() = std::move(hook); }
}  // namespace editnames
