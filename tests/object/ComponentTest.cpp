/*
 * Tests how an object names, finds, lists, removes and saves its components, and what the memory
 * report logs for a small tree. The fixture gives each test its own game and an object under the
 * game's root; the tests add small probe components and read the result back through the object's
 * getters. The pointers that come back from adding are borrowed: the object owns the components,
 * and no test dereferences one after its component was removed.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::ComponentKind;
using Kavo::Components::IComponent;

namespace
{

// A component of no particular kind.
class Plain : public IComponent
{
public:
    explicit Plain(Kavo::Object& owner) : IComponent(owner) {}
    // Takes a record as a loaded component does, so a test can build one whose Enabled key is
    // false without going through a factory.
    Plain(Kavo::Object& owner, const Kavo::DataStorage& data) : IComponent(owner, data) {}
    // Plain has no fields of its own, so the base share is its whole figure.
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::Plain"; }
};

class ComponentTest : public ::testing::Test
{
protected:
    // Declared before the object, because members are initialised in this order and the object's
    // initialiser asks the game for its root.
    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
    std::vector<std::string> draws;
};

TEST_F(ComponentTest, NamesDefaultToTheTypeAndTakenNamesGetTheFirstFreeSuffix)
{
    // No name is passed here, so the name falls back to what GetType returns.
    IComponent* typed = object->AddComponent<Plain>();
    IComponent* first = object->AddComponent<Plain>("Name");
    IComponent* second = object->AddComponent<Plain>("Name");
    IComponent* third = object->AddComponent<Plain>("Name");
    // Frees suffix 1 while 2 is still taken. The names so far were Name, Name1 and Name2, so the
    // next request must fill the gap with Name1 and not go on to Name3.
    object->RemoveComponent("Name1");
    IComponent* refill = object->AddComponent<Plain>("Name");
    EXPECT_EQ("Test::Plain", typed->GetName());
    EXPECT_EQ("Name", first->GetName());
    EXPECT_EQ("Name2", third->GetName());
    EXPECT_EQ("Name1", refill->GetName());
    EXPECT_EQ(first, object->GetComponent("Name"));
    (void)second;
    EXPECT_EQ(nullptr, object->GetComponent("Missing"));
    EXPECT_FALSE(object->HasComponent("Missing"));
    EXPECT_FALSE(object->RemoveComponent("Missing"));
}

TEST_F(ComponentTest, RemovingAComponentClearsOnlyTheCachedPointerThatPointedAtIt)
{
    auto* earlier = object->AddComponent<DrawProbe>("Earlier", &draws);
    auto* later = object->AddComponent<DrawProbe>("Later", &draws);
    EXPECT_EQ(later, object->GetRender());
    // Later was added last and took over the cached render pointer, so the removal of Earlier must
    // leave that pointer alone.
    object->RemoveComponent("Earlier");
    EXPECT_EQ(later, object->GetRender());
    (void)earlier;
    object->RemoveComponent("Later");
    EXPECT_EQ(nullptr, object->GetRender());
}

TEST_F(ComponentTest, ListsHoldTheirKindsInAddingOrder)
{
    // The names Z, A and B are out of alphabetical order on purpose: a list sorted by name would
    // put B before Z and fail the checks below.
    auto* update = object->AddComponent<TickProbe>("Z");
    auto* render = object->AddComponent<DrawProbe>("A", &draws);
    auto* second = object->AddComponent<TickProbe>("B");
    object->AddComponent<Plain>("P");
    ASSERT_EQ(2u, object->GetUpdateComponents().size());
    EXPECT_EQ(update, object->GetUpdateComponents()[0].get());
    EXPECT_EQ(second, object->GetUpdateComponents()[1].get());
    ASSERT_EQ(1u, object->GetSpatialComponents().size());
    EXPECT_EQ(render, object->GetSpatialComponents()[0].get());
    // Removal through the component itself has to reach the object's kind list and its name lookup
    // alike.
    update->Remove();
    ASSERT_EQ(1u, object->GetUpdateComponents().size());
    EXPECT_FALSE(object->HasComponent("Z"));
}

TEST_F(ComponentTest, SaveWritesTheTypeAndTheValueSetByTheOwner)
{
    Kavo::DataStorage off;
    off.Set("Enabled", "false");
    Plain plain(*object);
    Plain loadedOff(*object, off);
    Plain locked(*object);
    // The holder stays in a variable so that the lock lasts through the loop. While it is held Get
    // returns false, but that is not a value the owner set, so Save must write no Enabled key.
    Kavo::Switch::LockHolder delay = locked.enabled.Lock(false);
    struct Case
    {
        const Plain* component;
        bool enabledNow;
        const char* savedEnabled; // null: no key
    };
    const Case cases[] = {{&plain, true, nullptr}, {&loadedOff, false, "false"}, {&locked, false, nullptr}};
    for (const Case& test : cases)
    {
        Kavo::DataStorage data;
        // A wrong type is put in first, so the check shows that Save overwrites the key and does
        // not merely leave it.
        data.Set("Type", "stale");
        test.component->Save(data);
        EXPECT_EQ(test.enabledNow, test.component->enabled.Get());
        EXPECT_EQ("Test::Plain", data.Get("Type"));
        EXPECT_EQ(test.savedEnabled != nullptr, data.Has("Enabled"));
        if (test.savedEnabled)
            EXPECT_EQ(test.savedEnabled, data.Get("Enabled"));
    }
}

TEST_F(ComponentTest, RemovingTheSpatialUnderTheMouseResetsTheHoverFirst)
{
    auto* hovered = object->AddComponent<DrawProbe>("Hovered", &draws);
    object->AddComponent<DrawProbe>("Other", &draws);
    game.SetSpatialComponentUnderMouse(hovered);
    // Removes a spatial component that is not under the mouse first; the reset count must stay at
    // 0 until the hovered one goes.
    object->RemoveComponent("Other");
    EXPECT_EQ(0, game.mouseResets);
    object->RemoveComponent("Hovered");
    EXPECT_EQ(1, game.mouseResets);
    EXPECT_EQ(1, game.hoverUpdates);
    EXPECT_EQ(nullptr, game.GetSpatialComponentUnderMouse());
}

TEST_F(ComponentTest, AComponentMadeForAnotherObjectIsRefused)
{
    LogCapture log;
    ObjectPtr other = MakeObject("Other");
    // The component is built with Other as its owner but added to Owner. The mismatch gives a null
    // result, no entry under the name and one error row.
    EXPECT_EQ(nullptr, object->AddComponent(new Plain(*other), "Stray"));
    EXPECT_FALSE(object->HasComponent("Stray"));
    EXPECT_EQ(1u, log.ErrorCount());
}

TEST_F(ComponentTest, MemoryFiguresOfASmallTree)
{
    ObjectPtr child = MakeObject("Child", object);
    int bare = child->GetUsedMemory();
    EXPECT_GE(bare, int(sizeof(Kavo::Object)));
    auto* probe = child->AddComponent<TickProbe>("Probe");
    int withProbe = child->GetUsedMemory();
    // A lower bound and not an equality, so the object may count more for the entry than the
    // component reports for itself.
    EXPECT_GE(withProbe - bare, probe->GetUsedmemory());
    // The IComponent share, then the Update's countdown, period, multiplier, totals and flag.
    EXPECT_EQ(int(sizeof(Kavo::Switch) + 2 * sizeof(void*)) + 5 * int(sizeof(float)) + 1, probe->GetUsedmemory());
    object->AddComponent<Plain>("Plain");

    LogCapture log;
    Kavo::LogMemoryUsage(object);
    std::vector<LogCapture::Row> rows = log.Rows();
    // One row for Owner, one for Child, the heading, and one for each of the two component types
    // in the tree.
    ASSERT_EQ(5u, rows.size());
    int own = object->GetUsedMemory();
    int total = own + child->GetUsedMemory();
    // The root row shows the bytes of the object alone, then those of its whole tree in brackets.
    // Both are read after Plain was added, so they include it.
    EXPECT_EQ("| 100% " + std::to_string(own) + "b (" + std::to_string(total) + "b) [Owner]",
              rows[0].message);
    EXPECT_EQ(0u, rows[1].message.find("|---- "));
    EXPECT_NE(std::string::npos, rows[1].message.find("[Child]"));
    EXPECT_EQ("Memory usage by component type:", rows[2].message);
    // Test::Plain is listed before Test::TickProbe although the probe was added first.
    EXPECT_NE(std::string::npos, rows[3].message.find("b Test::Plain"));
    EXPECT_NE(std::string::npos, rows[4].message.find("b Test::TickProbe"));
    EXPECT_EQ(Kavo::Log::InfoLabel, rows[0].label);
}

} // namespace
