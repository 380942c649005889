/*
 * Gives the program's windows their shared look: palettes, fonts, button captions, icons, named
 * pictures and two context menus. Windows reach a single TRES_controls object through
 * RES_controls() or the free shorthands, and the first such call creates it. PrepareForm walks a
 * finished window and hooks its edit fields and tool bars to the shared menus. A right click on an
 * edit field then goes through ShowEditMenu and UpdateEditMenu, which remembers the field in
 * m_editTarget, and the chosen action arrives in RunEditAction. Pictures are looked up in the
 * tables of unitRES_ImageTable, and numbered texts come from ResString.
 */
#include "unitRES_controls.h"

#include "unitRES_ImageTable.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QWizard>

#include <memory>

// The resources of a static library are registered by hand.
static void InitVorlaneResources() { Q_INIT_RESOURCE(vorlane_resources); }

namespace {

// Dynamic property set on an edit field once its menu signal is connected, so that a repeated
// PrepareForm does not connect it twice.
constexpr const char* kPreparedEdit = "vorlane_edit_menu";

QString Str(int number) { return ResString(number); }
QString Tr(const char* text) { return ResText(text); }

// The result points into the static table, so callers don't own it and it does not expire. Null
// means that no row has this name.
const TNamedImageRow* FindNamed(const QString& name)
{
    const QString wanted = name.trimmed();
    for (const TNamedImageRow& row : NamedImageRows())
        if (QString::fromLatin1(row.name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return &row;
    return nullptr;
}

// Paints the picture for a row that has no resource path, choosing it by name. A name not handled
// here gives a null image, which LoadPNG reports as a failure.
QImage DrawnImage(const TNamedImageRow& row)
{
    if (QString::fromLatin1(row.name).compare(QStringLiteral("LOGOTIP_BW_122_025_VORLANE"), Qt::CaseInsensitive) == 0) {
        QImage image(122, 25, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont f(TRES_controls::ControlFontFamily());
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("VORLANE"));
        return image;
    }
    return {};
}

// The built-in language's flag (Russian: white, blue, red).
QImage BuiltinFlag(int primary)
{
    if (primary != localeids::kRussian) return {};
    QImage image(16, 11, QImage::Format_RGB32);
    QPainter p(&image);
    // The three stripes fill the 11 pixel rows as 4 + 4 + 3: rows 0 to 3, 4 to 7 and 8 to 10.
    p.fillRect(0, 0, 16, 4, Qt::white);
    p.fillRect(0, 4, 16, 4, QColor(0, 57, 166));
    p.fillRect(0, 8, 16, 3, QColor(213, 43, 30));
    p.setPen(QColor(160, 160, 160));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 15 x 10 frames
    // the whole 16 x 11 image.
    p.drawRect(0, 0, 15, 10);
    return image;
}

bool NameIs(const QObject* o, const char* name) { return o->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Walks up from the widget itself to the nearest dialog. Null means the button sits in a window
// that is not a dialog, and PrepareForm then connects no accept or reject.
QDialog* DialogOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* d = qobject_cast<QDialog*>(p)) return d;
    return nullptr;
}

// Edit operations over the kinds of edit fields the windows use.
struct EditState {
    bool canUndo = false, hasSelection = false, selectionShorter = false;
};

// A spin box (date and time edits are spin boxes too) keeps its text in an inner QLineEdit. Its
// own accessor is protected, so the field is found as a child object.
QLineEdit* LineEditOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->findChild<QLineEdit*>();
    return nullptr;
}

// A widget of some other kind keeps all flags false, which leaves the editing actions disabled.
EditState StateOf(QWidget* w)
{
    EditState s;
    if (QLineEdit* e = LineEditOf(w)) {
        s.canUndo = e->isUndoAvailable();
        s.hasSelection = e->hasSelectedText();
        // Drives "select all": with 5 characters, a selection of 2 enables it and a selection of 5
        // does not. An empty field gives 0 < 0, so it stays disabled there too.
        s.selectionShorter = e->selectedText().size() < e->text().size();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        s.canUndo = t->document()->isUndoAvailable();
        s.hasSelection = t->textCursor().hasSelection();
        // selectedText() marks paragraph breaks with U+2029 where toPlainText() has a newline.
        // Both are one character, so the lengths can be compared.
        s.selectionShorter = t->textCursor().selectedText().size() < t->toPlainText().size();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        s.canUndo = t->document()->isUndoAvailable();
        s.hasSelection = t->textCursor().hasSelection();
        s.selectionShorter = t->textCursor().selectedText().size() < t->toPlainText().size();
    }
    return s;
}

}  // namespace

