/*
 * Builds a dialog for editing a stored measurement's name, description and its owner and object
 * bindings, and wraps it for callers that hold an info, a file or a database item. The constructor
 * turns the info's IDs into location records, the pickers may replace those records, and
 * showBindings mirrors them in read-only fields. Nothing reaches the info until SaveTo, which
 * EditMeasurement calls only after the dialog was accepted. The picked flags decide whether levels
 * missing from a binding are kept or emptied.
 */
#include "unitEDevice_MFD_ZORV_Dialog_MeasureEdit.h"

#include "unitCore_SystemLocale.h"
#include "unitLocation_Services.h"
#include "unitLocation_Windows.h"
#include "unitMeasure_EditStored.h"
#include "unitRES_controls.h"
#include "unitStorage_MeasureInfoMFD.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A numbered text of the string table, or the built-in one when the table lacks it.
QString TableText(int number, const char* builtin)
{
    // A missing locale object and an empty string in the table both lead to the built-in text, so
    // a label is not left blank for want of a table entry.
    if (auto locale = GetSystemLocale()) {
        const QString s = locale->GetString(number);
        if (!s.isEmpty()) return s;
    }
    return QString::fromUtf8(builtin);
}

// The binding the info's IDs name: the deepest location of an unbroken chain from the top (each
// found under the one above it). A level whose ID no location has ends the chain.
template <class Data, class Manager>
Data BindingOf(Manager* manager, const std::vector<std::uint32_t>& ids)
{
    // With no manager, or when the first ID is not found, this default record is returned and the
    // fields show the "no binding" text.
    Data data;
    if (!manager) return data;
    // The store is filled on first use; resolving IDs before the load would find no locations to
    // match.
    if (!manager->Loaded()) manager->Load();
    const std::vector<const TLocation*> chain = manager->Store().ResolveIds(ids);
    const TLocation* deepest = nullptr;
    // The parent check stops a mismatched chain. With IDs 5, 12, 40, if 12 exists but lies under
    // 7, the loop breaks at i = 1 and the binding is location 5 alone, although 40 may exist too.
    for (size_t i = 0; i < std::min(chain.size(), ids.size()); ++i) {
        if (!chain[i] || (i > 0 && chain[i]->Parent() != chain[i - 1])) break;
        deepest = chain[i];
    }
    if (deepest) data = manager->RecordOf(*deepest);
    return data;
}

// Copies a binding's levels into the info's items; with `clearBelow`, the levels the binding does
// not have are emptied instead of kept.
template <class Data>
void ApplyBinding(const Data& data, TMeasureInfoItem* const* items, int count, bool clearBelow)
{
    // For a binding of Level 1 and count 3, item 1 is overwritten and items 2 and 3 are either
    // reset or left alone, depending on clearBelow. Leaving them alone matters when the stored IDs
    // could not be resolved: renaming the measurement then does not erase them.
    for (int level = 1; level <= count; ++level) {
        TMeasureInfoItem& item = *items[level - 1];
        if (level <= data.Level) {
            item.ID = std::int32_t(data.Part(level).ID);
            item.Caption = data.Part(level).Caption;
        } else if (clearBelow) {
            item = TMeasureInfoItem{};
        }
    }
}

// The pickers a new dialog copies at construction. An empty function means the standard location
// window.
struct TDefaultPickers {
    TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::TOwnerPicker owner;
    TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::TObjectPicker object;
};

// A function-local static exists from its first use, so the pickers can be set before or after
// other static objects are built. All callers get the same instance.
TDefaultPickers& DefaultPickers()
{
    static TDefaultPickers pickers;
    return pickers;
}

// The binding fields cannot be typed into: their text is derived from the location records, and
// SaveTo reads the records rather than the text.
QLineEdit* ReadOnlyField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setMinimumWidth(300);
    return edit;
}
}  // namespace

