/*
 * Checks how the factory picks a creator by class name and argument types, and what happens when a
 * model cannot be made. Failures come back as null with an error row in the log, so the tests
 * compare both. A bad model on its own gives nothing, while a bad component or child inside a tree
 * costs only that entry. Several tests also check that the NewObjectRegistry is empty afterwards,
 * so that no half-made object stays behind after success or failure.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/render/Sprite.h"

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// An object class of its own, to ask the factory for a class that a model's TYPE may not be.
class MarkedObject : public Kavo::Object
{
public:
    explicit MarkedObject(const std::string& modelPath) : Object(modelPath) {}
};

class ObjectFactoryTest : public ObjectLoadingFixture
{
protected:
    ObjectFactoryTest()
    {
        // The entry is for a constructor with one string, the model path, so a model with TYPE
        // "Test::Marked" can be made through CreateObject.
        Kavo::RegisterObjectClass<MarkedObject, const std::string&>(factory, "Test::Marked");
    }

    // Counts error rows that hold the path in quotes. The quotes keep parents and children apart:
    // a search for "Tree" does not match a row that names "Tree/Bad".
    std::size_t ErrorsNaming(const std::string& path) const
    {
        std::size_t count = 0;
        for (const LogCapture::Row& row : log.Rows())
            count += row.label == Kavo::Log::ErrorLabel &&
                     row.message.find("\"" + path + "\"") != std::string::npos;
        return count;
    }
};

TEST_F(ObjectFactoryTest, RegistersTheEngineClassesAndKeepsTheLastEntryOfAPair)
{
    EXPECT_TRUE(factory.IsRegistered("Kavo::Object"));
    EXPECT_TRUE(factory.IsRegistered("Kavo::Sprite"));
    EXPECT_TRUE(factory.IsRegistered("Kavo::Profile"));
    EXPECT_TRUE(factory.IsRegistered("Kavo::Cursor"));
    EXPECT_TRUE(factory.IsRegistered("Kavo::Components::Update"));
    EXPECT_TRUE(factory.IsRegistered("Kavo::Components::Script"));
    EXPECT_FALSE(factory.IsRegistered("Kavo::Components::IComponent"));
    EXPECT_FALSE(factory.IsRegistered("Kavo::Components::Render"));
    EXPECT_FALSE(factory.IsRegistered("kavo::object")) << "names are case-sensitive";

    using Factory = Kavo::ObjectFactory;
    // The name alone does not select a creator; the argument types are the other half of the pair.
    // Sprite has one entry for a texture and another for a texture with a rectangle.
    EXPECT_NE(nullptr, factory.FindCreator("Kavo::Sprite", Factory::KeyOf<const Kavo::TextureHandle&>()));
    EXPECT_NE(nullptr,
              factory.FindCreator("Kavo::Sprite",
                                  Factory::KeyOf<const Kavo::TextureHandle&, const Kavo::IntRect&>()));
    EXPECT_NE(nullptr, factory.FindCreator("Kavo::Components::Script",
                                           Factory::KeyOf<Kavo::Object&, const Kavo::DataStorage&>()));
    // Registered for the owner alone, so the lookup with owner and data finds nothing, although
    // the name is known.
    Kavo::RegisterComponentFromOwner<NoteComponent>(factory, "Test::OwnerOnly");
    EXPECT_EQ(nullptr, factory.FindCreator("Test::OwnerOnly",
                                           Factory::KeyOf<Kavo::Object&, const Kavo::DataStorage&>()));

    int first = 0, second = 0;
    // Each entry counts into the variable it is given, which shows which of two entries under the
    // same pair gets called.
    auto entryCounting = [](int& calls)
    {
        Factory::CreatorEntry entry;
        entry.rawCreator = Factory::MakeCreator<Factory::ComponentPtr(Kavo::Object&)>(
            [&calls](Kavo::Object& owner)
            {
                ++calls;
                return Factory::ComponentPtr(new NoteComponent(owner));
            });
        return entry;
    };
    // Same name and same key, so the second entry replaces the first: one creation leaves first at
    // 0 and second at 1.
    factory.Register("Test::Twice", Factory::KeyOf<Kavo::Object&>(), entryCounting(first));
    factory.Register("Test::Twice", Factory::KeyOf<Kavo::Object&>(), entryCounting(second));
    ObjectPtr owner = Kavo::CreateEmptyObject();
    EXPECT_NE(nullptr, factory.CreateComponent("Test::Twice", *owner));
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
}

TEST_F(ObjectFactoryTest, MakesTheClassThatTheModelNamesClaimedAndComplete)
{
    // Init stores the object's name in a global. Reading "Hello" there later proves that the
    // script was started and that the object already had its name at that moment.
    RunObjectLua("function NewGreeter() return { Init = function(self, o) greeted = o:GetName() end } end");
    WriteModel("Scenes/Hello", "<Model TYPE=\"Test::Marked\"><Data NAME=\"Components\">"
                               "<Data NAME=\"Script\" Type=\"Test::Script\" Class=\"NewGreeter\"/>"
                               "</Data></Model>");
    ObjectPtr object = Kavo::CreateObject("Scenes/Hello");
    ASSERT_NE(nullptr, object);
    EXPECT_NE(nullptr, dynamic_cast<MarkedObject*>(object.get()));
    // The name is the last part of the path "Scenes/Hello".
    EXPECT_EQ("Hello", object->GetName());
    EXPECT_EQ(0u, Kavo::NewObjectRegistry::GetInstance().GetSize());
    EXPECT_EQ("Hello", Eval<std::string>("greeted"));
    EXPECT_EQ(1, object.use_count()) << "the caller is the only owner";
    // Lua globals do not go away with the object, so they are cleared by hand.
    RunObjectLua("greeted = nil NewGreeter = nil");
}

// Each bad model gives null and one error row naming its path; the caller goes on.
TEST_F(ObjectFactoryTest, BadModelsGiveNullAndOneErrorRow)
{
    // The paths fail for different reasons: an unknown class, two registered classes that are not
    // made as objects, attributes without a TYPE, an empty model, and "Bad/Missing", which is not
    // written at all.
    WriteModel("Bad/Unknown", "<Model TYPE=\"Kavo::NoSuchClass\"/>");
    WriteModel("Bad/Sprite", "<Model TYPE=\"Kavo::Sprite\"/>");
    WriteModel("Bad/Component", "<Model TYPE=\"Kavo::Components::Update\"/>");
    WriteModel("Bad/NoType", "<Model Speed=\"2\"/>");
    WriteModel("Bad/Empty", "<Model/>");
    const std::vector<std::string> paths = {"Bad/Unknown", "Bad/Sprite", "Bad/Component",
                                            "Bad/NoType",  "Bad/Empty",  "Bad/Missing"};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        const std::size_t rowsBefore = log.Rows().size();
        EXPECT_EQ(nullptr, Kavo::CreateObject(path));
        // Rows of every label are counted here. Together with the next check this means that the
        // error is the only row a bad model adds.
        EXPECT_EQ(rowsBefore + 1, log.Rows().size());
        EXPECT_EQ(1u, ErrorsNaming(path));
        EXPECT_EQ(0u, Kavo::NewObjectRegistry::GetInstance().GetSize());
    }
    EXPECT_TRUE(log.Contains("type \"Kavo::NoSuchClass\" is not registered"));
    EXPECT_TRUE(log.Contains("type \"Kavo::Sprite\" cannot be made as an object"));
    EXPECT_TRUE(log.Contains("has no TYPE"));
}

TEST_F(ObjectFactoryTest, AWrongEntryLeavesTheRestOfTheTreeLoaded)
{
    // Makes record C of the tree fail: its class is registered, but only with a creator that takes
    // no data. B fails because it names an object class where a component is needed.
    Kavo::RegisterComponentFromOwner<NoteComponent>(factory, "Test::OwnerOnly");
    WriteModel(
        "Tree",
        "<Model TYPE=\"Kavo::Object\">"
        "<Data NAME=\"Components\">"
        "<Data NAME=\"A\" Type=\"Test::Note\" Text=\"a\"/>"
        "<Data NAME=\"B\" Type=\"Kavo::Object\"/>"
        "<Data NAME=\"C\" Type=\"Test::OwnerOnly\"/>"
        "<Data NAME=\"D\" Type=\"Test::Note\" Text=\"d\"/>"
        "</Data>"
        "<Array NAME=\"Children\"><Value>*/Good</Value><Value>*/Bad</Value><Value>*/Also</Value></Array>"
        "</Model>");
    WriteModel("Tree/Good", "<Model TYPE=\"Kavo::Object\"/>");
    WriteModel("Tree/Bad", "<Model TYPE=\"Kavo::Sprite\"/>");
    WriteModel("Tree/Also", "<Model TYPE=\"Kavo::Object\"/>");
    ObjectPtr tree = Kavo::CreateObject("Tree");
    ASSERT_NE(nullptr, tree);
    ASSERT_NE(nullptr, tree->GetChildren());
    // The failed child leaves no gap: Also moves up to index 1, right after Good.
    ASSERT_EQ(2u, tree->GetChildren()->size());
    EXPECT_EQ("Good", tree->GetChildren()->at(0)->GetName());
    EXPECT_EQ("Also", tree->GetChildren()->at(1)->GetName());
    // D is made although B and C before it failed, and the order of the records is kept.
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), NoteComponent::Made());
    EXPECT_FALSE(tree->HasComponent("B"));
    EXPECT_FALSE(tree->HasComponent("C")) << "a class made only from its owner has no creator from data";
    // Two errors for the components B and C, which name "Tree", and one for the child, which names
    // "Tree/Bad".
    EXPECT_EQ(3u, log.ErrorCount());
    EXPECT_EQ(1u, ErrorsNaming("Tree/Bad"));
    EXPECT_EQ(2u, ErrorsNaming("Tree"));
}