// Red is in the low byte: 0xFFE8CD gives red 0xCD (205), green 0xE8 (232) and blue 0xFF (255), a
// light blue. Bits above the lower 24 are ignored.
QColor ColorFromBGR(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }
// The inverse of ColorFromBGR for opaque colours; the alpha value is dropped.
quint32 ColorToBGR(const QColor& c) { return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16); }

// Only the first "~" splits: "Add~Adds a row" gives "Add" and "Adds a row", while "a~b~c" gives
// the hint "b~c". Either output pointer may be null when the caller needs just one part.
void SplitCaptionHint(const QString& text, QString* caption, QString* hint)
{
    const int at = text.indexOf(QLatin1Char('~'));
    if (caption) *caption = at < 0 ? text : text.left(at);
    if (hint) *hint = at < 0 ? text : text.mid(at + 1);
}

void SetActionText(QAction* action, const QString& text)
{
    if (!action) return;
    QString caption, hint;
    SplitCaptionHint(text, &caption, &hint);
    action->setText(caption);
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

// ---- TRES_controls ------------------------------------------------------------------------------

TRES_controls::TRES_controls()
{
    // The pictures must be registered before BuildEditMenu makes icons from their ":/" paths.
    InitVorlaneResources();
    RegisterStrings_Resources();
    BuildEditMenu();
    BuildToolbarMenu();
}

TRES_controls::~TRES_controls()
{
    // The menus are created without a parent, so no other object deletes them. Their actions
    // belong to the menus and go with them.
    delete m_popupEdit;
    delete m_popupToolbar;
}

QString TRES_controls::ControlFontFamily()
{
    // The family is chosen once and kept for the whole run. The first call needs the application
    // object, since the font database depends on it.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return QStringLiteral("Tahoma");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

int TRES_controls::LineHeight(const QWidget* form)
{
    if (!form) return 17 + 4;
    return QFontMetrics(form->font()).boundingRect(QStringLiteral("Wj")).height() + 4;
}

// Changes just the two selection colours and keeps the rest of the widget's palette. PrepareForm
// also uses it for list views and combo boxes.
void TRES_controls::PrepareMenu(QWidget* menu)
{
    if (!menu) return;
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Highlight, ColorFromBGR(kSelectionBackground));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    menu->setPalette(pal);
}

// Call this after the window's child widgets exist, since it handles those present at the time.
// Repeated calls refresh colours and captions, while the connections are guarded in three ways: by
// Qt::UniqueConnection, by the kPreparedEdit property and by the changed context menu policy of
// tool bars.
void TRES_controls::PrepareForm(QWidget* form, quint32 colour)
{
    if (!form) return;
    const QColor color = ColorFromBGR(colour);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    pal.setColor(QPalette::Highlight, ColorFromBGR(kSelectionBackground));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
    // WA_SetFont means the form was given a font explicitly, and that choice is kept. The setFont
    // below sets the attribute as well, so later calls skip this block.
    if (!form->testAttribute(Qt::WA_SetFont)) {
        QFont f = form->font();
        f.setFamily(ControlFontFamily());
        form->setFont(f);
    }
    const int lineHeight = LineHeight(form);

    const QList<QWidget*> children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (auto* box = qobject_cast<QDialogButtonBox*>(w)) {
            const std::pair<QDialogButtonBox::StandardButton, int> captions[] = {
                {QDialogButtonBox::Help, 160}, {QDialogButtonBox::Ok, 152}, {QDialogButtonBox::Cancel, 153},
                {QDialogButtonBox::Close, 163}, {QDialogButtonBox::Yes, 150}, {QDialogButtonBox::No, 151}};
            for (const auto& [which, number] : captions)
                if (QPushButton* b = box->button(which)) b->setText(Str(number));
        }
        if (auto* wizard = qobject_cast<QWizard*>(w)) {
            wizard->setButtonText(QWizard::BackButton, Str(161));
            wizard->setButtonText(QWizard::NextButton, Str(162));
            wizard->setButtonText(QWizard::FinishButton, Str(164));
            wizard->setButtonText(QWizard::CancelButton, Str(153));
            wizard->setButtonText(QWizard::HelpButton, Str(160));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            auto* push = qobject_cast<QPushButton*>(button);
            QDialog* dialog = DialogOf(button);
            // Buttons are recognised by object name, so a renamed button loses both its caption
            // and, for OK, Cancel and Close, its link to the dialog.
            if (NameIs(button, "_BTNOK")) {
                button->setText(Str(152));
                if (push) {
                    push->setDefault(true);
                    push->setAutoDefault(true);
                }
                // UniqueConnection stops a second PrepareForm from adding another accept. It works
                // because both ends are member functions; Qt cannot detect duplicates among
                // lambdas.
                if (dialog) connect(button, &QAbstractButton::clicked, dialog, &QDialog::accept, Qt::UniqueConnection);
            } else if (NameIs(button, "_BTNCANCEL") || NameIs(button, "_BTNCLOSE")) {
                button->setText(Str(NameIs(button, "_BTNCANCEL") ? 153 : 163));
                if (dialog) connect(button, &QAbstractButton::clicked, dialog, &QDialog::reject, Qt::UniqueConnection);
            } else if (NameIs(button, "_BTNPREV")) {
                button->setText(Str(161));
            } else if (NameIs(button, "_BTNNEXT")) {
                button->setText(Str(162));
            } else if (NameIs(button, "_BTNHELP")) {
                button->setText(Str(160));
            }
        }
        if (qobject_cast<QListView*>(w) || qobject_cast<QComboBox*>(w)) PrepareMenu(w);
        if (qobject_cast<QMenu*>(w)) PrepareMenu(w);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->setMinimumHeight(lineHeight);
        // Edit fields without a menu of their own get the shared edit menu.
        const bool isEdit = (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                             !qobject_cast<QComboBox*>(w->parentWidget())) ||
                            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                            qobject_cast<QAbstractSpinBox*>(w);
        // A policy other than the default means the field has its own menu and must be left alone.
        // After the first pass our fields have a custom policy too, and the property tells them
        // apart.
        if (isEdit && (w->contextMenuPolicy() == Qt::DefaultContextMenu || w->property(kPreparedEdit).toBool())) {
            if (!w->property(kPreparedEdit).toBool()) {
                w->setProperty(kPreparedEdit, true);
                w->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
                    ShowEditMenu(w, w->mapToGlobal(pos));
                });
            }
        }
        if (auto* bar = qobject_cast<QToolBar*>(w)) {
            // The policy change doubles as the marker here: on the next call it is no longer the
            // default, so the signal is not connected again.
            if (bar->contextMenuPolicy() == Qt::DefaultContextMenu) {
                bar->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
                    m_popupToolbar->popup(bar->mapToGlobal(pos));
                });
            }
        }
    }
}

