/*
 * Leads the user to one connected device and hands it to the caller of RunConnectWizard. Showing
 * the work or done page only sets m_pending and starts a short timer; RunPending then does the
 * connecting, searching or starting on the GUI thread. The device manager reports back through
 * callbacks that fill m_log, which is redrawn as a two-column list. m_busy, m_pending, m_device
 * and the ticked templates decide which buttons are enabled, so ApplyButtonRules has to follow
 * changes to them. The wizard owns m_device until TakeDevice; otherwise DropDevice releases it.
 */
#include "unitEmbedded_Device_Connect.h"

#include "unitCore_Operation.h"

#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_SelectDevice.h"
#include "unitEmbedded_Device_Vidget.h"
#include "unitEmbedded_Device_VidgetList.h"
#include "unitRES_controls.h"
#include "unitUI_Strings.h"

#include "unitCore_StringTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Empty means that RunConnectWizard shows the wizard with exec().
std::function<int(TfrmEDevice_Connect&)> g_runHook;

// The source text itself is what gets passed to Translate; with no locale service it is returned
// unchanged, so the wizard still has its texts.
QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

// A numbered text of the wizard in the current language (the built-in table registered first).
QString WizardString(int number)
{
    // The comma expression runs RegisterStrings_UI() on the first call and stores true; the static
    // keeps later calls from registering again. It stands before the lookup so that the first text
    // requested already has its table.
    static const bool registered = (RegisterStrings_UI(), true);
    (void)registered;
    if (auto locale = GetSystemLocale()) return locale->GetString(number);
    return BuiltinString(number);
}

std::shared_ptr<IConnectDevices> Manager() { return GetConnectDevices(); }

// The outcome texts of the start; "\n" is the label's line break.
QString StartFailedText()
{
    return Tr("Не удалось подключиться к прибору") + QStringLiteral("\n\n\n") + Tr("Нажмите ") + QLatin1Char('"') + Tr("Назад") +
           QLatin1Char('"') + Tr(" для поиска другого прибора") + QStringLiteral("\n\n\n") + Tr("Нажмите ") + QLatin1Char('"') +
           Tr("Отмена") + QLatin1Char('"') + Tr(" для отказа от работы с прибором");
}

// Each fragment goes through Tr by itself, with its leading or trailing space, while the quotes
// and line breaks are joined in outside the translated text. Changing a space here changes the
// text handed to Translate.
QString StartedText()
{
    const QChar q = QLatin1Char('"');
    const QString n = QStringLiteral("\n");
    return Tr("Подключение к прибору выполнено успешно") + n + Tr("Просмотрите текущие данные прибора и, если все верно,") + n +
           Tr("нажмите ") + q + Tr("Готово") + q + Tr(" для работы с прибором") + n + n + n +
           Tr("Если данные прибора не соответствуют необходимому") + n + Tr("нажмите ") + q + Tr("Назад") + q +
           Tr(" для поиска другого прибора") + n + n + n + Tr("Нажмите ") + q + Tr("Отмена") + q + Tr(" для отказа от работы с прибором");
}

// The outcome pictures of the 24x24 list: the start failed, the device works.
constexpr int kFailedImage = 41;
constexpr int kStartedImage = 44;
// Without the resource object the icon is empty, so the outcome label shows no picture and the
// text beside it carries the message alone.
QIcon LargeIcon(int index)
{
    TRES_controls* res = RES_controls();
    return res ? res->LargeIcon(index) : QIcon();
}

// The result column: the result text in bold, or for an empty one "Error" in red (failed), "OK"
// in green (passed), nothing (running).
struct TResultCell {
    QString text;
    // An invalid colour means the list's default one; RefreshLogView sets a foreground only for a
    // valid colour.
    QColor colour;
};
// The text wins over the code: a row with result "ABC" and code -1 shows "ABC" in the default
// colour, not a red "Error". Drawing and column fitting both call this, so the width is measured
// on the text that is really shown.
TResultCell ResultCell(const TfrmEDevice_Connect::LogRow& row)
{
    if (!row.result.isEmpty()) return {row.result, QColor()};
    if (row.code < 0) return {QStringLiteral("Error"), QColor(Qt::red)};
    if (row.code > 0) return {QStringLiteral("OK"), QColor(0, 128, 0)};
    return {};
}
}  // namespace

