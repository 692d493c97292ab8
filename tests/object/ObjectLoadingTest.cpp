/*
 * Checks the round trip between model files and object trees. CreateObject takes files from the
 * temporary folder through the model manager into objects and components; PushData carries the
 * objects' state back into the models, and Save writes these to files. The tests therefore look at
 * the manager's models after PushData and at the folder after Save, and the two calls must come in
 * that order. Other tests cover reloading in place, keys inherited from a parent model, and models
 * that refer back to themselves.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/resources/Model.h"

#include <pugixml.hpp>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// Holds each model that the scene's tree loads, since creation finds models in the temporary
// folder alone. Coin lies outside the scene's own path, which exercises the other way of naming a
// child.
const char* const SceneModels[] = {"Levels/Scene", "Levels/Scene/Button", "Levels/Scene/Button/Ok",
                                   "Levels/Scene/Panel/Close", "Levels/Shared/Coin"};

// A model file's text in the form the models are written in.
std::string Normalised(const std::string& fileText)
{
    // Parsing and writing the text again removes differences of layout, so the comparison is about
    // content. By default pugixml leaves out the declaration and comments, which makes the first
    // child the root element.
    pugi::xml_document document;
    document.load_string(fileText.c_str());
    return Kavo::WriteModelText(Kavo::DataStorage(document.first_child()));
}

// Gives null when the name is not there or belongs to another type of component. Tests that use
// the result at once rely on the component being present.
NoteComponent* Note(const ObjectPtr& object, const std::string& name)
{
    return dynamic_cast<NoteComponent*>(object->GetComponent(name));
}

class ObjectLoadingTest : public ObjectLoadingFixture
{
protected:
    // The files must be in the folder before CreateObject runs.
    ObjectPtr LoadScene()
    {
        for (const char* path : SceneModels)
            CopyModel(path);
        return Kavo::CreateObject("Levels/Scene");
    }
    // Shows the model as the manager holds it in memory, which can differ from the file until Save
    // is called.
    std::string ModelText(const std::string& path)
    {
        return Kavo::WriteModelText(models.GetModel(path).GetData());
    }
};

TEST_F(ObjectLoadingTest, ATreeOfModelsLoadsIntoTheObjectTreeAndPushesBackUnchanged)
{
    ObjectPtr scene = LoadScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ("Scene", scene->GetName());
    ASSERT_NE(nullptr, scene->GetChildren());
    // "Levels/Scene/Panel/Close" under "Levels/Scene" becomes "Panel/Close", while
    // "Levels/Shared/Coin" is not below that path and keeps just its last part, "Coin".
    std::vector<std::string> childNames;
    for (const ObjectPtr& child : *scene->GetChildren())
        childNames.push_back(child->GetName());
    EXPECT_EQ((std::vector<std::string>{"Button", "Panel/Close", "Coin"}), childNames)
        << "a child below the parent's path is named by the rest of its path";
    // "->" steps down one level in the object tree. A "/" belongs to a single child's name, as in
    // "Panel/Close".
    ObjectPtr ok = scene->GetChild("Button->Ok");
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ("ok", Note(ok, "Caption")->text);

    EXPECT_EQ("hello", Note(scene, "Label")->text);
    EXPECT_EQ("untyped", Note(scene, "Test::Note")->text) << "an entry without Type is made as its name";
    ASSERT_NE(nullptr, scene->GetComponent("Ticker"));
    EXPECT_FALSE(scene->GetComponent("Ticker")->enabled.Get());
    // The one entry is Ticker: a component that is switched off stays in the update list.
    EXPECT_EQ(1u, scene->GetUpdateComponents().size());
    // Children first, then the components in name order (not in file order).
    EXPECT_EQ((std::vector<std::string>{"ok", "button", "coin", "hello", "untyped"}), NoteComponent::Made());

    EXPECT_TRUE(scene->pipes.update.Get());
    EXPECT_TRUE(scene->pipes.render.Get());
    EXPECT_FALSE(scene->pipes.input.Get());
    EXPECT_FALSE(scene->GetChild("Panel/Close")->pipes.update.Get());

    // Nothing was changed since loading, so the push must give back the content of each source
    // file, including entries without Type and the disabled component.
    scene->PushData();
    for (const char* path : SceneModels)
        EXPECT_EQ(Normalised(ReadDataFile(std::string(path) + ".xml")), ModelText(path)) << path;
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ObjectLoadingTest, ChangesSaveToTheGoldenFilesAndLoadBack)
{
    ObjectPtr scene = LoadScene();
    ASSERT_NE(nullptr, scene);
    Note(scene, "Label")->text = "bye";
    scene->RemoveComponent("Ticker");
    scene->pipes.render.Set(false);
    scene->GetChild("Coin")->Detach();
    ObjectPtr ok = scene->GetChild("Button->Ok");
    // This removal must not reach the file of Ok: the object is detached before the push, so its
    // model keeps the Caption it was loaded with.
    ok->RemoveComponent("Caption");
    ok->Detach();

    scene->PushData();
    scene->Save();
    // Compared as raw text, without Normalised, so the layout of the written file counts too.
    EXPECT_EQ(ReadDataFile("golden/Scene.xml"), ReadModelFile("Levels/Scene"));
    EXPECT_EQ(ReadDataFile("golden/Button.xml"), ReadModelFile("Levels/Scene/Button"));
    EXPECT_EQ(ReadDataFile("Levels/Scene/Button/Ok.xml"), ReadModelFile("Levels/Scene/Button/Ok"))
        << "a detached child is no longer saved with the tree";

    // A new manager has no models in memory, so this load has to read the saved files. The service
    // is set back before the assertion, because a failing ASSERT leaves the test at once and
    // "fresh" is destroyed with it.
    Kavo::ModelManager fresh;
    Kavo::GetDataServices().modelManager = &fresh;
    ObjectPtr reloaded = Kavo::CreateObject("Levels/Scene");
    Kavo::GetDataServices().modelManager = &models;
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ("bye", Note(reloaded, "Label")->text);
    EXPECT_FALSE(reloaded->HasComponent("Ticker"));
    EXPECT_FALSE(reloaded->pipes.render.Get());
    EXPECT_EQ(nullptr, reloaded->GetChild("Coin"));
    EXPECT_EQ(nullptr, reloaded->GetChild("Button->Ok")) << "the emptied child list does not come back";
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ObjectLoadingTest, KeysOfPartsThatAreGoneOrLeftOutAreRemoved)
{
    ObjectPtr scene = LoadScene();
    ASSERT_NE(nullptr, scene);
    // Every component left out, every child without a model: nothing of the old lists stays.
    for (const auto& entry : scene->GetComponentMap())
        scene->SetIgnoreOnPush(entry.second.get(), true);
    // Detach changes the child list while the loop runs, so the loop goes over WalkChildren() and
    // not over GetChildren().
    for (const ObjectPtr& child : scene->WalkChildren())
        child->Detach();
    // The parent's list keeps this child alive. Having no model path, it cannot be listed under
    // "Children", so the key still has to go.
    MakeObject("Runtime", scene);
    scene->PushData();
    const Kavo::Model& model = models.GetModel("Levels/Scene");
    EXPECT_FALSE(model.Has("Components"));
    EXPECT_FALSE(model.Has("Children"));

    // Here the parts are really gone instead of ignored. The button was detached before the
    // scene's push, so its model still has both keys at this point.
    ObjectPtr button = Kavo::CreateObject("Levels/Scene/Button");
    button->RemoveComponent("Caption");
    button->GetChild("Ok")->Detach();
    button->PushData();
    EXPECT_FALSE(models.GetModel("Levels/Scene/Button").Has("Components"));
    EXPECT_FALSE(models.GetModel("Levels/Scene/Button").Has("Children"));
}

TEST_F(ObjectLoadingTest, AnObjectWithoutModelWritesNothingIntoTheSharedDefaultModel)
{
    ObjectPtr scene = LoadScene();
    ObjectPtr root = game.GetRootObject();
    // The root has no model of its own, so a careless push would put this note into the default
    // model, where other objects without a model would find it.
    root->AddComponent<NoteComponent>("Note")->text = "root";
    scene->AttachTo(root);
    Note(scene, "Label")->text = "pushed";
    root->PushData();
    EXPECT_TRUE(Kavo::Model::GetDefaultModel().GetData().IsEmpty());
    EXPECT_EQ("pushed",
              models.GetModel("Levels/Scene").GetData().GetData("Components").GetData("Label").Get("Text"))
        << "its children are pushed all the same";
}

TEST_F(ObjectLoadingTest, ReloadingReplacesComponentsAndKeepsTheChildrenItHas)
{
    ObjectPtr scene = LoadScene();
    ASSERT_NE(nullptr, scene);
    const ObjectPtr button = scene->GetChild("Button");
    auto* oldLabel = Note(scene, "Label");
    // A reference into the manager's model, so these edits reach the next PullData without a file
    // being written.
    Kavo::DataStorage& data = models.GetModel("Levels/Scene").GetData();
    data.GetData("Components").GetData("Label").Set("Text", "reloaded");
    data.GetData("Components").Remove("Ticker");
    Kavo::DataStorage::StringList children = data.GetArray("Children");
    children.push_back("*/Extra");
    data.SetArray("Children", children);
    WriteModel("Levels/Scene/Extra", "<Model TYPE=\"Kavo::Object\"/>");

    // The first run creates Extra; the second finds it already there and must not add another.
    // That gives the three old children plus one.
    for (int run = 0; run < 2; ++run)
        scene->PullData(true);

    ASSERT_EQ(4u, scene->GetChildren()->size()) << "no model child is created twice";
    EXPECT_EQ(button, scene->GetChild("Button"));
    EXPECT_NE(nullptr, scene->GetChild("Extra"));
    EXPECT_EQ(1u, button->GetChildren()->size());
    EXPECT_EQ("reloaded", Note(scene, "Label")->text);
    EXPECT_NE(oldLabel, Note(scene, "Label"));
    EXPECT_FALSE(scene->HasComponent("Ticker"));
    // Ticker was the only component with an update, so its removal must empty this list as well.
    EXPECT_TRUE(scene->GetUpdateComponents().empty());
    EXPECT_TRUE(scene->IsLoaded());
}