// ---- Images -------------------------------------------------------------------------------------

bool TRES_controls::HasActionIcon(int index) const
{
    for (const TActionImageRow& row : ActionImageRows())
        if (row.index == index) return true;
    return false;
}

// Puts both sizes into one icon, so Qt can pick the better match for the size it draws. The flag
// changes only the order in which they are added.
static QIcon IconOf(const char* picture, bool largeFirst)
{
    QIcon icon;
    const QString name = QString::fromLatin1(picture);
    const QString small = QStringLiteral(":/vorlane/16/") + name + QStringLiteral(".png");
    const QString large = QStringLiteral(":/vorlane/32/") + name + QStringLiteral(".png");
    if (largeFirst) {
        icon.addFile(large, QSize(32, 32));
        icon.addFile(small, QSize(16, 16));
    } else {
        icon.addFile(small, QSize(16, 16));
        icon.addFile(large, QSize(32, 32));
    }
    return icon;
}

// Every negative index gives a null icon, not just -1. An index such as 40, which has no row, gets
// the generic picture.
QIcon TRES_controls::ActionIcon(int index) const
{
    if (index < 0) return {};
    for (const TActionImageRow& row : ActionImageRows())
        if (row.index == index) return IconOf(row.picture, false);
    return IconOf(kGenericActionPicture, false);
}

QIcon TRES_controls::LargeIcon(int index) const
{
    if (index < 0) return {};
    for (const TActionImageRow& row : ActionImageRows())
        if (row.index == index) return IconOf(row.picture, true);
    return IconOf(kGenericActionPicture, true);
}

bool TRES_controls::HasNamedImage(const QString& name) const { return FindNamed(name) != nullptr; }

