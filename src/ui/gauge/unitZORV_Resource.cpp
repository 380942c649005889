/*
 * Creates one QAction per measurement command and sends each trigger to a handler set from
 * outside. The constant table, m_actions and m_handlers all use the TAction value as index, which
 * lets the constructor connect and caption the actions in loops. A trigger reaches Run, which asks
 * HasHandler and then calls the stored function. The handler is looked up only at that moment, so
 * it can be set, replaced or cleared at any time after construction.
 */
#include "unitZORV_Resource.h"

#include "unitRES_controls.h"

#include <QAction>

namespace {
// One action's constant data. kRows is indexed by the TAction value: MeasureEdit is 4, so row 4
// must be actMeasureEdit with image 240. A missing row would still compile and leave a null name
// and caption at the end.
struct TActionRow {
    const char* name;
    const char* caption;
    int image;  // action image index, -1 where no picture fits
};

// Rows in the order of TZORV_Resource::TAction.
constexpr TActionRow kRows[TZORV_Resource::ActionCount] = {
    {"actMeasureAdd", "Загрузить", 633},
    {"actMeasureAddDevice", "Из прибора", 44},
    {"actMeasureAddFlash", "Накопитель", -1},
    {"actMeasureAddShare", "Файлы обмена", -1},
    {"actMeasureEdit", "Изменить", 240},
    {"actMeasureDelete", "Удалить", 241},
    {"actMeasureShow", "Просмотр", -1},
    {"actMeasureGroup", "Группировать", -1},
    {"actMeasureUnGroup", "Разбить", -1},
    {"actMeasureSend", "Отправить", 634},
    {"actMeasureSendArchive", "В архив", -1},
    {"actMeasureSendSystem", "В другую систему", -1},
    {"actMeasureSortBy", "Сортировать по", 1327},
    {"actMeasureOrderBy", "Направление сортировки", 1333},
    {"actMeasureOrderByAsc", "По возрастанию", 1331},
    {"actMeasureOrderByDesc", "По убыванию", 1332},
    {"actMeasureVideGrid", "Список измерений в виде таблицы", 612},
    {"actMeasureVideExtGrid", "Список измерений в виде подробной таблицы", -1},
    {"actMeasureVideTumbnail", "Список измерений в виде миниатюр", -1},
};

// Leaves the text empty; Retranslate fills it in once m_actions is complete. The parent owns the
// action.
QAction* MakeAction(QObject* parent, TZORV_Resource::TAction which)
{
    auto* action = new QAction(parent);
    action->setObjectName(QString::fromLatin1(kRows[which].name));
    if (kRows[which].image >= 0) action->setIcon(ActionIcon(kRows[which].image));
    return action;
}
}  // namespace

TZORV_Resource::TZORV_Resource(QObject* parent)
    : QObject(parent),
      actMeasureAdd(MakeAction(this, MeasureAdd)),
      actMeasureAddDevice(MakeAction(this, MeasureAddDevice)),
      actMeasureAddFlash(MakeAction(this, MeasureAddFlash)),
      actMeasureAddShare(MakeAction(this, MeasureAddShare)),
      actMeasureEdit(MakeAction(this, MeasureEdit)),
      actMeasureDelete(MakeAction(this, MeasureDelete)),
      actMeasureShow(MakeAction(this, MeasureShow)),
      actMeasureGroup(MakeAction(this, MeasureGroup)),
      actMeasureUnGroup(MakeAction(this, MeasureUnGroup)),
      actMeasureSend(MakeAction(this, MeasureSend)),
      actMeasureSendArchive(MakeAction(this, MeasureSendArchive)),
      actMeasureSendSystem(MakeAction(this, MeasureSendSystem)),
      actMeasureSortBy(MakeAction(this, MeasureSortBy)),
      actMeasureOrderBy(MakeAction(this, MeasureOrderBy)),
      actMeasureOrderByAsc(MakeAction(this, MeasureOrderByAsc)),
      actMeasureOrderByDesc(MakeAction(this, MeasureOrderByDesc)),
      actMeasureVideGrid(MakeAction(this, MeasureVideGrid)),
      actMeasureVideExtGrid(MakeAction(this, MeasureVideExtGrid)),
      actMeasureVideTumbnail(MakeAction(this, MeasureVideTumbnail))
{
    // Must keep the order of TAction, because the index also picks the caption and the handler;
    // two swapped entries would run each other's handler.
    m_actions = {actMeasureAdd,        actMeasureAddDevice,    actMeasureAddFlash,
                 actMeasureAddShare,   actMeasureEdit,         actMeasureDelete,
                 actMeasureShow,       actMeasureGroup,        actMeasureUnGroup,
                 actMeasureSend,       actMeasureSendArchive,  actMeasureSendSystem,
                 actMeasureSortBy,     actMeasureOrderBy,      actMeasureOrderByAsc,
                 actMeasureOrderByDesc, actMeasureVideGrid,    actMeasureVideExtGrid,
                 actMeasureVideTumbnail};
    for (int i = 0; i < ActionCount; ++i) {
        // Captured by value, so each connection keeps its own action number after the loop.
        const auto which = static_cast<TAction>(i);
        connect(m_actions[i], &QAction::triggered, this, [this, which] { Run(which); });
    }
    Retranslate();
}

TZORV_Resource::~TZORV_Resource() = default;

// Replaces the whole entry, the former owner included. An action out of range is ignored; an empty
// handler is stored but counts as none in HasHandler.
void TZORV_Resource::SetHandler(TAction action, QObject* owner, std::function<void()> handler)
{
    if (action < 0 || action >= ActionCount) return;
    THandler& h = m_handlers[action];
    h.owner = owner;
    // A QPointer is null both when no owner was given and when the owner is gone. This flag tells
    // the two apart, so a handler without an owner stays in force.
    h.ownerGiven = owner != nullptr;
    h.run = std::move(handler);
}

void TZORV_Resource::ClearHandler(TAction action)
{
    if (action < 0 || action >= ActionCount) return;
    m_handlers[action] = THandler{};
}

bool TZORV_Resource::HasHandler(TAction action) const
{
    if (action < 0 || action >= ActionCount) return false;
    const THandler& h = m_handlers[action];
    if (!h.run) return false;
    return !h.ownerGiven || !h.owner.isNull();
}

// Values out of range, ActionCount included, give an empty string here and in ActionName, and -1
// in ImageIndex.
const char* TZORV_Resource::BuiltinCaption(TAction action)
{
    return action >= 0 && action < ActionCount ? kRows[action].caption : "";
}

int TZORV_Resource::ImageIndex(TAction action)
{
    return action >= 0 && action < ActionCount ? kRows[action].image : -1;
}

const char* TZORV_Resource::ActionName(TAction action)
{
    return action >= 0 && action < ActionCount ? kRows[action].name : "";
}

// Starts from the built-in captions, not the current texts, so it can be repeated after each
// language change.
void TZORV_Resource::Retranslate()
{
    for (int i = 0; i < ActionCount; ++i) SetActionText(m_actions[i], ResText(kRows[i].caption));
}

void TZORV_Resource::Run(TAction action)
{
    if (!HasHandler(action)) return;
    // A copy: the handler may install another handler (or drop this one) while it runs.
    const std::function<void()> run = m_handlers[action].run;
    run();
}
