// The measurement list's actions: names, captions, pictures, and forwarding to installed handlers.
#include "unitZORV_Resource.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Expected look of one action. The strings are plain char pointers, decoded at the comparison: the
// name as Latin-1, the caption as UTF-8. Cyrillic text therefore belongs in the caption.
struct TCaseRow {
    TZORV_Resource::TAction action;
    const char* name;
    const char* caption;
    bool hasPicture;
};

// The number of rows is compared with ActionCount, so an action added to the enum needs a row here
// too. The trigger test below walks the same table.
const TCaseRow kCases[] = {
    {TZORV_Resource::MeasureAdd, "actMeasureAdd", "Загрузить", true},
    {TZORV_Resource::MeasureAddDevice, "actMeasureAddDevice", "Из прибора", true},
    {TZORV_Resource::MeasureAddFlash, "actMeasureAddFlash", "Накопитель", false},
    {TZORV_Resource::MeasureAddShare, "actMeasureAddShare", "Файлы обмена", false},
    {TZORV_Resource::MeasureEdit, "actMeasureEdit", "Изменить", true},
    {TZORV_Resource::MeasureDelete, "actMeasureDelete", "Удалить", true},
    {TZORV_Resource::MeasureShow, "actMeasureShow", "Просмотр", false},
    {TZORV_Resource::MeasureGroup, "actMeasureGroup", "Группировать", false},
    {TZORV_Resource::MeasureUnGroup, "actMeasureUnGroup", "Разбить", false},
    {TZORV_Resource::MeasureSend, "actMeasureSend", "Отправить", true},
    {TZORV_Resource::MeasureSendArchive, "actMeasureSendArchive", "В архив", false},
    {TZORV_Resource::MeasureSendSystem, "actMeasureSendSystem", "В другую систему", false},
    {TZORV_Resource::MeasureSortBy, "actMeasureSortBy", "Сортировать по", true},
    {TZORV_Resource::MeasureOrderBy, "actMeasureOrderBy", "Направление сортировки", true},
    {TZORV_Resource::MeasureOrderByAsc, "actMeasureOrderByAsc", "По возрастанию", true},
    {TZORV_Resource::MeasureOrderByDesc, "actMeasureOrderByDesc", "По убыванию", true},
    {TZORV_Resource::MeasureVideGrid, "actMeasureVideGrid", "Список измерений в виде таблицы", true},
    {TZORV_Resource::MeasureVideExtGrid, "actMeasureVideExtGrid",
     "Список измерений в виде подробной таблицы", false},
    {TZORV_Resource::MeasureVideTumbnail, "actMeasureVideTumbnail",
     "Список измерений в виде миниатюр", false},
};
}  // namespace

TEST(ZORV_Resource, EveryActionHasItsNameCaptionAndPicture)
{
    TZORV_Resource res;
    // Checked before the loop: with a row too few, the loop would pass and leave an action
    // untested.
    ASSERT_EQ(std::size(kCases), size_t(TZORV_Resource::ActionCount));
    for (const TCaseRow& row : kCases) {
        // Adds the action's name to a failure message from this pass, since the lines below are
        // the same for each row.
        SCOPED_TRACE(row.name);
        QAction* action = res.Action(row.action);
        // ASSERT rather than EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(action->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(!action->icon().isNull(), row.hasPicture);
        // The named member is the same action.
        EXPECT_EQ(res.findChild<QAction*>(QString::fromLatin1(row.name)), action);
    }
}

TEST(ZORV_Resource, TriggerWithoutHandlerDoesNothing)
{
    TZORV_Resource res;
    for (const TCaseRow& row : kCases) {
        EXPECT_FALSE(res.HasHandler(row.action));
        res.Action(row.action)->trigger();  // must not crash
    }
}

TEST(ZORV_Resource, EachActionReachesOnlyItsOwnHandler)
{
    TZORV_Resource res;
    // Declared after the resource, so it is destroyed first, while the resource that holds its
    // handlers still exists.
    QObject owner;
    int calls[TZORV_Resource::ActionCount] = {};
    // The index is captured by value because the loop variable moves on; the counters are captured
    // by reference so that the test sees the increments.
    for (int i = 0; i < TZORV_Resource::ActionCount; ++i)
        res.SetHandler(TZORV_Resource::TAction(i), &owner, [&calls, i] { ++calls[i]; });
    for (int i = 0; i < TZORV_Resource::ActionCount; ++i) {
        res.Action(TZORV_Resource::TAction(i))->trigger();
        // Rechecks all counters after each trigger. After i = 2, counters 0 to 2 must be 1 and the
        // rest 0, so a handler that fires twice or for a neighbour's action shows up at once.
        for (int j = 0; j < TZORV_Resource::ActionCount; ++j)
            EXPECT_EQ(calls[j], j <= i ? 1 : 0) << "after " << i << ", action " << j;
    }
}

TEST(ZORV_Resource, HandlerGoesWithItsOwnerOrWhenCleared)
{
    TZORV_Resource res;
    int calls = 0;
    // Held by pointer so that the test can destroy the owner while the resource lives on.
    auto owner = std::make_unique<QObject>();
    res.SetHandler(TZORV_Resource::MeasureEdit, owner.get(), [&calls] { ++calls; });
    res.actMeasureEdit->trigger();
    EXPECT_EQ(calls, 1);

    owner.reset();  // the list view closed
    EXPECT_FALSE(res.HasHandler(TZORV_Resource::MeasureEdit));
    res.actMeasureEdit->trigger();
    EXPECT_EQ(calls, 1);

    // A null owner ties the handler to no object's lifetime. It adds 10 instead of 1 to tell the
    // handlers apart: 1 + 10 = 11, while a surviving first handler would make it 12.
    res.SetHandler(TZORV_Resource::MeasureEdit, nullptr, [&calls] { calls += 10; });
    res.actMeasureEdit->trigger();
    EXPECT_EQ(calls, 11);
    res.ClearHandler(TZORV_Resource::MeasureEdit);
    res.actMeasureEdit->trigger();
    EXPECT_EQ(calls, 11);

    // An empty function counts as no handler, so HasHandler must not report it as installed.
    res.SetHandler(TZORV_Resource::MeasureEdit, nullptr, {});
    EXPECT_FALSE(res.HasHandler(TZORV_Resource::MeasureEdit));
}

TEST(ZORV_Resource, HandlerMayReplaceItselfWhileRunning)
{
    TZORV_Resource res;
    int first = 0, second = 0;
    // The handler is replaced from inside its own call, so the resource has to keep the running
    // closure usable until it returns. The new handler must wait for the next trigger: the first
    // trigger gives first = 1, second = 0, the other one second = 1.
    res.SetHandler(TZORV_Resource::MeasureDelete, nullptr, [&] {
        ++first;
        res.SetHandler(TZORV_Resource::MeasureDelete, nullptr, [&second] { ++second; });
    });
    res.actMeasureDelete->trigger();
    res.actMeasureDelete->trigger();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}