// The other overloads, LoadIcon and DrawNamedImage all end up here. The target is assigned only on
// success, so a caller's picture survives an unknown name or an unreadable resource.
bool TRES_controls::LoadPNG(const QString& name, QImage& target) const
{
    const TNamedImageRow* row = FindNamed(name);
    if (!row) return false;
    // Tests the first character of the path: an empty path selects the painted picture instead of
    // a file.
    QImage image = *row->resource ? QImage(QString::fromLatin1(row->resource)) : DrawnImage(*row);
    if (image.isNull()) return false;
    target = image;
    return true;
}

bool TRES_controls::LoadPNG(const QString& name, QPixmap& target) const
{
    QImage image;
    if (!LoadPNG(name, image)) return false;
    target = QPixmap::fromImage(image);
    return true;
}

// The bytes are encoded afresh from the decoded image, which lets painted pictures be delivered as
// PNG too. For an unknown name pngBytes is left alone.
bool TRES_controls::LoadPNG(const QString& name, QByteArray& pngBytes) const
{
    QImage image;
    if (!LoadPNG(name, image)) return false;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG");
}

QIcon TRES_controls::LoadIcon(const QString& name) const
{
    QPixmap pixmap;
    return LoadPNG(name, pixmap) ? QIcon(pixmap) : QIcon();
}

QRect TRES_controls::DrawNamedImage(QPainter& painter, const QString& name, int left, int top) const
{
    QImage image;
    if (LoadPNG(name, image)) {
        painter.drawImage(left, top, image);
        return QRect(left, top, image.width(), image.height());
    }
    // Saving and restoring keeps the caller's brush as it was.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPoint(0, 12), QStringLiteral("Unknown resource"));
    painter.drawText(QPoint(0, 28), QLatin1Char('"') + name + QLatin1Char('"'));
    painter.restore();
    return {};
}

