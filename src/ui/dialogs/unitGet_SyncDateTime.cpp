/*
 * Lets the user choose between a typed date and time and the running system clock. Two radio
 * buttons form one exclusive choice; the tool buttons and the keys F2 and F3 go through the same
 * Choose methods, and the manual button's toggled signal switches the fields on or off. A timer
 * started on showing keeps the displayed clock running. GetSyncDateTime reports the choice and,
 * for manual entry, the typed value.
 */
#include "unitGet_SyncDateTime.h"

#include "unitDialogs_Common.h"
#include "unitRES_controls.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfrmGet_SyncDateTime::TfrmGet_SyncDateTime(const QDateTime& value, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_SyncDateTime"));
    setWindowTitle(dialogs::Str(9104) + QLatin1Char('/') + dialogs::Str(9105));
    const QDateTime start = value.isValid() ? value : QDateTime::currentDateTime();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    // Manual: a date field and a time field.
    auto* manualBox = new QGroupBox(this);
    auto* manualGrid = new QGridLayout(manualBox);
    m_manual = new QRadioButton(dialogs::Str(2301) + QStringLiteral(" (F2)"), manualBox);
    auto* manualTool = new QToolButton(manualBox);
    manualTool->setIcon(ActionIcon(240));
    m_date = new QDateEdit(start.date(), manualBox);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(start.time(), manualBox);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    manualGrid->addWidget(manualTool, 0, 0);
    manualGrid->addWidget(m_manual, 0, 1, 1, 2);
    manualGrid->addWidget(new QLabel(dialogs::Str(9104), manualBox), 1, 1);
    manualGrid->addWidget(new QLabel(dialogs::Str(9105), manualBox), 1, 2);
    manualGrid->addWidget(m_date, 2, 1);
    manualGrid->addWidget(m_time, 2, 2);
    layout->addWidget(manualBox);

    // System: the running system time and the note.
    auto* systemBox = new QGroupBox(this);
    auto* systemGrid = new QGridLayout(systemBox);
    m_system = new QRadioButton(dialogs::Str(2401) + QStringLiteral(" (F3)"), systemBox);
    auto* systemTool = new QToolButton(systemBox);
    systemTool->setIcon(ActionIcon(539));
    m_systemLine = new QLabel(systemBox);
    auto* icon = new QLabel(systemBox);
    QPixmap info;
    // If the picture cannot be loaded the label simply stays empty; the note keeps its place in
    // the next column.
    if (RES_controls()->LoadPNG(QStringLiteral("IMG_INFORMATION"), info)) icon->setPixmap(info);
    auto* note = new QLabel(dialogs::Str(3002), systemBox);
    note->setWordWrap(true);
    note->setMinimumWidth(360);
    systemGrid->addWidget(systemTool, 0, 0);
    systemGrid->addWidget(m_system, 0, 1, 1, 2);
    systemGrid->addWidget(m_systemLine, 1, 1, 1, 2);
    systemGrid->addWidget(icon, 2, 1, Qt::AlignTop);
    systemGrid->addWidget(note, 2, 2);
    layout->addWidget(systemBox);
    layout->addWidget(dialogs::MakeButtons(this));

    // The two choices sit in two frames: one group makes them exclusive.
    auto* choices = new QButtonGroup(this);
    choices->addButton(m_manual);
    choices->addButton(m_system);
    connect(manualTool, &QToolButton::clicked, this, &TfrmGet_SyncDateTime::ChooseManual);
    connect(systemTool, &QToolButton::clicked, this, &TfrmGet_SyncDateTime::ChooseSystem);
    // One connection is enough: checking the system button makes the group uncheck this one, so
    // toggled fires for a change in either direction.
    connect(m_manual, &QRadioButton::toggled, this, &TfrmGet_SyncDateTime::UpdateEnabled);
    m_manual->setChecked(true);
    UpdateEnabled();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TfrmGet_SyncDateTime::RefreshSystemTime);
    // The timer is not running yet, so the line gets its first text here.
    RefreshSystemTime();
    dialogs::Finish(this);
}

void TfrmGet_SyncDateTime::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Time may have passed since construction, and the first tick comes only a full interval after
    // the start.
    RefreshSystemTime();
    m_timer->start();
}

// Only the label is updated; the clock shown here never flows into the edit fields or Value().
void TfrmGet_SyncDateTime::RefreshSystemTime()
{
    m_systemLine->setText(dialogs::Str(9106) + QStringLiteral(" : ") +
                          QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

// Disabled fields keep their contents, so a switch to the system clock and back does not lose what
// was typed.
void TfrmGet_SyncDateTime::UpdateEnabled()
{
    const bool manual = m_manual->isChecked();
    m_date->setEnabled(manual);
    m_time->setEnabled(manual);
}

void TfrmGet_SyncDateTime::ChooseManual()
{
    // The order matters: checking the button enables the date field through UpdateEnabled, and a
    // disabled widget cannot take the focus.
    m_manual->setChecked(true);
    m_date->setFocus();
}

void TfrmGet_SyncDateTime::ChooseSystem() { m_system->setChecked(true); }

// F2 and F3 are consumed here; other keys, such as Enter and Escape, must go on to QDialog for its
// usual accept and reject handling.
void TfrmGet_SyncDateTime::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2) {
        ChooseManual();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        ChooseSystem();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmGet_SyncDateTime::SystemChosen() const { return m_system->isChecked(); }

// Gives the contents of the fields whichever choice is active, so a caller has to ask
// SystemChosen() first.
QDateTime TfrmGet_SyncDateTime::Value() const { return QDateTime(m_date->date(), m_time->time()); }

bool GetSyncDateTime(QWidget* parent, QDateTime& value, bool& useSystem)
{
    TfrmGet_SyncDateTime form(value, parent);
    if (form.exec() != QDialog::Accepted) return false;
    useSystem = form.SystemChosen();
    // With the system clock chosen the caller's value stays as it was and must not be taken for
    // the current time.
    if (!useSystem) value = form.Value();
    return true;
}
