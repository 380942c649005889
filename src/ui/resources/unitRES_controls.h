#pragma once
// TRES_controls: the shared visual-resource module. One instance for the program (RES_controls()),
// made on first use (the splash step "Create configuration" makes it) and kept to the end.
//
// It gives every window the same look (PrepareForm), the action images by index (ActionIcon), the
// named images over the Qt resource system (LoadPNG, DrawNamedImage, ...), the language flag, the
// shared context menu of edit fields and the tool bars' context menu.
//
// The images are a subset of the Tango icon set (public domain), compiled in from
// src/ui/resources/images; the index -> icon table lives in unitRES_ImageTable.cpp.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>

class QAction;
class QMenu;
class QPainter;
class QWidget;

// Colours are 0x00BBGGRR (red in the low byte), as everywhere in the program.
QColor ColorFromBGR(quint32 bgr);
quint32 ColorToBGR(const QColor& color);

class TRES_controls : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kFormColor = 0xF1F1F1;
    static constexpr quint32 kSelectionBackground = 0xFFE8CD;  // 0x00BBGGRR
    static constexpr quint32 kSelectionFrame = 0xFFD199;

    TRES_controls();
    ~TRES_controls() override;

    // Prepares a window: colour, control font, button captions by object name ("_BTNOK",
    // "_BTNCANCEL", "_BTNCLOSE", "_BTNPREV", "_BTNNEXT", "_BTNHELP", any case), captions of button
    // boxes and wizards, selection colours of lists, the edit context menu on edits without their
    // own menu, the line height of spin and date edits. Safe to call again (after a re-translation).
    void PrepareForm(QWidget* form, quint32 colour = kFormColor);
    // Hands a main or pop-up menu to the menu painter (its selection colours).
    void PrepareMenu(QWidget* menu);

    // The action image of an image index (16 and 32 pixel sizes); an index without an icon of
    // its own gets the generic one, so no entry is ever blank. -1 gives a null icon.
    QIcon ActionIcon(int index) const;
    bool HasActionIcon(int index) const;
    // Large (24 x 24 list) images by index; the same table, the larger size first.
    QIcon LargeIcon(int index) const;

    // Named images: the name is trimmed and compared without regard to case.
    bool HasNamedImage(const QString& name) const;
    bool LoadPNG(const QString& name, QImage& target) const;
    bool LoadPNG(const QString& name, QPixmap& target) const;
    bool LoadPNG(const QString& name, QByteArray& pngBytes) const;
    QIcon LoadIcon(const QString& name) const;
    // Draws the named image at (left, top) at its natural size and gives its bounds back; an unknown
    // name draws "Unknown resource" and the quoted name, and gives an empty rectangle.
    QRect DrawNamedImage(QPainter& painter, const QString& name, int left, int top) const;
    // The current language's flag ("LOCALE_FLAG_" + two upper-case hex digits); nothing for a
    // language without one. Gives the drawn bounds.
    QImage LanguageFlag() const;
    QRect DrawLanguageFlag(QPainter& painter, int left, int top) const;

    // The shared edit context menu (strings 94..99, images 34..39) and the tool bars' menu.
    QMenu* PopupMenuEdit() const { return m_popupEdit; }
    QMenu* PopupMenuToolbar() const { return m_popupToolbar; }
    // Opens the edit menu for `edit` (a QLineEdit, QTextEdit, QPlainTextEdit or spin box) at a
    // global position; tests call UpdateEditMenu without showing it.
    void ShowEditMenu(QWidget* edit, const QPoint& globalPos);
    void UpdateEditMenu(QWidget* edit);

    // The line height of a font: the height of "Wj" plus 4 (17 + 4 without a form).
    static int LineHeight(const QWidget* form);
    // The control font's family: "Tahoma" when installed, else the platform's sans face.
    static QString ControlFontFamily();

private:
    void BuildEditMenu();
    void BuildToolbarMenu();
    void TranslateMenus();
    void RunEditAction(int which);

    QMenu* m_popupEdit = nullptr;
    QMenu* m_popupToolbar = nullptr;
    QAction* m_editActions[6] = {};
    QPointer<QWidget> m_editTarget;
};

// The program's resource module (made on first use; needs the Qt application object).
TRES_controls* RES_controls();
// Shorthands for windows.
void PrepareForm(QWidget* form, quint32 colour = TRES_controls::kFormColor);
QIcon ActionIcon(int index);
bool LoadPNG(const QString& name, QImage& target);

namespace services {
void ReleaseRESControls();
}

// Splits an action text at the first "~" into caption and hint (no "~": the hint is the caption).
void SplitCaptionHint(const QString& text, QString* caption, QString* hint);
// Sets an action's caption and hint from such a text.
void SetActionText(QAction* action, const QString& text);

// The texts the resource module, the main window and the small dialogs use, in the built-in table.
void RegisterStrings_Resources();
// A numbered text in the current language (the built-in table registered first), and a built-in
// text passed through the language's translation.
QString ResString(int number);
QString ResText(const char* text);
