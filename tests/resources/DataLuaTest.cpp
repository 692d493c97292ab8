/*
 * Runs Lua snippets against the data classes and checks the results from both sides. Scripts fill
 * storages, models and XML documents, or derive classes from DataDriven; C++ then reads the
 * values, or calls the base class and expects the call to arrive in the script. Objects pass
 * between the two through Lua globals, and script errors are collected by the fixture, so a test
 * can tell a clean run from a failed one.
 */
#include "Kavo/resources/DataDriven.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/resources/ModelServicesFixture.h"

#include <gtest/gtest.h>

using KavoTest::Eval;
using KavoTest::RunLua;

namespace
{

class DataLuaTest : public KavoTest::ModelServicesFixture
{
protected:
    // Drops the globals and collects them while the base fixture is still there, since a derived
    // destructor runs first. A test that uses a new global name has to add it here.
    ~DataLuaTest() override { RunLua("storage, model, crate, plain, document, c = nil; collectgarbage()"); }

    // The global must hold a DataDriven or a Lua class derived from it. Lua keeps ownership, so
    // the reference is good only while the script still holds the object.
    Kavo::DataDriven& LuaObject(const char* name)
    {
        return *luabind::object_cast<Kavo::DataDriven*>(luabind::globals(KavoTest::Lua())[name]);
    }

    KavoTest::LuaErrors errors;
};

} // namespace

TEST_F(DataLuaTest, NumbersFromScriptsKeepTheirTextForm)
{
    // The values test the limits of number formatting: 1234567 has more digits than the usual six,
    // and 0xFF00FF00 is too large for a signed 32-bit int. A third argument is the default, and a
    // value equal to it is not stored, so 'same' stays absent.
    RunLua("storage = Kavo.DataStorage()\n"
           "storage:Set('whole', 3) storage:Set('tenth', 0.1) storage:Set('big', 1234567)\n"
           "storage:Set('color', 0xFF00FF00) storage:Set('negative', -42) storage:Set('flag', true)\n"
           "storage:Set('same', 5, 5) storage:Set('text', 'a&b')\n"
           "storage:SetFloatArray('floats', {1.5, 2, 1e-7})");
    ASSERT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_EQ(Eval<std::string>("storage:Get('whole')"), "3");
    EXPECT_EQ(Eval<std::string>("storage:Get('tenth')"), "0.1");
    EXPECT_EQ(Eval<std::string>("storage:Get('big')"), "1234567");
    EXPECT_EQ(Eval<int>("storage:GetInt('big')"), 1234567);
    EXPECT_EQ(Eval<std::string>("storage:Get('color')"), "4278255360");
    EXPECT_EQ(Eval<std::string>("storage:Get('negative')"), "-42");
    EXPECT_EQ(Eval<std::string>("storage:Get('flag')"), "true");
    EXPECT_FALSE(Eval<bool>("storage:Has('same')"));
    EXPECT_EQ(Eval<std::string>("storage:GetAttributes().text"), "a&b");
    EXPECT_EQ(Eval<std::string>("table.concat(storage:GetArray('floats'), ' ')"), "1.5 2 1e-007");
    EXPECT_EQ(Eval<int>("storage:GetInt('missing', 9)"), 9);
}

TEST_F(DataLuaTest, TablesBecomeArraysAndBadElementsRaiseLuaErrors)
{
    RunLua("storage = Kavo.DataStorage()\n"
           "local child = Kavo.DataStorage() child:Set('a', 'x')\n"
           "storage:SetDataArray('records', {child, child})\n"
           "storage:SetBoolArray('bools', {true, false})\n"
           "storage:Set('child', child)");
    ASSERT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_EQ(Eval<int>("#storage:GetDataArray('records')"), 2);
    EXPECT_EQ(Eval<std::string>("storage:GetDataArray('records')[2]:Get('a')"), "x");
    // Lua counts from 1, so this is the second element, false.
    EXPECT_FALSE(Eval<bool>("storage:GetBoolArray('bools')[2]"));
    EXPECT_EQ(Eval<std::string>("storage:GetData('child'):Get('a')"), "x");

    // One element that is not a number makes the whole call fail: the valid 1 before it is not
    // stored either.
    RunLua("storage:SetIntArray('ints', {1, 'two'})");
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_FALSE(Eval<bool>("storage:Has('ints')"));
}

