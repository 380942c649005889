// Screens of the resource module: the action image table and the edit context menu.
#include "unitScreens.h"

#include "unitRES_ImageTable.h"
#include "unitRES_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

VORLANE_SCREEN(screenActionImages, "resources_action_images", "Every action image index with its icon (16 and 32 px)")
{
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Action images"));
    // Giving w as the parent installs the layout on it. The labels are children of w as well, so
    // deleting w frees them all.
    auto* grid = new QGridLayout(w);
    int n = 0;
    for (const TActionImageRow& row : ActionImageRows()) {
        const QIcon icon = ActionIcon(row.index);
        auto* small = new QLabel(w);
        small->setPixmap(icon.pixmap(16, 16));
        auto* large = new QLabel(w);
        large->setPixmap(icon.pixmap(32, 32));
        auto* text = new QLabel(QString::number(row.index) + QStringLiteral("  ") + QString::fromLatin1(row.meaning), w);
        // Three images per row, each taking three columns: for n = 4 the column is (4 % 3) * 3 = 3
        // and the row 4 / 3 = 1, so it fills columns 3 to 5 of the second row.
        const int col = (n % 3) * 3, r = n / 3;
        grid->addWidget(small, r, col);
        grid->addWidget(large, r, col + 1);
        grid->addWidget(text, r, col + 2);
        ++n;
    }
    PrepareForm(w);
    return w;
}

VORLANE_SCREEN(screenEditMenu, "resources_edit_menu", "A prepared form with the shared edit menu open over an edit field")
{
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Форма"));
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Наименование"), w));
    auto* edit = new QLineEdit(QStringLiteral("Манометр-термометр"), w);
    layout->addWidget(edit);
    layout->addStretch();
    w->resize(360, 220);
    w->move(40, 40);
    PrepareForm(w);
    // The form has to be on screen and laid out before the field's position is mapped for the
    // menu.
    w->show();
    ctx.Settle(100);
    // Selects the first nine characters, the first word and its hyphen, so the menu opens over a
    // field with a selection.
    edit->setSelection(0, 9);
    RES_controls()->ShowEditMenu(edit, edit->mapToGlobal(QPoint(20, edit->height())));
    ctx.grabWithPopups = true;
    // The menu comes from RES_controls() and not from this form, so it is hidden explicitly.
    ctx.cleanup = [] { RES_controls()->PopupMenuEdit()->hide(); };
    return w;
}