// Passing an empty function brings the modal exec() back.
void connectwizard::SetRunHook(std::function<int(TfrmEDevice_Connect&)> hook) { g_runHook = std::move(hook); }

// The order matters: BuildPages fills m_templates, and PageShown and ApplyButtonRules use the
// timer, lists and radio buttons, so all of these exist before SetPage shows the first page.
TfrmEDevice_Connect::TfrmEDevice_Connect(QWidget* parent)
    : TWizardDialog(parent), m_templates(std::make_unique<TDeviceSocketParamList>())
{
    setObjectName(QStringLiteral("frmEDevice_Connect"));
    setWindowTitle(Tr("Подключение к прибору"));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TfrmEDevice_Connect::RunPending);
    BuildPages();
    // The wizard listens to the device events as the other windows do; it acts on none of them
    // (its device is held in a QPointer and checked after every wait).
    if (auto manager = Manager()) {
        manager->Subscribe(this, devevent::kMessage, QStringLiteral("DeviceConnect"), [](int, int, const TOnChangeMessage&) {});
        // Remembered so that the destructor unsubscribes only what was subscribed here.
        m_subscribed = true;
    }
    resize(620, 440);
    PrepareForm(this);
    SetPage(pageWelcome);
}

// The timer stops first so that no pending action can start during teardown. The preview widget
// goes before the device it was created for. After TakeDevice both pointers are empty, and the
// last two steps do nothing.
TfrmEDevice_Connect::~TfrmEDevice_Connect()
{
    m_timer->stop();
    if (m_subscribed)
        if (auto manager = PeekConnectDevices()) manager->Unsubscribe(this, devevent::kMessage);
    delete m_vidget.data();
    DropDevice();
}