// Widgets are built first, then the texts and bindings are loaded, and PrepareForm runs last, when
// the buttons it looks after exist.
TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit(const TMeasureInfoMFD& info,
                                                                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_MeasureEdit"));
    setWindowTitle(ResText("Данные измерения"));

    m_groupCommon = new QGroupBox(ResText("Общие"), this);
    editName = new QLineEdit(m_groupCommon);
    editName->setObjectName(QStringLiteral("editName"));
    editName->setMinimumWidth(300);
    editDescription = new QLineEdit(m_groupCommon);
    editDescription->setObjectName(QStringLiteral("editDescription"));
    auto* common = new QFormLayout(m_groupCommon);
    common->addRow(TableText(9102, "Наименование"), editName);
    common->addRow(TableText(9103, "Описание"), editDescription);

    m_groupOwner = new QGroupBox(ResText("Исполнитель"), this);
    m_ownerFields[0] = ReadOnlyField(m_groupOwner, "editShop");
    m_ownerFields[1] = ReadOnlyField(m_groupOwner, "editCrew");
    btnOwnerBind = new QPushButton(ResText("Привязать"), m_groupOwner);
    btnOwnerBind->setObjectName(QStringLiteral("btnOwnerBind"));
    // In a QDialog, push buttons are auto-default unless told otherwise. Switching that off keeps
    // Enter in the name field from opening a location picker.
    btnOwnerBind->setAutoDefault(false);
    auto* owner = new QFormLayout(m_groupOwner);
    owner->addRow(ResText("Цех"), m_ownerFields[0]);
    owner->addRow(ResText("Бригада"), m_ownerFields[1]);
    auto* ownerButtons = new QHBoxLayout;
    ownerButtons->addStretch(1);
    ownerButtons->addWidget(btnOwnerBind);
    owner->addRow(ownerButtons);

    m_groupObject = new QGroupBox(ResText("Объект"), this);
    m_objectFields[0] = ReadOnlyField(m_groupObject, "editArea");
    m_objectFields[1] = ReadOnlyField(m_groupObject, "editBrush");
    m_objectFields[2] = ReadOnlyField(m_groupObject, "editPore");
    btnObjectBind = new QPushButton(ResText("Привязать"), m_groupObject);
    btnObjectBind->setObjectName(QStringLiteral("btnObjectBind"));
    btnObjectBind->setAutoDefault(false);
    auto* object = new QFormLayout(m_groupObject);
    object->addRow(ResText("Месторождение"), m_objectFields[0]);
    object->addRow(ResText("Куст"), m_objectFields[1]);
    object->addRow(ResText("Скважина"), m_objectFields[2]);
    auto* objectButtons = new QHBoxLayout;
    objectButtons->addStretch(1);
    objectButtons->addWidget(btnObjectBind);
    object->addRow(objectButtons);

    // The form preparation gives these their captions and makes them accept / reject the dialog.
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("_BTNOK"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    // Groups stacked 8 pixels apart, 16 from the edges, all as wide as the widest.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(m_groupCommon);
    layout->addWidget(m_groupOwner);
    layout->addWidget(m_groupObject);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // All the labels in one column width, so the three groups line up.
    int labelWidth = 0;
    // The first pass only measures, because the common width is unknown until the labels of all
    // three forms were seen. The button rows have no label item and are skipped.
    for (QFormLayout* form : {common, owner, object})
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
    // The second pass applies the widest value found, whichever group it came from.
    for (QFormLayout* form : {common, owner, object})
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                item->widget()->setMinimumWidth(labelWidth);

    connect(btnOwnerBind, &QPushButton::clicked, this, &TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::pickOwner);
    connect(btnObjectBind, &QPushButton::clicked, this, &TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::pickObject);

    // The defaults are copied, so a later SetDefaultPickers affects new dialogs but not one
    // already open.
    m_pickOwner = DefaultPickers().owner;
    m_pickObject = DefaultPickers().object;
    editName->setText(info.Name);
    editDescription->setText(info.Description);
    // IDs are listed from the top level down, the order BindingOf checks parents in. They are
    // stored signed and looked up unsigned; ApplyBinding converts them back.
    m_owner = BindingOf<TLocationOwnerData>(GetApplicationEmbeddedLocationOwner().get(),
                                            {std::uint32_t(info.Shop.ID), std::uint32_t(info.Crew.ID)});
    m_object = BindingOf<TLocationObjectData>(
        GetApplicationEmbeddedLocationObject().get(),
        {std::uint32_t(info.Area.ID), std::uint32_t(info.Brush.ID), std::uint32_t(info.Pore.ID)});
    showBindings();

    PrepareForm(this);
}

TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::~TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit() = default;

// An empty function passed here makes the next pick open PickOwner or PickObject directly.
void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::SetPickers(TOwnerPicker owner, TObjectPicker object)
{
    m_pickOwner = std::move(owner);
    m_pickObject = std::move(object);
}

void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::SetDefaultPickers(TOwnerPicker owner, TObjectPicker object)
{
    DefaultPickers() = {std::move(owner), std::move(object)};
}

QString TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::NoBindingText()
{
    return QStringLiteral("--- ") + ResText("Нет привязки") + QStringLiteral(" ---");
}

// A part counts as unbound only if its ID is 0 and its caption is empty. An ID of 0 with a caption
// is still shown with its number, and a part without a caption shows the number alone.
QString TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::BindingText(const TLocationPart& part, bool showLetter)
{
    if (part.ID == 0 && part.Caption.isEmpty()) return NoBindingText();
    const QString number = TDictItem::FormatID(part.ID, showLetter);
    return part.Caption.isEmpty() ? number : number + QLatin1Char(' ') + part.Caption;
}

// Levels count from 1 while the array counts from 0; a level outside the range gives an empty
// string instead of reading past the array.
QString TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::OwnerText(int level) const
{
    return level >= 1 && level <= 2 ? m_ownerFields[level - 1]->text() : QString();
}

QString TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::ObjectText(int level) const
{
    return level >= 1 && level <= 3 ? m_objectFields[level - 1]->text() : QString();
}

// Levels deeper than the binding get the "no binding" text. An object of Level 2 shows its field
// and pad, and the well reads as unbound.
void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::showBindings()
{
    for (int level = 1; level <= 2; ++level)
        m_ownerFields[level - 1]->setText(level <= m_owner.Level ? BindingText(m_owner.Part(level), false)
                                                                 : NoBindingText());
    // Pads and wells show their letter; fields do not.
    for (int level = 1; level <= 3; ++level)
        m_objectFields[level - 1]->setText(level <= m_object.Level ? BindingText(m_object.Part(level), level > 1)
                                                                   : NoBindingText());
}

void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::pickOwner()
{
    // The picker fills a local record, so a cancelled choice or one with a level outside 1 to 2
    // leaves the present binding untouched.
    TLocationOwnerData chosen;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit> self(this);
    const bool picked = m_pickOwner ? m_pickOwner(chosen, this) : PickOwner(chosen, this);
    // The picker runs its own event loop: the dialog may have gone meanwhile.
    if (!self || !picked || chosen.Level < 1 || chosen.Level > 2) return;
    m_owner = chosen;
    // From here on SaveTo empties the levels the new binding lacks, since the old ones belonged to
    // another branch of the tree.
    m_ownerPicked = true;
    showBindings();
}

// Works as pickOwner does, with up to three levels to match the three object fields.
void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::pickObject()
{
    TLocationObjectData chosen;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit> self(this);
    const bool picked = m_pickObject ? m_pickObject(chosen, this) : PickObject(chosen, this);
    if (!self || !picked || chosen.Level < 1 || chosen.Level > 3) return;
    m_object = chosen;
    m_objectPicked = true;
    showBindings();
}

void TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit::SaveTo(TMeasureInfoMFD& info) const
{
    info.Name = editName->text();
    info.Description = editDescription->text();
    // The array order is the level order ApplyBinding relies on: index 0 receives level 1.
    // Swapping entries would store a crew as a shop.
    TMeasureInfoItem* const owner[] = {&info.Shop, &info.Crew};
    TMeasureInfoItem* const object[] = {&info.Area, &info.Brush, &info.Pore};
    // Each binding has its own flag, so picking a new owner does not clear object levels that were
    // merely unresolved.
    ApplyBinding(m_owner, owner, 2, m_ownerPicked);
    ApplyBinding(m_object, object, 3, m_objectPicked);
}

bool EditMeasurement(TMeasureInfoMFD& info, QWidget* parent)
{
    // On the heap and guarded: closing the parent during exec() takes the dialog with it.
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit> dialog = new TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit(info, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // A null pointer means the dialog was destroyed during exec(). Its edits are gone with it, so
    // the info stays as it was and the caller sees a cancel.
    if (!dialog) return false;
    if (accepted) dialog->SaveTo(info);
    // The dialog does not delete itself on closing, and its parent may live long, so it is freed
    // here, after SaveTo has read its widgets.
    delete dialog.data();
    return accepted;
}

int EditMeasurementFile(const QString& fileName, QWidget* parent)
{
    QPointer<QWidget> guard(parent);
    // The editor callback holds the guard by reference, so it may be called only while this
    // function runs. A null parent from the start passes the check and gives a dialog without a
    // parent.
    return measureedit::EditMeasureFile(fileName, [&guard, parent](TMeasureInfoMFD& info) {
        // A parent closed before the dialog opens takes nothing with it: no dialog then.
        if (parent && !guard) return false;
        return EditMeasurement(info, parent);
    });
}

// The same guard as in EditMeasurementFile: the parent may close while the measurement is being
// loaded, before the dialog is created.
int EditStoredMeasurement(TMeasureData_MFD_ZORV& item, QWidget* parent)
{
    QPointer<QWidget> guard(parent);
    return measureedit::EditStoredMeasure(item, [&guard, parent](TMeasureInfoMFD& info) {
        if (parent && !guard) return false;
        return EditMeasurement(info, parent);
    });
}
