/*
 * Tests of how objects are owned and how the object tree behaves when it changes. The creation
 * tests check that a new object ends up owned by its creator alone, even when its constructor
 * throws. The tree tests hang small trees under the test game's root, then attach, move, detach
 * and destroy objects, recording hook calls as strings so that their order can be compared. Weak
 * pointers and raw pointers are used on purpose in many places, because an extra owner would
 * change the lifetimes being tested.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/NewObjectRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace KavoTest;
using Kavo::Object;
using Kavo::ObjectPtr;
using Kavo::ObjectWeakPtr;

namespace
{

TEST(ObjectCreationTest, CreatorsClaimTheObjectAndTheLastOwnerDestroysIt)
{
    ObjectPtr object = Kavo::CreateEmptyObject();
    // The registry must be empty once creation returns; an entry left there could be a second
    // owner, and the reset below would then not destroy the object.
    EXPECT_EQ(0u, Kavo::NewObjectRegistry::GetInstance().GetSize());
    EXPECT_EQ(object, object->shared_from_this());
    ObjectWeakPtr watch = object;
    object.reset();
    EXPECT_TRUE(watch.expired());
}

// Attaches a child to itself while it is being built, then fails.
class FailingObject : public Object
{
public:
    // The constructor shares itself before any creator has received a pointer, so parent and child
    // are already linked when the exception comes.
    explicit FailingObject(ObjectWeakPtr* child)
    {
        ObjectPtr made = MakeObject("Child");
        made->AttachTo(shared_from_this());
        *child = made;
        // Unwinding drops the local pointer to the child, which leaves the half-built parent's
        // list as what could still keep it alive.
        throw std::runtime_error("cannot build");
    }
};

TEST(ObjectCreationTest, AFailureWhileTheObjectIsBuiltLeavesNothingInTheRegistry)
{
    // A weak pointer reports on the child without keeping it alive. Its address is passed through
    // CreateObject to the constructor, which fills it in before throwing.
    ObjectWeakPtr child;
    EXPECT_THROW(Kavo::CreateObject<FailingObject>(&child), std::runtime_error);
    EXPECT_EQ(0u, Kavo::NewObjectRegistry::GetInstance().GetSize());
    EXPECT_TRUE(child.expired()) << "the half-built object let its child go";
}

class ObjectTreeTest : public ::testing::Test
{
protected:
    ObjectPtr Root() { return game.GetRootObject(); }
    // Each test gets a new game and therefore a fresh root.
    TestGame game;
};

TEST_F(ObjectTreeTest, PathsFindDescendantsByNamesJoinedByArrows)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr b = MakeObject("B", a);
    ObjectPtr c = MakeObject("C", b);
    // The empty name can be reached by a path that ends in an arrow: "A->" asks A for a child
    // named "".
    ObjectPtr unnamed = MakeObject("", a);
    MakeObject("A", Root()); // a later sibling of the same name is not found first
    struct Case
    {
        const char* path;
        Object* expected;
    };
    // Each step looks among direct children only, so "B" alone is not found from the root although
    // A->B exists. A path fails as a whole when any step is missing, also when it goes on below
    // the childless C.
    const Case cases[] = {{"A", a.get()},          {"A->B", b.get()},    {"A->B->C", c.get()},
                          {"A->", unnamed.get()},  {"Missing", nullptr}, {"A->Missing", nullptr},
                          {"A->B->C->D", nullptr}, {"B", nullptr}};
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, Root()->GetChild(test.path).get()) << test.path;
    EXPECT_FALSE(c->GetChild("anything"));
}

TEST_F(ObjectTreeTest, RelativeAndFullNames)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr b = MakeObject("B", a);
    ObjectPtr c = MakeObject("C", b);
    // One unnamed link makes the whole path unusable, so the name of the object below it is empty
    // and not a partial path such as "A->->Below".
    ObjectPtr gap = MakeObject("", a);
    ObjectPtr below = MakeObject("Below", gap);
    // The root's name is left out of a full name, and a relative name leaves out the object it
    // starts from. Only the root itself answers "Root".
    EXPECT_EQ("A->B->C", c->GetFullName());
    EXPECT_EQ("B->C", c->GetRelativeName(a.get()));
    EXPECT_EQ("C", c->GetRelativeName(b.get()));
    EXPECT_EQ("", below->GetFullName()) << "an unnamed object on the way";
    EXPECT_EQ("Root", Root()->GetFullName());
    // Once detached, the object is the top of its own tree and its full name is just its own name.
    c->Detach();
    EXPECT_EQ("C", c->GetFullName());
}

TEST_F(ObjectTreeTest, AttachMovesAndDetachRemoveWithTheirCallbacksInOrder)
{
    std::vector<std::string> calls;
    ObjectPtr first = MakeObject("First", Root());
    ObjectPtr second = MakeObject("Second", Root());
    ObjectPtr child = MakeObject("Child");
    // The hook reads the parent's name, so the new parent must be in place before the hook runs.
    // The lambda refers to the local variable and does not copy the pointer, since an object whose
    // hook owned it would never be freed.
    child->SetOnAttach([&] { calls.push_back("attach to " + child->GetParent()->GetName()); });
    child->SetOnDetach([&] { calls.push_back("detach"); });
    child->SetOnDetachInternal([&] { calls.push_back("detach internal"); });

    EXPECT_TRUE(child->AttachTo(first));
    // Attaching to the present parent succeeds but runs no hooks, which is why "attach to First"
    // is expected once.
    EXPECT_TRUE(child->AttachTo(first));
    // A move runs both detach hooks for the old parent before the attach hook for the new one.
    EXPECT_TRUE(child->AttachTo(second));
    child->Detach();
    // The second detach finds no parent and stays silent, so the expected list ends after one
    // pair.
    child->Detach();
    const std::vector<std::string> expected = {"attach to First",  "detach", "detach internal",
                                               "attach to Second", "detach", "detach internal"};
    EXPECT_EQ(expected, calls);
    EXPECT_TRUE(first->GetChildren()->empty());
    EXPECT_TRUE(second->GetChildren()->empty());
}

std::string ChildNames(const Object& parent)
{
    std::string names;
    // The list pointer can be null, which counts here as having no children.
    if (const Object::Children* children = parent.GetChildren())
        for (const ObjectPtr& child : *children)
            names += child->GetName() + " ";
    return names;
}

// Children move to the front of the list as earlier ones go; each is still found where it is.
TEST_F(ObjectTreeTest, ChildrenDetachedAtTheFrontBackAndMiddleDuringAWalkLeaveTheOthersInOrder)
{
    ObjectPtr top = MakeObject("Top", Root());
    // These pointers keep the children alive while they are detached, so they can be attached
    // again later.
    std::vector<ObjectPtr> made;
    for (int i = 0; i < 8; ++i)
        made.push_back(MakeObject(std::to_string(i), top));
    std::string walked;
    for (const ObjectPtr& child : top->WalkChildren())
    {
        walked += child->GetName() + " ";
        if (child == made[1])
        {
            // With the walk standing on 1, this removes one child already visited, the last one
            // and one in the middle, and then moves the next one, 2, to another parent. Child 0
            // comes back at the end of the list.
            made[0]->Detach();
            made[7]->Detach();
            made[4]->Detach();
            made[2]->AttachTo(top->GetParent());
            made[0]->AttachTo(top);
        }
    }
    // The walk goes on with 3, 5 and 6, skipping those that left. It does not visit 0 again,
    // although the list now ends with it.
    EXPECT_EQ("0 1 3 5 6 ", walked);
    EXPECT_EQ("1 3 5 6 0 ", ChildNames(*top));
    // From "1 3 5 6 0" this takes the back, the front and the back again, leaving "3 5". Adding 2
    // gives "3 5 2", and removing 5 from the middle leaves "3 2".
    made[0]->Detach();
    made[1]->Detach();
    made[6]->Detach();
    EXPECT_EQ("3 5 ", ChildNames(*top));
    made[2]->AttachTo(top);
    made[5]->Detach();
    EXPECT_EQ("3 2 ", ChildNames(*top));
}

TEST_F(ObjectTreeTest, RefusedAttachesLeaveTheTreeAsItWas)
{
    LogCapture log;
    ObjectPtr top = MakeObject("Top", Root());
    ObjectPtr low = MakeObject("Low", top);
    // The three refusals are no parent, the object itself, and its own descendant, which would
    // close a loop. Each logs one error, hence the count of 3 below.
    EXPECT_FALSE(top->AttachTo(ObjectPtr()));
    EXPECT_FALSE(top->AttachTo(top));
    EXPECT_FALSE(top->AttachTo(low));
    // A refused attach must not have detached the object first, so both old links are still there.
    EXPECT_EQ(Root().get(), top->GetParentPointer());
    EXPECT_EQ(top.get(), low->GetParentPointer());
    EXPECT_EQ(3u, log.ErrorCount());
}

TEST_F(ObjectTreeTest, MovingKeepsFinishCallbacksAndDetachingClearsThemInTheSubtree)
{
    ObjectPtr first = MakeObject("First", Root());
    ObjectPtr second = MakeObject("Second", Root());
    ObjectPtr moved = MakeObject("Moved", first);
    ObjectPtr below = MakeObject("Below", moved);
    auto* own = moved->AddComponent<TickProbe>("Action");
    auto* inSubtree = below->AddComponent<TickProbe>("Action");
    // A move runs the detach hooks but must not clear finish callbacks, so actions under way can
    // still report their end under the new parent.
    moved->AttachTo(second);
    EXPECT_EQ(0, own->finishClears);
    EXPECT_EQ(0, inSubtree->finishClears);
    // A real detach clears them once per component, down to the child's component as well.
    moved->Detach();
    EXPECT_EQ(1, own->finishClears);
    EXPECT_EQ(1, inSubtree->finishClears);
}

TEST_F(ObjectTreeTest, DestroyingAParentDetachesItsChildrenWhileItsComponentsStillExist)
{
    ObjectPtr parent = MakeObject("Parent", Root());
    parent->AddComponent<TickProbe>("Probe");
    // A raw pointer lets the hooks look at the parent without owning it; a shared one would
    // prevent the destruction this test waits for.
    Object* parentPointer = parent.get();
    std::vector<std::string> seen;
    for (const char* name : {"One", "Two"})
    {
        ObjectPtr child = MakeObject(name, parent);
        Object* childPointer = child.get();
        child->SetOnDetach(
            [&seen, parentPointer, childPointer]
            {
                seen.push_back(childPointer->GetName() +
                               (parentPointer->IsDestroying() ? " destroying" : "") +
                               (parentPointer->HasComponent("Probe") ? " probe" : ""));
            });
    }
    ObjectWeakPtr kept = parent->GetChild("Two");
    // This second owner lets Two outlive the parent, while One is held by the parent alone.
    ObjectPtr holdTwo = kept.lock();
    // The root also owns the parent, so it has to be detached before the reset can destroy it. The
    // detach itself does not touch the children's links, as both hooks report a parent that is
    // already being destroyed.
    parent->Detach();
    parent.reset();
    EXPECT_EQ((std::vector<std::string>{"One destroying probe", "Two destroying probe"}), seen);
    // A surviving child must not keep a pointer to the destroyed parent.
    EXPECT_EQ(nullptr, holdTwo->GetParentPointer());
    EXPECT_FALSE(holdTwo->GetParent());
}

TEST_F(ObjectTreeTest, ADestroyedParentDetachesEachChildOnceInOrderWhateverTheirHooksMove)
{
    ObjectPtr parent = MakeObject("Parent", Root());
    std::vector<std::string> seen;
    std::vector<ObjectWeakPtr> children;
    for (const char* name : {"One", "Two", "Three", "Four"})
    {
        ObjectPtr child = MakeObject(name, parent);
        Object* pointer = child.get();
        child->SetOnDetach([&seen, pointer] { seen.push_back(pointer->GetName()); });
        // Only weak pointers are kept, so after the loop the parent alone owns the four children.
        children.push_back(child);
    }
    // The first hook detaches the third child and moves the fourth away.
    children[0].lock()->SetOnDetach(
        [&]
        {
            // One logs itself, then the detach of Three and the move of Four run their hooks at
            // once. Two is left for the parent to detach, which gives One, Three, Four, Two with
            // nobody detached twice.
            seen.push_back("One");
            children[2].lock()->Detach();
            children[3].lock()->AttachTo(Root());
        });
    parent->Detach();
    parent.reset();
    EXPECT_EQ((std::vector<std::string>{"One", "Three", "Four", "Two"}), seen);
    EXPECT_TRUE(children[0].expired());
    EXPECT_TRUE(children[1].expired());
    // Three had no other owner, so detaching it ended its life; Four lives on because the root
    // took it over.
    EXPECT_TRUE(children[2].expired());
    ASSERT_FALSE(children[3].expired());
    EXPECT_EQ(Root().get(), children[3].lock()->GetParentPointer());
    // Four's hook refers to the local list, and the game's root outlives this test body. Detaching
    // here runs the hook while the list still exists.
    children[3].lock()->Detach();
}

TEST_F(ObjectTreeTest, PipeSwitchesAndDetachInvalidateTheGamesLists)
{
    ObjectPtr object = MakeObject("Object", Root());
    // Building and attaching may already have invalidated the lists, so the counts are compared
    // with these starting values.
    int render = game.renderInvalidations;
    int spatial = game.spatialInvalidations;
    object->pipes.render.Set(false);
    // Setting the value it already has changes nothing, so two calls add 1.
    object->pipes.render.Set(false);
    EXPECT_EQ(render + 1, game.renderInvalidations);
    // Switching input is counted against the spatial lists, and so is the detach below, which
    // brings that count to 2.
    object->pipes.input.Set(false);
    EXPECT_EQ(spatial + 1, game.spatialInvalidations);
    object->Detach();
    EXPECT_EQ(spatial + 2, game.spatialInvalidations);
    Root()->Detach();
    EXPECT_EQ(spatial + 2, game.spatialInvalidations) << "detaching a root does nothing";
}

} // namespace