// Pages are added in the order of enum Page, and the rest of the class addresses them by those
// values; a page inserted here needs its enum value at the same position.
void TfrmEDevice_Connect::BuildPages()
{
    // 0: welcome.
    auto* welcome = new QWidget(this);
    welcome->setObjectName(QStringLiteral("pageWelcome"));
    {
        auto* row = new QHBoxLayout(welcome);
        auto* picture = new QLabel(welcome);
        picture->setObjectName(QStringLiteral("imgWelcome"));
        picture->setFixedWidth(96);
        picture->setPixmap(ActionIcon(28).pixmap(64, 64));
        picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        picture->setAutoFillBackground(true);
        row->addWidget(picture);
        auto* col = new QVBoxLayout;
        auto* title = new QLabel(Tr("Мастер подключения к прибору"), welcome);
        title->setObjectName(QStringLiteral("lblTitle"));
        QFont f = title->font();
        f.setBold(true);
        f.setPointSize(12);
        title->setFont(f);
        col->addWidget(title);
        // Strings 5001 and 5005 (the line breaks of the table's text are carriage returns).
        auto* explain = new QLabel(WizardString(5001).replace(QLatin1Char('\r'), QLatin1Char('\n')), welcome);
        explain->setObjectName(QStringLiteral("lblExplain"));
        explain->setWordWrap(true);
        col->addWidget(explain, 1);
        auto* proceed = new QLabel(WizardString(5005), welcome);
        proceed->setObjectName(QStringLiteral("lblProceed"));
        col->addWidget(proceed);
        row->addLayout(col, 1);
    }
    AddPage(welcome);

    // 1: a known device or a search.
    auto* select = new QWidget(this);
    select->setObjectName(QStringLiteral("pageSelectConnectType"));
    {
        auto* col = new QVBoxLayout(select);
        m_editDeviceSelect = new QRadioButton(Tr("Выбрать прибор из списка системы"), select);
        m_editDeviceSelect->setObjectName(QStringLiteral("editDeviceSelect"));
        m_editDeviceSeek = new QRadioButton(Tr("Неизвестный прибор. Выполнить поиск"), select);
        m_editDeviceSeek->setObjectName(QStringLiteral("editDeviceSeek"));
        m_editApplicationDeviceList = new QListWidget(select);
        m_editApplicationDeviceList->setObjectName(QStringLiteral("editApplicationDeviceList"));
        if (auto devices = GetApplicationDevices())
            for (int i = 0; i < devices->TypeCount(); ++i) {
                TEDeviceIdentify* type = devices->TypeItem(i);
                // A null type still gets a row, with an empty caption, because RunPending passes
                // the row number straight to TypeItem. Skipping it would shift the rows after it
                // onto the wrong types.
                auto* item = new QListWidgetItem(type ? type->name.Description : QString(), m_editApplicationDeviceList);
                item->setSizeHint(QSize(0, 19));
                item->setData(Qt::UserRole, i);
            }
        if (m_editApplicationDeviceList->count() > 0) m_editApplicationDeviceList->setCurrentRow(0);
        col->addWidget(m_editDeviceSelect);
        col->addWidget(m_editApplicationDeviceList, 1);
        col->addWidget(m_editDeviceSeek);
        // Choosing the list selects its first row, so Next is usable at once if there are types;
        // choosing the search clears the selection. It is tied to clicked, which setChecked does
        // not emit, so PageShown can reset the buttons without running it.
        auto radios = [this] {
            if (m_editDeviceSelect->isChecked()) {
                if (m_editApplicationDeviceList->count() > 0) m_editApplicationDeviceList->setCurrentRow(0);
            } else {
                m_editApplicationDeviceList->setCurrentRow(-1);
                m_editApplicationDeviceList->clearSelection();
            }
            ApplyButtonRules();
        };
        connect(m_editDeviceSelect, &QRadioButton::clicked, this, radios);
        connect(m_editDeviceSeek, &QRadioButton::clicked, this, radios);
        // A click on a type while the search is chosen switches to the list. It uses setChecked
        // and not click(), since the click handler would move the selection back to row 0 and lose
        // the row just picked.
        connect(m_editApplicationDeviceList, &QListWidget::itemClicked, this, [this] {
            if (m_editDeviceSeek->isChecked()) {
                const QSignalBlocker block(m_editDeviceSelect);
                m_editDeviceSelect->setChecked(true);
            }
            ApplyButtonRules();
        });
        // Covers selection changes that come without a mouse click, such as the arrow keys.
        connect(m_editApplicationDeviceList, &QListWidget::currentRowChanged, this, [this] { ApplyButtonRules(); });
        connect(m_editApplicationDeviceList, &QListWidget::itemDoubleClicked, this, [this] {
            // A double click counts as Next, but under the same rule as the button, so it cannot
            // get past a disabled step.
            if (NextButton()->isEnabled()) Next();
        });
    }
    AddPage(select, Tr("Выбор известного прибора и его подключения"));

    // 2: the connection kinds to search: USB, then each repeater mode.
    auto* sockets = new QWidget(this);
    sockets->setObjectName(QStringLiteral("pageSelectSocketType"));
    {
        auto* col = new QVBoxLayout(sockets);
        col->addWidget(new QLabel(Tr("Доступные для поиска подключения"), sockets));
        m_editSelectSocketType = new QListWidget(sockets);
        m_editSelectSocketType->setObjectName(QStringLiteral("editSelectSocketType"));
        // Adds the template and its list row together, so row N and template N describe the same
        // connection kind. The itemChanged handler below finds the template by row number and
        // depends on this.
        auto add = [this](const QString& name, const QString& caption, std::uint8_t linkClass, std::uint8_t kind) {
            auto p = std::make_unique<TDeviceSocketParamUSB>();
            p->name = name;
            p->path = caption;
            p->linkClass = linkClass;
            p->connectionKind = kind;
            p->selected = false;
            m_templates->Add(std::move(p));
            auto* item = new QListWidgetItem(name + QLatin1Char('\t') + caption, m_editSelectSocketType);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        };
        add(QStringLiteral("USB"), Tr("Подключение по USB"), 3, 3);
        TServiceHelperRepeater& repeater = GetServiceHelperRepeater();
        for (int i = 0; i < repeater.ModeCount(); ++i) {
            TSockectParamsRepeater mode;
            // A mode that cannot be read is left out of both lists, so they stay aligned, though a
            // row number may then differ from the repeater's mode index by more than the USB row.
            if (!repeater.ModeByIndex(i, mode)) continue;
            add(mode.modeName, Tr("Подключение через USB <-> ") + mode.modeCaption, mode.linkClass, mode.connectionKind);
        }
        // Connected after the list is filled, so setting the initial check states does not run the
        // button rules while the pages are still being built.
        connect(m_editSelectSocketType, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            const int row = m_editSelectSocketType->row(item);
            if (TDeviceSocketParam* p = m_templates->Item(row)) p->selected = item->checkState() == Qt::Checked;
            ApplyButtonRules();
        });
        col->addWidget(m_editSelectSocketType, 1);
    }
    AddPage(sockets, Tr("Выбор известных типов подключения для поиска"));

    // 3: the step log.
    auto* work = new QWidget(this);
    work->setObjectName(QStringLiteral("pageWork"));
    {
        auto* col = new QVBoxLayout(work);
        col->addWidget(new QLabel(Tr("Протокол работы"), work));
        m_editLog = new QTreeWidget(work);
        m_editLog->setObjectName(QStringLiteral("editLog"));
        m_editLog->setRootIsDecorated(false);
        m_editLog->setColumnCount(2);
        m_editLog->setHeaderLabels({Tr("Шаг"), Tr("Результат")});
        // FitLogColumns sets both widths itself; a stretching last section would override the
        // width it gives the result column.
        m_editLog->header()->setStretchLastSection(false);
        m_editLog->header()->setSectionResizeMode(QHeaderView::Interactive);
        m_editLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport is watched, not the tree, because the column widths are computed from the
        // viewport's width.
        m_editLog->viewport()->installEventFilter(this);
        col->addWidget(m_editLog, 1);
    }
    AddPage(work);

    // 4: done, with the device's widget above the outcome.
    auto* done = new QWidget(this);
    done->setObjectName(QStringLiteral("pageDone"));
    {
        auto* col = new QVBoxLayout(done);
        m_vidgetPlace = new QWidget(done);
        m_vidgetPlace->setObjectName(QStringLiteral("pnlVidget"));
        // The layout installs itself on the panel and is owned by it; ShowVidget reaches it later
        // through layout().
        new QVBoxLayout(m_vidgetPlace);
        col->addWidget(m_vidgetPlace, 1);
        auto* outcome = new QHBoxLayout;
        m_imgOutcome = new QLabel(done);
        m_imgOutcome->setObjectName(QStringLiteral("imgConnectedDevice"));
        m_imgOutcome->setFixedSize(24, 24);
        m_imgOutcome->setAlignment(Qt::AlignTop);
        outcome->addWidget(m_imgOutcome, 0, Qt::AlignTop);
        m_lblConnectedDevice = new QLabel(done);
        m_lblConnectedDevice->setObjectName(QStringLiteral("lblConnectedDevice"));
        m_lblConnectedDevice->setWordWrap(true);
        outcome->addWidget(m_lblConnectedDevice, 1);
        col->addLayout(outcome);
    }
    AddPage(done, Tr("Работа завершена"));
}