TEST_F(DataLuaTest, ModelSetsGoToTheParentThatHoldsTheKey)
{
    package->Put("Enemies/Base.xml", "<Model Speed=\"2\"/>");
    package->Put("Enemies/Fast.xml", "<Model PARENT=\"./Base\"/>");
    // The parent path is relative to the model's own folder: ./Base in Enemies/Fast means
    // Enemies/Base.
    Kavo::Model& fast = models.GetModel("Enemies/Fast");
    luabind::globals(KavoTest::Lua())["model"] = &fast;
    EXPECT_EQ(Eval<int>("model:GetInt('Speed')"), 2);
    // Speed is held by the parent, so setting it through the child changes Base, and with it what
    // other children of Base would read. Own is found nowhere and goes to Fast itself.
    RunLua("model:Set('Speed', 3) model:Set('Own', 'x')");
    EXPECT_EQ(models.GetModel("Enemies/Base").GetData().Get("Speed"), "3");
    EXPECT_EQ(fast.GetData().Get("Own"), "x");
    EXPECT_EQ(Eval<std::string>("model:Get('Missing', 'fallback')"), "fallback");
    EXPECT_EQ(Eval<std::string>("model:GetParent():GetPath()"), "Enemies/Base");
    EXPECT_EQ(Eval<std::string>("Kavo.file_extension()"), ".xml");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(DataLuaTest, LuaClassOverridesPullDataFromAndPushData)
{
    package->Put("Objects/Crate.xml", "<Model Size=\"4\"/>");
    // Each __init calls DataDriven.__init first, which builds the C++ part of the object. The C++
    // PullData then arrives in the script's PullDataFrom with the model and the flag.
    RunLua("class 'Crate' (DataDriven)\n"
           "function Crate:__init(path) DataDriven.__init(self, path) self.size = 0 self.saves = 0 end\n"
           "function Crate:PullDataFrom(model, flag) self.size = model:GetInt('Size', 1) self.flag = flag return true end\n"
           "function Crate:PushData() self:GetModel():Set('Size', self.size, 1) return true end\n"
           "function Crate:Save() self.saves = self.saves + 1 end\n"
           "crate = Crate('Objects/Crate')\n"
           "class 'Plain' (DataDriven)\n"
           "function Plain:__init() DataDriven.__init(self) end\n"
           "function Plain:PushData() self.pushed = true end\n"
           "plain = Plain()");
    ASSERT_EQ(errors.Count(), 0u) << errors.Line();

    Kavo::DataDriven& crate = LuaObject("crate");
    EXPECT_TRUE(crate.PullData(true));
    EXPECT_EQ(Eval<int>("crate.size"), 4);
    EXPECT_TRUE(Eval<bool>("crate.flag"));

    RunLua("crate.size = 9");
    EXPECT_TRUE(crate.PushData());
    // PullDataFrom and PushData can be overridden for C++ callers, Save cannot: this call writes
    // the file and leaves the script's counter at 0, while the same call from Lua reaches the
    // script's version.
    crate.Save();
    EXPECT_EQ(package->Text("Objects/Crate.xml"), "<Model Size=\"9\" />\n");
    EXPECT_EQ(Eval<int>("crate.saves"), 0);
    RunLua("crate:Save()");
    EXPECT_EQ(Eval<int>("crate.saves"), 1);

    Kavo::DataDriven& plain = LuaObject("plain");
    // Without an override of PullDataFrom the base answers false.
    EXPECT_FALSE(plain.PullData(true));
    // The override runs but returns nothing, which counts as false.
    EXPECT_FALSE(plain.PushData());
    EXPECT_TRUE(Eval<bool>("plain.pushed"));
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(DataLuaTest, ErrorInAnOverrideIsReportedAndTheEngineGoesOn)
{
    RunLua("class 'Faulty' (DataDriven)\n"
           "function Faulty:__init() DataDriven.__init(self) end\n"
           "function Faulty:PullDataFrom(model, flag) error('broken pull') end\n"
           "crate = Faulty()");
    // The Lua error ends at the call from C++: it is reported once, and the result is false
    // instead of an exception.
    EXPECT_FALSE(LuaObject("crate").PullData(false));
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_NE(errors.Line().find("broken pull"), std::string::npos);
}

TEST_F(DataLuaTest, AModelAnOverrideKeepsOutlivesItsUnregistering)
{
    package->Put("Objects/Crate.xml", "<Model Size=\"4\"/>");
    // Keeps the model in a Lua field, so the script becomes one of its holders.
    RunLua("class 'Keeper' (DataDriven)\n"
           "function Keeper:__init(path) DataDriven.__init(self, path) end\n"
           "function Keeper:PullDataFrom(model, flag) self.kept = model return true end\n"
           "crate = Keeper('Objects/Crate')");
    Kavo::DataDriven& keeper = LuaObject("crate");
    EXPECT_TRUE(keeper.PullData(false));
    models.UnregisterModel("Objects/Crate");
    // Collecting first shows that the script's reference still works after the registry has let go
    // of the model.
    RunLua("collectgarbage() crate.kept:Set('Size', 5)");
    EXPECT_EQ(keeper.GetModel().GetData().GetInt("Size"), 5);

    // A model that no shared holder owns never reaches the script.
    KavoTest::LogCapture log;
    // A model on the stack has no shared owner that a script could join, so the call is refused
    // with a log row and without a Lua error.
    Kavo::Model loose;
    EXPECT_FALSE(keeper.PullDataFrom(loose, false));
    EXPECT_EQ(log.ErrorCount(), 1u);
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(DataLuaTest, ScriptsBuildXMLColoursAndNames)
{
    // Attributes and elements can be added as a name with a value or as finished objects. The text
    // is kept as given and escaped only when written: A<B becomes A&lt;B in the output but reads
    // back unchanged.
    RunLua("document = XMLDocument('List')\n"
           "local root = document:GetRootElement()\n"
           "root:AddAttribute('Current', 2)\n"
           "root:AddAttribute(XMLAttribute('Name', 'A<B'))\n"
           "root:AddElement('Line', 'hi')\n"
           "root:AddElement(XMLElement('Empty'))");
    EXPECT_EQ(Eval<std::string>("document:GetRootElement():GetString(0, '')"),
              "<List Current=\"2\" Name=\"A&lt;B\"><Line>hi</Line><Empty/></List>");
    EXPECT_EQ(Eval<std::string>("document:GetRootElement():GetElements()[1]:GetValue()"), "hi");
    EXPECT_EQ(Eval<std::string>("document:GetRootElement():GetAttributes()[2].value"), "A<B");

    // Works on each channel: 10, 20, 30, 40 doubled and less 1 gives 19, 39, 59, 79, which is
    // 0x13, 0x27, 0x3B, 0x4F. The first channel is the highest byte.
    EXPECT_EQ(Eval<unsigned>("(Color(10, 20, 30, 40) * 2 - Color(0x01010101)):GetHardwareColor()"), 0x13273B4Fu);
    EXPECT_TRUE(Eval<bool>("Color(1, 2, 3, 4) == Color(Color(1, 2, 3, 4))"));
    // Equal bounds leave a single possible result, so random can be checked exactly.
    EXPECT_EQ(Eval<float>("random(Color(0, 0, 0, 7), Color(0, 0, 0, 7)).blue"), 7.0f);
    EXPECT_EQ(Eval<float>("random(2, 2)"), 2.0f);
    EXPECT_EQ(Eval<std::string>("(function() local n = Named('a') n:SetName('b') return n:GetName() end)()"), "b");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}
