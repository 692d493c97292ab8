/*
 * Pins down the arithmetic of Kavo::Color: packing into 32 bits with alpha in the top byte,
 * clamping, operators, random draws and construction from a model. Channels are floats that may
 * leave 0 to 255, and much of the checking concerns what happens to such values. The model tests
 * use a fixture that puts its own ModelManager into the shared data services, so models must be
 * added before a Color is built from their path.
 */
#include "Kavo/application/Color.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kavo::Color;

namespace
{

void ExpectChannels(const Color& color, float alpha, float red, float green, float blue)
{
    EXPECT_EQ(color.alpha, alpha);
    EXPECT_EQ(color.red, red);
    EXPECT_EQ(color.green, green);
    EXPECT_EQ(color.blue, blue);
}

// Models for the colour constructor live in a model manager of the test's own.
class ColorModelTest : public ::testing::Test
{
protected:
    // The data services hold a bare pointer to the member, so the destructor clears it before
    // models is destroyed.
    ColorModelTest() { Kavo::GetDataServices().modelManager = &models; }
    ~ColorModelTest() override { Kavo::GetDataServices().modelManager = nullptr; }

    void AddModel(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values)
    {
        Kavo::Model model;
        model.SetPath(path);
        for (const auto& value : values)
            model.GetData().Set(value.first, value.second);
        models.InsertModel(path, model);
    }

    Kavo::ModelManager models;
};

} // namespace

TEST(Color, PackedValuesSurviveTheRoundTrip)
{
    // 0x01020304 has four different bytes, so two swapped channels would show up.
    for (std::uint32_t packed : {0x80FF0000u, 0u, 0xFFFFFFFFu, 0x01020304u, 0x7F00FF80u})
    {
        Color color(packed);
        EXPECT_EQ(color.GetHardwareColor(), packed);
        EXPECT_EQ(color.ToHardwareColor().value, packed);
    }
    ExpectChannels(Color(0x80FF0000u), 128, 255, 0, 0);
}

TEST(Color, PackingTruncatesAndDoesNotMask)
{
    // Red 256 shifted by 16 bits is 0x01000000, so GetHardwareColor lets it spill into alpha's
    // byte. ToHardwareColor keeps the low 8 bits of each channel, which leaves 0 here and turns -1
    // into 0xFF below.
    Color spill(0, 256, 0, 0);
    EXPECT_EQ(spill.GetHardwareColor(), 0x01000000u);
    EXPECT_EQ(spill.ToHardwareColor().value, 0x00000000u);
    EXPECT_EQ(Color(255, 12.9f, 0, 0).GetHardwareColor(), 0xFF0C0000u);
    EXPECT_EQ(Color(-1, 0, 0, 0).ToHardwareColor().value, 0xFF000000u);
    EXPECT_EQ(Kavo::HardwareColor().value, 0xFFFFFFFFu);
    // HardwareColor takes alpha last, whereas Color takes it first.
    EXPECT_EQ(Kavo::HardwareColor(1, 2, 3, 4).value, 0x04010203u);
}

TEST(Color, NotNullAndClampTests)
{
    // A channel of exactly 1 still counts as null; 2 and -2 do not, so the sign does not matter.
    EXPECT_FALSE(Color(1, 1, 1, 1).IsHardwareColorNotNull());
    EXPECT_FALSE(Color(0, 0, 0, 0).IsHardwareColorNotNull());
    EXPECT_TRUE(Color(0, 2, 0, 0).IsHardwareColorNotNull());
    EXPECT_TRUE(Color(-2, 0, 0, 0).IsHardwareColorNotNull());

    // 300 becomes 255 and -5 becomes 0, while 128.5 stays: clamping does not round.
    Color color(300, -5, 128.5f, 0);
    EXPECT_TRUE(color.IsClampNeeded());
    color.Clamp();
    ExpectChannels(color, 255, 0, 128.5f, 0);
    EXPECT_FALSE(color.IsClampNeeded());

    // NaN passes through Clamp unchanged and makes a colour unequal to itself, hence isnan rather
    // than a comparison.
    float nan = std::numeric_limits<float>::quiet_NaN();
    Color withNan(nan, 0, 0, 0);
    withNan.Clamp();
    EXPECT_TRUE(std::isnan(withNan.alpha));
    EXPECT_FALSE(withNan == withNan);
}

TEST(Color, ArithmeticDoesNotClamp)
{
    ExpectChannels(Color(100, 100, 100, 100) * 3, 300, 300, 300, 300);
    ExpectChannels(Color(10, 20, 30, 40) - Color(20, 20, 20, 20), -10, 0, 10, 20);
    ExpectChannels(Color(10, 20, 30, 40) + Color(250, 250, 250, 250), 260, 270, 280, 290);
    ExpectChannels(Color(10, 20, 30, 40) / 2, 5, 10, 15, 20);
    EXPECT_EQ(Color::Gray, Color(255, 128, 128, 128));
    EXPECT_NE(Color::Red, Color::Green);
}

TEST(Color, RandomDrawsBlueGreenRedAlpha)
{
    // Resetting the state replays the same sequence, so the single draws match only in this order.
    // The four ranges differ, so drawing alpha first would scale the first number to 100 instead
    // of 400.
    Kavo::SetRandomState(0);
    Color drawn = Kavo::random(Color(0, 0, 0, 0), Color(100, 200, 300, 400));
    Kavo::SetRandomState(0);
    float blue = Kavo::random(0.0f, 400.0f);
    float green = Kavo::random(0.0f, 300.0f);
    float red = Kavo::random(0.0f, 200.0f);
    float alpha = Kavo::random(0.0f, 100.0f);
    ExpectChannels(drawn, alpha, red, green, blue);
}

TEST_F(ColorModelTest, ModelGivesThePackedColourThenTheChannels)
{
    // Tint unpacks to 255, 0, 255, 0 and its Red then replaces 0 with 10. Child finds Tint
    // relative to its own folder, inherits both values and puts its Green 1 over the packed 255.
    AddModel("Colors/Tint", {{"Color", "0xFF00FF00"}, {"Red", "10"}});
    AddModel("Colors/AlphaOnly", {{"Alpha", "255"}});
    AddModel("Colors/Zero", {{"Color", "0"}, {"Blue", "7"}});
    AddModel("Colors/Child", {{"PARENT", "./Tint"}, {"Green", "1"}});
    ExpectChannels(Color("Colors/Tint"), 255, 10, 255, 0);
    ExpectChannels(Color("Colors/AlphaOnly"), 255, 0, 0, 0);
    ExpectChannels(Color("Colors/Zero"), 0, 0, 0, 7);
    ExpectChannels(Color("Colors/Child"), 255, 10, 1, 0);
}

TEST_F(ColorModelTest, CopiesAndAssignmentsKeepTheTargetsModel)
{
    AddModel("Colors/Tint", {{"Color", "0xFF00FF00"}});
    Color fromModel("Colors/Tint");
    EXPECT_EQ(fromModel.GetModel().GetPath(), "Colors/Tint");

    Color assigned;
    assigned = fromModel;
    // Equality compares channels, not models: the two are equal although only fromModel has a
    // model.
    EXPECT_EQ(assigned, fromModel);
    EXPECT_FALSE(assigned.GetModel().IsNotDefault());

    Color copy(fromModel);
    EXPECT_FALSE(copy.GetModel().IsNotDefault());
    EXPECT_FALSE((fromModel * 1).GetModel().IsNotDefault());
}