// Without a locale service the built-in Russian flag is used. Otherwise the resource module is
// asked first, and the built-in flag is the fallback when there is no module or the module is the
// built-in one.
QImage TRES_controls::LanguageFlag() const
{
    auto locale = GetSystemLocale();
    if (!locale) return BuiltinFlag(localeids::kRussian);
    const int primary = locale->CurrentLanguage().primary;
    // The low byte is written as two hex digits: 9 gives "LOCALE_FLAG_09" and 26 gives
    // "LOCALE_FLAG_1A".
    const QString name = QStringLiteral("LOCALE_FLAG_") + QString::number(primary & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    if (auto module = locale->ResourceModule()) {
        const QByteArray bytes = module->Resource(name);
        QImage image;
        if (!bytes.isEmpty() && image.loadFromData(bytes)) return image;
        // A language from a separate module without a readable flag gets none, rather than one
        // painted here.
        if (!module->IsBuiltin()) return {};
    }
    return BuiltinFlag(primary);
}

QRect TRES_controls::DrawLanguageFlag(QPainter& painter, int left, int top) const
{
    const QImage flag = LanguageFlag();
    if (flag.isNull()) return {};
    painter.drawImage(left, top, flag);
    return QRect(left, top, flag.width(), flag.height());
}

// ---- Menus --------------------------------------------------------------------------------------

void TRES_controls::BuildEditMenu()
{
    m_popupEdit = new QMenu();
    m_popupEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    // The position i ties everything together: picture 34 + i, text 94 + i, the enabling rules in
    // UpdateEditMenu and the cases in RunEditAction. Changing the order means changing all of
    // them. Separators before 1 and 5 set undo and select all apart from the clipboard group.
    for (int i = 0; i < 6; ++i) {
        if (i == 1 || i == 5) m_popupEdit->addSeparator();
        m_editActions[i] = m_popupEdit->addAction(QString());
        m_editActions[i]->setIcon(ActionIcon(34 + i));
        connect(m_editActions[i], &QAction::triggered, this, [this, i] { RunEditAction(i); });
    }
    PrepareMenu(m_popupEdit);
    TranslateMenus();
}

void TRES_controls::BuildToolbarMenu()
{
    m_popupToolbar = new QMenu();
    m_popupToolbar->setObjectName(QStringLiteral("PopupMenuToolbar"));
    m_popupToolbar->addAction(Tr("Маленькие значки"));
    m_popupToolbar->addAction(Tr("Маленькие значки и подпись"));
    m_popupToolbar->addSeparator();
    m_popupToolbar->addAction(Tr("Большие значки"));
    m_popupToolbar->addAction(Tr("Большие значки и подпись"));
    m_popupToolbar->addSeparator();
    m_popupToolbar->addAction(Tr("Размиер шрифта +"));
    m_popupToolbar->addAction(Tr("Размиер шрифта -"));
    PrepareMenu(m_popupToolbar);
}

// Runs again each time the menu is updated, so the captions follow a change of language.
void TRES_controls::TranslateMenus()
{
    for (int i = 0; i < 6; ++i) SetActionText(m_editActions[i], Str(94 + i));
}

void TRES_controls::UpdateEditMenu(QWidget* edit)
{
    TranslateMenus();
    // The target is held in a QPointer, which turns null if the field is destroyed while the menu
    // is open; RunEditAction then does nothing.
    m_editTarget = edit;
    const EditState s = StateOf(edit);
    const QMimeData* mime = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
    const bool readOnly = [edit] {
        if (QLineEdit* e = LineEditOf(edit)) return e->isReadOnly();
        if (auto* t = qobject_cast<QTextEdit*>(edit)) return t->isReadOnly();
        if (auto* t = qobject_cast<QPlainTextEdit*>(edit)) return t->isReadOnly();
        // An unsupported widget counts as read-only, which blocks the changing actions.
        return true;
    }();
    m_editActions[0]->setEnabled(s.canUndo && !readOnly);
    m_editActions[1]->setEnabled(s.hasSelection && !readOnly);
    // Copying changes nothing, so it stays available in read-only fields.
    m_editActions[2]->setEnabled(s.hasSelection);
    m_editActions[3]->setEnabled(mime && mime->hasText() && !readOnly);
    m_editActions[4]->setEnabled(s.hasSelection && !readOnly);
    m_editActions[5]->setEnabled(s.selectionShorter);
}

// popup() returns at once. The chosen action runs later through its triggered signal, which is why
// the field must be stored beforehand.
void TRES_controls::ShowEditMenu(QWidget* edit, const QPoint& globalPos)
{
    if (!edit) return;
    edit->setFocus(Qt::PopupFocusReason);
    UpdateEditMenu(edit);
    m_popupEdit->popup(globalPos);
}

void TRES_controls::RunEditAction(int which)
{
    QWidget* w = m_editTarget;
    if (!w) return;
    if (QLineEdit* e = LineEditOf(w)) {
        switch (which) {
        case 0: e->undo(); break;
        case 1: e->cut(); break;
        case 2: e->copy(); break;
        case 3: e->paste(); break;
        // Without a selection del() would remove the character after the cursor, but
        // UpdateEditMenu enables this action only when text is selected.
        case 4: e->del(); break;
        case 5: e->selectAll(); break;
        }
        return;
    }
    // A generic lambda serves both text editors, because they offer the same operations without a
    // common base class that declares them.
    auto run = [which](auto* t) {
        switch (which) {
        case 0: t->undo(); break;
        case 1: t->cut(); break;
        case 2: t->copy(); break;
        case 3: t->paste(); break;
        // textCursor() returns a copy, yet removing its selection edits the shared document, so
        // the cursor need not be set back.
        case 4: t->textCursor().removeSelectedText(); break;
        case 5: t->selectAll(); break;
        }
    };
    if (auto* t = qobject_cast<QTextEdit*>(w)) run(t);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) run(t);
}

// ---- Service ------------------------------------------------------------------------------------

namespace {
// The one holder of the module, shared by RES_controls() and ReleaseRESControls().
std::unique_ptr<TRES_controls>& Instance()
{
    static std::unique_ptr<TRES_controls> instance;
    return instance;
}
}  // namespace

// Creates the module if there is none, also after a release. The check has no lock, and the object
// owns widgets, so call it from the GUI thread.
TRES_controls* RES_controls()
{
    auto& instance = Instance();
    if (!instance) {
        instance = std::make_unique<TRES_controls>();
        // Its menus are widgets: they go before the application object does.
        qAddPostRoutine(&services::ReleaseRESControls);
    }
    return instance.get();
}

void PrepareForm(QWidget* form, quint32 colour) { RES_controls()->PrepareForm(form, colour); }
QIcon ActionIcon(int index) { return RES_controls()->ActionIcon(index); }
bool LoadPNG(const QString& name, QImage& target) { return RES_controls()->LoadPNG(name, target); }

namespace services {
// Runs as a post routine while the application object is being destroyed; with no instance left it
// does nothing.
void ReleaseRESControls() { Instance().reset(); }
}  // namespace services