TEST_F(ObjectLoadingTest, PipeKeysAreInheritedAndThePipesRecordIsReadLast)
{
    // Base turns off update and input and says nothing about render. Plain inherits just that.
    WriteModel("Pipes/Base",
               "<Model TYPE=\"Kavo::Object\" UpdatePipeEnabled=\"false\" InputPipeEnabled=\"false\"/>");
    // The record wins over the inherited keys: update goes from false to true and render is turned
    // off. Input is missing from the record, so it takes the record's default and not the false
    // from Base.
    WriteModel("Pipes/Derived",
               "<Model PARENT=\"./Base\"><Data NAME=\"Pipes\" Update=\"true\" Render=\"false\"/></Model>");
    WriteModel("Pipes/Plain", "<Model PARENT=\"./Base\"/>");
    ObjectPtr derived = Kavo::CreateObject("Pipes/Derived");
    ASSERT_NE(nullptr, derived);
    EXPECT_TRUE(derived->pipes.update.Get());
    EXPECT_FALSE(derived->pipes.render.Get());
    EXPECT_TRUE(derived->pipes.input.Get()) << "the record's Input defaults to true";
    ObjectPtr plain = Kavo::CreateObject("Pipes/Plain");
    ASSERT_NE(nullptr, plain);
    EXPECT_FALSE(plain->pipes.update.Get());
    EXPECT_FALSE(plain->pipes.input.Get());
}