TEST_F(ObjectFactoryTest, AskingForAnotherClassGivesNull)
{
    WriteModel("Plain", "<Model TYPE=\"Kavo::Object\"/>");
    WriteModel("Marked", "<Model TYPE=\"Test::Marked\"/>");
    // The registered class must be the requested class or derive from it. An Object is no
    // MarkedObject, so this gives null, while asking for a MarkedObject as an Object succeeds
    // below.
    EXPECT_EQ(nullptr, factory.CreateShared<MarkedObject>("Kavo::Object", "Plain"));
    EXPECT_TRUE(log.Contains("cannot be made as (anonymous namespace)::MarkedObject"));
    EXPECT_NE(nullptr, factory.CreateShared<MarkedObject>("Test::Marked", "Marked"));
    EXPECT_NE(nullptr, factory.CreateShared<Kavo::Object>("Test::Marked", "Marked"))
        << "a subclass is an Object";
    EXPECT_EQ(nullptr, factory.CreateFromModel<Kavo::Sprite>("Kavo::Object", "Plain"));
    EXPECT_EQ(nullptr, factory.CreateFromModel<Kavo::Sprite>("Kavo::Profile", "Plain"));
    // One error for each of the three requests that gave null; the two that succeeded add none.
    EXPECT_EQ(3u, log.ErrorCount());
    EXPECT_EQ(0u, Kavo::NewObjectRegistry::GetInstance().GetSize());
}

