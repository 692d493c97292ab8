/*
 * Checks that objects naming the same path work on one shared model, which outlives its
 * registration for those that hold it, and that an object without a path changes nothing on disk.
 */
#include "Kavo/resources/DataDriven.h"

#include "Kavo/resources/Model.h"
#include "tests/resources/ModelServicesFixture.h"

#include <gtest/gtest.h>

using Kavo::DataDriven;

using DataDrivenTest = KavoTest::ModelServicesFixture;

TEST_F(DataDrivenTest, InstancesOfOnePathShareOneModelAndSaveIt)
{
    package->Put("Objects/Box.xml", "<Model Size=\"1\"/>");
    DataDriven first("Objects/Box");
    DataDriven second("Objects/Box");
    EXPECT_EQ(&first.GetModel(), &second.GetModel());
    EXPECT_TRUE(first.PullData(false));

    first.GetModel().GetValue("Size").SetInt(2);
    second.Save();
    EXPECT_EQ(package->Text("Objects/Box.xml"), "<Model Size=\"2\" />\n");
    // The change belongs to the model, not the instance, so after the first save nothing is left
    // to write.
    first.Save();
    EXPECT_EQ(package->WriteCount(), 1);
}

TEST_F(DataDrivenTest, AnInstanceKeepsItsModelAfterTheModelIsUnregistered)
{
    package->Put("Objects/Box.xml", "<Model Size=\"1\"/>");
    DataDriven box("Objects/Box");
    models.UnregisterModel("Objects/Box");
    EXPECT_EQ(box.GetModel().GetData().GetInt("Size"), 1);
    DataDriven again("Objects/Box");
    // Both models are alive here, so different addresses prove two separate models.
    EXPECT_NE(&again.GetModel(), &box.GetModel()) << "a new registration loads a model of its own";
}

TEST_F(DataDrivenTest, InstanceWithoutPathWorksOnTheEmptyDefaultModel)
{
    DataDriven loose;
    EXPECT_EQ(&loose.GetModel(), &Kavo::Model::GetDefaultModel());
    // Neither direction moves data without a path, so both calls return false.
    EXPECT_FALSE(loose.PullData(true));
    EXPECT_FALSE(loose.PushData());
    loose.Save();
    EXPECT_EQ(package->WriteCount(), 0);
}