// Kept as designed: keys that a model inherits are written where they are held, and objects of
// one model path share that model.
TEST_F(ObjectLoadingTest, InheritedKeysAreWrittenIntoTheParentModelThatHoldsThem)
{
    // Derived holds nothing but its PARENT, so the Note component that its objects get comes from
    // Base.
    WriteModel("Shared/Base", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                              "<Data NAME=\"Note\" Type=\"Test::Note\" Text=\"base\"/></Data></Model>");
    WriteModel("Shared/Derived", "<Model PARENT=\"./Base\"/>");
    ObjectPtr first = Kavo::CreateObject("Shared/Derived");
    ObjectPtr second = Kavo::CreateObject("Shared/Derived");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&first->GetModel(), &second->GetModel());
    EXPECT_EQ("base", Note(first, "Note")->text);
    Note(first, "Note")->text = "changed";
    first->PushData();
    // Derived gets no copy of its own. The new text lands in Base and so reaches whatever else
    // inherits from it.
    EXPECT_FALSE(models.GetModel("Shared/Derived").GetData().Has("Components"));
    EXPECT_EQ("changed",
              models.GetModel("Shared/Base").GetData().GetData("Components").GetData("Note").Get("Text"));
}

TEST_F(ObjectLoadingTest, SavingGivesAChildModelWithoutPackageTheParentsPackage)
{
    ObjectPtr scene = LoadScene();
    ASSERT_NE(nullptr, scene);
    // Inserted in memory without a file, so the model has no package yet. TYPE must be set before
    // CreateObject can choose a class.
    models.InsertModel("Levels/Scene/New", Kavo::Model("Levels/Scene/New"));
    models.GetModel("Levels/Scene/New").GetData().Set("TYPE", "Kavo::Object");
    ObjectPtr added = Kavo::CreateObject("Levels/Scene/New");
    ASSERT_NE(nullptr, added);
    ASSERT_EQ(nullptr, added->GetModel().GetPackage());
    added->AttachTo(scene);
    scene->PushData();
    scene->Save();
    EXPECT_EQ(scene->GetModel().GetPackage(), added->GetModel().GetPackage());
    // With the parent's package the model gets a file in the folder. An object without components
    // and with its pipes at their defaults adds nothing to TYPE.
    EXPECT_EQ("<Model TYPE=\"Kavo::Object\" />\n", ReadModelFile("Levels/Scene/New"));
}