int TfrmEDevice_Connect::SocketTypeCount() const { return m_editSelectSocketType->count(); }

// Changing the check state emits itemChanged, so the template and the buttons are updated just as
// for a user's tick. An index outside the list is ignored.
void TfrmEDevice_Connect::TickSocketType(int index, bool on)
{
    if (QListWidgetItem* item = m_editSelectSocketType->item(index)) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Uses click() so that the handler that sets the list selection runs; setChecked would skip it.
void TfrmEDevice_Connect::SetSeek(bool seek)
{
    (seek ? m_editDeviceSeek : m_editDeviceSelect)->click();
}

void TfrmEDevice_Connect::SelectDeviceType(int index)
{
    // The switch comes before the row is set, since its click handler selects row 0 and would
    // overwrite the requested index.
    if (!m_editDeviceSelect->isChecked()) SetSeek(false);
    m_editApplicationDeviceList->setCurrentRow(index);
}

// A known type goes from page 1 straight to the work page (1, 3, 4); a search passes through the
// connection kinds (1, 2, 3, 4). -1 means there is no next page.
int TfrmEDevice_Connect::NextPageOf(int page) const
{
    switch (page) {
    case pageWelcome: return pageSelectConnectType;
    case pageSelectConnectType: return m_editDeviceSelect->isChecked() ? pageWork : pageSelectSocketType;
    case pageSelectSocketType: return pageWork;
    case pageWork: return pageDone;
    default: return -1;
    }
}

// A failed start drops the device, so Finish stays disabled on the done page and only Back or
// Cancel remain.
bool TfrmEDevice_Connect::FinishEnabled(int page) const { return page == pageDone && m_device && !m_busy; }

bool TfrmEDevice_Connect::CanLeave(int page, bool forward)
{
    if (m_busy) return false;
    if (!forward && (page == pageWork || page == pageDone)) {
        // Back from the work: the device obtained so far goes, and the wizard starts again.
        delete m_vidget.data();
        DropDevice();
        SetPage(pageWelcome);
        // The move has already been made by SetPage above, so the caller is told not to make its
        // own step back.
        return false;
    }
    return true;
}

// Prepares the page and chooses its action. The type page returns to "search" with nothing
// selected each time it is shown, so an earlier choice does not carry over.
void TfrmEDevice_Connect::PageShown(int page)
{
    switch (page) {
    case pageSelectConnectType: {
        const QSignalBlocker a(m_editDeviceSeek), b(m_editDeviceSelect);
        m_editDeviceSeek->setChecked(true);
        m_editApplicationDeviceList->setCurrentRow(-1);
        m_editApplicationDeviceList->clearSelection();
        break;
    }
    case pageWork:
        // The radio buttons of page 1 keep their state after the page is left, so they still tell
        // which way the user came.
        m_pending = m_editDeviceSelect->isChecked() ? actionConnect : actionSearch;
        Frame().SetDescription(m_pending == actionConnect ? Tr("Выполняется подключение к прибору") : QString(), QString());
        m_log.clear();
        RefreshLogView();
        break;
    case pageDone:
        m_pending = actionStart;
        m_imgOutcome->clear();
        m_lblConnectedDevice->clear();
        break;
    default:
        m_pending = actionNone;
        break;
    }
    // The action runs once the page has been painted.
    if (m_pending != actionNone) m_timer->start();
    // Comes after m_pending is set, because Next on the work page depends on it.
    ApplyButtonRules();
}

// While an action runs all four buttons are off, because the action lets events through and a
// click could otherwise move the wizard in the middle of it.
void TfrmEDevice_Connect::ApplyButtonRules()
{
    if (m_busy) {
        for (QPushButton* b : {BackButton(), NextButton(), FinishButton(), CancelButton()}) b->setEnabled(false);
        return;
    }
    const int page = CurrentPage();
    BackButton()->setEnabled(page != pageWelcome);
    CancelButton()->setEnabled(true);
    FinishButton()->setEnabled(FinishEnabled(page));
    switch (page) {
    case pageWelcome: NextButton()->setEnabled(true); break;
    case pageSelectConnectType:
        if (m_editDeviceSelect->isChecked()) NextButton()->setEnabled(m_editApplicationDeviceList->currentRow() >= 0);
        else NextButton()->setEnabled(true);
        break;
    case pageSelectSocketType: {
        // One ticked connection kind is enough to start a search.
        bool any = false;
        for (int i = 0; i < m_templates->Count(); ++i)
            if (m_templates->Item(i) && m_templates->Item(i)->selected) any = true;
        NextButton()->setEnabled(any);
        break;
    }
    // Next needs a device and a finished action; after a search that found nothing it stays
    // disabled, and the user goes back or cancels.
    case pageWork: NextButton()->setEnabled(bool(m_device) && m_pending == actionNone); break;
    default: NextButton()->setEnabled(false); break;
    }
}

// The new row starts with code 0 (running) and becomes the last one, which is the row
// SetStepResult and SetStepCode write to.
void TfrmEDevice_Connect::AddStep(const QString& text)
{
    m_log.push_back({text, QString(), 0});
    RefreshLogView();
}

void TfrmEDevice_Connect::SetStepResult(const QString& text)
{
    // A result that arrives before any step gets a row without a name, so its text is not lost; a
    // code in the same situation is ignored.
    if (m_log.empty()) m_log.push_back({QString(), QString(), 0});
    m_log.back().result = text;
    RefreshLogView();
}

void TfrmEDevice_Connect::SetStepCode(int code)
{
    if (m_log.empty()) return;
    // Turns the manager's code into the row's own: 0 becomes 1 (passed) and any other value, say 5
    // or -2, becomes -1 (failed). It cannot be stored as it is, since 0 in a row means still
    // running.
    m_log.back().code = code == 0 ? 1 : -1;
    RefreshLogView();
}

// Rebuilds the whole list from m_log on each change, then scrolls to the last row so that the
// current step stays in view.
void TfrmEDevice_Connect::RefreshLogView()
{
    m_editLog->clear();
    QFont bold = m_editLog->font();
    bold.setBold(true);
    for (const LogRow& r : m_log) {
        const TResultCell cell = ResultCell(r);
        auto* item = new QTreeWidgetItem(m_editLog, {r.step, cell.text});
        item->setFont(1, bold);
        if (cell.colour.isValid()) item->setForeground(1, cell.colour);
    }
    FitLogColumns();
    if (m_editLog->topLevelItemCount() > 0) m_editLog->scrollToItem(m_editLog->topLevelItem(m_editLog->topLevelItemCount() - 1));
}

// With a viewport of 560 and a widest text of 20, the result column gets max(52, 128) = 128 and
// the step column 432; with a widest text of 150 they get 182 and 378. Widths are taken in the
// bold font the results are drawn in. In a viewport narrower than the result column the step
// column shrinks to 0 instead of going negative.
void TfrmEDevice_Connect::FitLogColumns()
{
    // The result column as wide as its widest text + 32 (at least 128); the step column the rest.
    QFont bold = m_editLog->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const LogRow& r : m_log) widest = std::max(widest, metrics.horizontalAdvance(ResultCell(r).text));
    const int result = std::max(widest + 32, 128);
    m_editLog->header()->resizeSection(1, result);
    m_editLog->header()->resizeSection(0, std::max(0, m_editLog->viewport()->width() - result));
}

