/*
 * Builds the dialog that asks for a scheme's kind, name and description. The constructor fills the
 * kinds, connects the signals, presets the fields from the given scheme and then sets the OK
 * button's first state. Nothing is written to the scheme here; the caller reads the values back
 * through KindId, ShemeName and ShemeDescription.
 */
#include "unitSchemes_EditParams.h"

#include "unitEmbedded_Sheme_Manager.h"

#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

}  // namespace

TfrmEmbeddedShemeEditParams::TfrmEmbeddedShemeEditParams(IApplicationEmbeddedShemes& library, Mode mode,
                                                         const TEmbeddedSheme* sheme, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr8(mode == Mode::Add ? "Добавить схему" : "Изменить схему"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    kind = new QComboBox(this);
    // The kinds by name, sorted; the item data is the kind's identifier text.
    std::vector<const TEmbeddedShemeIdentify*> kinds;
    for (int i = 0; i < library.KindCount(); ++i)
        if (const TEmbeddedShemeIdentify* k = library.Kind(i)) kinds.push_back(k);
    // Kinds with equal names keep the library's order.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto* a, const auto* b) { return QString::localeAwareCompare(a->Name, b->Name) < 0; });
    // The identifier travels as text; SetKind searches for it and KindId parses it back.
    for (const TEmbeddedShemeIdentify* k : kinds) kind->addItem(k->Name, k->Identifier.toString());
    name = new QLineEdit(this);
    name->setMaxLength(255);
    description = new QPlainTextEdit(this);
    // Tab leaves the field instead of inserting a tab character.
    description->setTabChangesFocus(true);
    description->setMinimumHeight(80);
    form->addRow(tr8("Прибор"), kind);
    form->addRow(tr8("Наименование"), name);
    form->addRow(tr8("Описание"), description);
    v->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton = new QPushButton(tr8("OK"), this);
    okButton->setObjectName(QStringLiteral("_BTNOK"));
    okButton->setDefault(true);
    auto* cancel = new QPushButton(tr8("Отмена"), this);
    cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] {
        // Repeats the test behind the button's enabled state, so a blank name is not accepted by
        // this handler.
        if (!ShemeName().isEmpty()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(name, &QLineEdit::textChanged, this, [this] { updateOk(); });

    if (sheme) {
        // A scheme without a kind object falls back to its stored DeviceUID.
        SetKind(sheme->Kind() ? sheme->Kind()->Identifier : sheme->DeviceUID);
        // In add mode only the kind is taken over; the name stays blank and OK starts disabled.
        if (mode == Mode::Edit) {
            name->setText(sheme->Name);
            description->setPlainText(sheme->Description);
        }
    }
    // Needs the filled list: with one kind or none there is nothing to choose.
    kind->setEnabled(mode == Mode::Add && kind->count() > 1);
    resize(420, 240);
    PrepareForm(this);
    // Needed in add mode, where no textChanged has fired yet to set the button.
    updateOk();
}

void TfrmEmbeddedShemeEditParams::SetKind(const TEGUID& id)
{
    const int index = kind->findData(id.toString());
    // An identifier that is not in the list leaves the current choice as it is.
    if (index >= 0) kind->setCurrentIndex(index);
}

TEGUID TfrmEmbeddedShemeEditParams::KindId() const
{
    // Text that does not parse as an identifier yields a default TEGUID.
    return TEGUID::fromString(kind->currentData().toString()).value_or(TEGUID());
}

// Trimmed here, so the OK test and the caller see the same name: "  ab " gives "ab", and spaces
// alone count as empty. The description is returned untrimmed.
QString TfrmEmbeddedShemeEditParams::ShemeName() const { return name->text().trimmed(); }

QString TfrmEmbeddedShemeEditParams::ShemeDescription() const { return description->toPlainText(); }

void TfrmEmbeddedShemeEditParams::updateOk() { okButton->setEnabled(!ShemeName().isEmpty()); }