TEST_F(ObjectLoadingTest, AModelThatListsItselfAsAChildIsNotLoadedForever)
{
    // "./B" is looked up beside the model that names it, so "Loop/A" leads to "Loop/B". B then
    // lists A again, which closes the circle.
    WriteModel("Loop/A",
               "<Model TYPE=\"Kavo::Object\"><Array NAME=\"Children\"><Value>./B</Value></Array></Model>");
    WriteModel("Loop/B", "<Model TYPE=\"Kavo::Object\"><Array NAME=\"Children\"><Value>./A</Value>"
                         "<Value>./C</Value></Array></Model>");
    WriteModel("Loop/C", "<Model TYPE=\"Kavo::Object\"/>");
    ObjectPtr a = Kavo::CreateObject("Loop/A");
    ASSERT_NE(nullptr, a);
    ObjectPtr b = a->GetChild("B");
    ASSERT_NE(nullptr, b);
    // Only the entry that closes the circle is skipped, with one error row. C, listed after it, is
    // still loaded.
    ASSERT_EQ(1u, b->GetChildren()->size());
    EXPECT_EQ("C", b->GetChildren()->front()->GetName());
    EXPECT_EQ(1u, log.ErrorCount());
    EXPECT_TRUE(log.Contains("child \"Loop/A\" contains the model it is loaded from"));
}

} // namespace