// Only refits the columns; the event is still passed on, so the viewport handles its resize as
// usual.
bool TfrmEDevice_Connect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editLog->viewport() && event->type() == QEvent::Resize) FitLogColumns();
    return TWizardDialog::eventFilter(watched, event);
}

// Runs the action chosen by PageShown. m_pending is taken and cleared and m_busy set before the
// work starts, so the buttons are off throughout; both are settled again before the last
// ApplyButtonRules, which then sees the outcome.
void TfrmEDevice_Connect::RunPending()
{
    m_timer->stop();
    QCoreApplication::processEvents();
    const int action = m_pending;
    m_pending = actionNone;
    m_busy = true;
    ApplyButtonRules();
    // The wizard can be destroyed while events are processed during the work. The callbacks hold
    // their own copy of this pointer, and members are touched after a wait only once it has been
    // checked.
    QPointer<TfrmEDevice_Connect> self(this);
    auto manager = Manager();
    // Starting a device reports through the label on the done page, not the log, so it needs no
    // callbacks.
    if (manager && action != actionStart) {
        manager->SetOnStep([self](const QString& t) { if (self) self->AddStep(t); });
        manager->SetOnStepResult([self](const QString& t) { if (self) self->SetStepResult(t); });
        manager->SetOnResult([self](int c) { if (self) self->SetStepCode(c); });
        manager->SetOnChoose([self](const TEDeviceLocateList& list) { return ChooseDevice(list, self); });
    }
    QPointer<TEDevice> found;
    // An exception out of the connection sequence leaves no device; it is logged and the wizard
    // goes on (its buttons back, the manager without its callbacks).
    QString failure;
    // Each probe of a search shows on the program's panel with its abort button, which stops it.
    const TOperationContext search{GetProcess(), {}, {}};
    try {
        if (manager && action == actionConnect) {
            const int row = m_editApplicationDeviceList->currentRow();
            TEDeviceIdentify* type = GetApplicationDevices() ? GetApplicationDevices()->TypeItem(row) : nullptr;
            if (type) found = manager->ConnectType(*type);
        } else if (manager && action == actionSearch) {
            // The context is a local of this function, so the pointer is taken back below before
            // the function returns.
            manager->SetSearchContext(&search);
            found = manager->SearchPoints(*m_templates);
        }
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    if (manager) manager->SetSearchContext(nullptr);  // also after an exception
    if (!failure.isEmpty()) {
        found = nullptr;
        if (auto log = GetSystemLog()) log->Write(0, QStringLiteral("The connection sequence failed: %1").arg(failure));
        // Closes the row that was running when the exception came; a row that already has its code
        // keeps it.
        if (self && !m_log.empty() && m_log.back().code == 0) SetStepCode(-1);
    }
    // Done before the check of self, so the manager loses these callbacks even if the wizard is
    // gone.
    if (manager && action != actionStart) {
        manager->SetOnStep({});
        manager->SetOnStepResult({});
        manager->SetOnResult({});
        manager->SetOnChoose({});
    }
    if (!self) {
        // The wizard went during the search: the device found goes too.
        if (found && manager) manager->ReleaseDevice(found);
        return;
    }
    // A start keeps the device found on the work page; assigning here for it too would replace
    // that device with an empty pointer.
    if (action == actionConnect || action == actionSearch) m_device = found;
    if (action == actionStart) {
        m_lblConnectedDevice->setText(Tr("Выполняется подключение к прибору и его регистрация в системе"));
        // Lets the label paint its message before StartDevice takes over the thread.
        QCoreApplication::processEvents();
        // self is tested first, because m_device is a member and must not be read once the wizard
        // is gone. Anything missing gives -1 and takes the failure branch.
        const int rc = self && m_device && manager ? manager->StartDevice(m_device) : -1;
        if (!self) return;
        // A device that vanished during the start counts as failed even when the code is 0.
        if (rc != 0 || !m_device) {
            m_imgOutcome->setPixmap(LargeIcon(kFailedImage).pixmap(24, 24));
            m_lblConnectedDevice->setText(StartFailedText());
            DropDevice();
        } else {
            m_imgOutcome->setPixmap(LargeIcon(kStartedImage).pixmap(24, 24));
            m_lblConnectedDevice->setText(StartedText());
            m_device->StartPolling();
            if (!self) return;
            // The device is checked again, since it may have gone while polling was being started.
            if (m_device) ShowVidget();
        }
    }
    m_busy = false;
    ApplyButtonRules();
}

// Any earlier preview is deleted first, so the panel holds one at a time. If no widget can be
// created for the device, the page shows just the outcome text.
void TfrmEDevice_Connect::ShowVidget()
{
    delete m_vidget.data();
    m_vidget = CreateDeviceVidget(m_device, TEVidgetView::kKindWizard, m_vidgetPlace);
    if (m_vidget) {
        m_vidgetPlace->layout()->addWidget(m_vidget);
        m_vidget->show();
    }
}

TEDevice* TfrmEDevice_Connect::TakeDevice()
{
    delete m_vidget.data();
    TEDevice* d = m_device.data();
    // Cleared so that the wizard's destructor finds no device to release; the preview was deleted
    // above because it shows a device the wizard no longer holds.
    m_device.clear();
    return d;
}

void TfrmEDevice_Connect::DropDevice()
{
    QPointer<TEDevice> d = m_device;
    // Cleared before the release, so code that runs during it already sees a wizard without a
    // device. A second call finds nothing and does nothing, which lets RunConnectWizard and the
    // destructor both call it.
    m_device.clear();
    if (d)
        if (auto manager = PeekConnectDevices()) manager->ReleaseDevice(d);
}

TEDevice* RunConnectWizard(QWidget* parent)
{
    TfrmEDevice_Connect wizard(parent);
    const int result = g_runHook ? g_runHook(wizard) : wizard.exec();
    // The device is taken out before the local wizard is destroyed, as its destructor would
    // release it. Accepting is not enough: if the device has gone in the meantime, the caller gets
    // nullptr.
    if (result == QDialog::Accepted && wizard.Device()) return wizard.TakeDevice();
    wizard.DropDevice();
    return nullptr;
}