TEST_F(ObjectFactoryTest, ValuesNameTheModelsOfNewObjectsAndSprites)
{
    WriteModel("Board/Item", "<Model TYPE=\"Kavo::Object\"/>");
    WriteModel("Board/Frame", "<Model TYPE=\"Kavo::Sprite\" SizeX=\"3\" SizeY=\"5\"/>");
    Kavo::DataStorage& board = models.GetModel("Board").GetData();
    board.Set("Item", "./Board/Item");
    board.Set("Frame", "*/Frame");
    models.GetModel("Board").SetPath("Board");

    ObjectPtr item = board.CreateObjectFromValue<Kavo::Object>("Item");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("Board/Item", item->GetModel().GetPath());
    // A Sprite comes back with a single owner, whereas an Object comes back as a shared pointer.
    std::unique_ptr<Kavo::Sprite> frame = board.CreateObjectFromValue<Kavo::Sprite>("Frame");
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(3, frame->GetTextureRect().size.x);
    EXPECT_EQ(nullptr, board.CreateObjectFromValue<Kavo::Object>("Missing"));
    // Taken after the lookup of the missing value, so that only the error for the wrong class is
    // counted: "Item" names a plain Object, not a Sprite.
    const std::size_t errorsBefore = log.ErrorCount();
    EXPECT_EQ(nullptr, board.CreateObjectFromValue<Kavo::Sprite>("Item"));
    EXPECT_EQ(errorsBefore + 1, log.ErrorCount());
}

} // namespace
