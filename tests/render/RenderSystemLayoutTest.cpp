#include "Kavo/render/RenderSystemLayout.h"

#include <gtest/gtest.h>

namespace Kavo
{
namespace
{

TEST(ViewportLayoutTest, FullScreenPlacesTheDesignByLayout)
{
    const struct
    {
        ViewportLayout::Type layout;
        IntegerVector mode;
        IntegerVector design;
        IntegerVector native;
        IntegerVector expectedDesign;
        IntRect expectedViewport;
        Vector expectedViewportScale;
    } cases[] = {
        // Fit: black bars left and right on a wider screen.
        {ViewportLayout::Fit,
         {1920, 1200},
         {1024, 768},
         {1920, 1200},
         {1024, 768},
         {160, 0, 1600, 1200},
         {1600 / 1024.0f, 1200 / 768.0f}},
        // Fit: bars above and below on a narrower screen.
        {ViewportLayout::Fit,
         {1280, 1024},
         {800, 450},
         {1280, 1024},
         {800, 450},
         {0, 152, 1280, 720},
         {1.6f, 1.6f}},
        // Fit: a 4:3 mode on a 16:10 monitor is stretched by the monitor; the design is squeezed to look
        // right.
        {ViewportLayout::Fit,
         {1024, 768},
         {1024, 768},
         {1920, 1200},
         {1024, 768},
         {85, 0, 853, 768},
         {853 / 1024.0f, 1.0f}},
        // Fill widens the design to the screen's aspect ratio, or heightens it.
        {ViewportLayout::Fill,
         {1920, 1080},
         {1024, 768},
         {1920, 1080},
         {1365, 768},
         {0, 0, 1920, 1080},
         {1920 / 1365.0f, 1080 / 768.0f}},
        {ViewportLayout::Fill,
         {1280, 1024},
         {1024, 576},
         {1280, 1024},
         {1024, 819},
         {0, 0, 1280, 1024},
         {1.25f, 1024 / 819.0f}},
        // Stretch covers the screen with the design unchanged.
        {ViewportLayout::Stretch,
         {1920, 1080},
         {1024, 768},
         {1920, 1080},
         {1024, 768},
         {0, 0, 1920, 1080},
         {1.875f, 1.40625f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", mode " << c.mode.x << "x" << c.mode.y);
        const ViewportPlacement placement = PlaceFullScreen(c.layout, c.mode, c.design, c.native, IntRect());
        EXPECT_EQ(placement.mode, c.mode);
        EXPECT_EQ(placement.designSize, c.expectedDesign);
        EXPECT_EQ(placement.viewport, c.expectedViewport);
        EXPECT_EQ(placement.viewportScale, c.expectedViewportScale);
        EXPECT_EQ(placement.windowScale,
                  Vector(c.mode.x / float(c.expectedDesign.x), c.mode.y / float(c.expectedDesign.y)));
    }
}

TEST(ViewportLayoutTest, WindowedUsesTheWholeClientAreaAndAnUnknownLayoutKeepsTheViewport)
{
    const ViewportPlacement windowed = PlaceWindowed({1600, 800}, {1024, 768});
    EXPECT_EQ(windowed.viewport, IntRect(0, 0, 1600, 800));
    EXPECT_EQ(windowed.designSize, IntegerVector(1024, 768));
    EXPECT_EQ(windowed.viewportScale, Vector(1600 / 1024.0f, 800 / 768.0f));

    const IntRect previous(5, 6, 7, 8);
    const ViewportPlacement unknown =
        PlaceFullScreen(static_cast<ViewportLayout::Type>(7), {800, 600}, {400, 300}, {800, 600}, previous);
    EXPECT_EQ(unknown.viewport, previous);
    EXPECT_EQ(unknown.viewportScale, Vector(7 / 400.0f, 8 / 300.0f));
}

TEST(ViewportLayoutTest, FitRectIntoShrinksWithTheAspectRatioAndCentres)
{
    const struct
    {
        IntRect rect;
        IntRect bounds;
        IntRect expected;
    } cases[] = {
        {{0, 0, 2000, 1000}, {0, 0, 1600, 860}, {0, 30, 1600, 800}},
        {{0, 0, 1000, 2000}, {10, 20, 800, 800}, {210, 20, 400, 800}},
        {{0, 0, 640, 480}, {100, 0, 1600, 860}, {580, 190, 640, 480}}, // fits: only centred
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRectInto(c.rect, c.bounds), c.expected);
}

TEST(VideoModeChoiceTest, FullScreenModeIsTheClosestOfTheNativeAspectRatio)
{
    const std::vector<IntegerVector> fourThree{{640, 480}, {800, 600}, {1024, 768}, {1600, 1200}};
    const std::vector<IntegerVector> fiveFour{{800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}};
    const struct
    {
        std::vector<IntegerVector> modes;
        IntegerVector native;
        VideoMode desired;
        IntegerVector expected;
    } cases[] = {
        // A wide native screen is always used at its own size.
        {{{800, 600}, {1920, 1080}}, {1920, 1080}, {800, 600}, {1920, 1080}},
        {fiveFour, {1280, 1024}, {1000, 700}, {1280, 1024}},
        // The covering mode with the least excess.
        {fourThree, {1600, 1200}, {900, 650}, {1024, 768}},
        // Nothing covers: the least shortfall.
        {fourThree, {1600, 1200}, {2000, 1500}, {1600, 1200}},
        // Ties go to the first in list order.
        {{{1050, 770}, {1040, 780}}, {1600, 1200}, {1000, 700}, {1050, 770}},
        {{{1040, 780}, {1050, 770}}, {1600, 1200}, {1000, 700}, {1040, 780}},
        // No display facts at all.
        {{}, {0, 0}, {800, 600}, {0, 0}},
        {{{0, 0}}, {0, 0}, {800, 600}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFullscreenMode(c.modes, c.native, c.desired), c.expected)
            << "desired " << c.desired.width << "x" << c.desired.height;
}

TEST(VideoModeChoiceTest, NativeModeIsTheFirstLargest)
{
    EXPECT_EQ(GetLargestDisplayMode({}), IntegerVector(0, 0));
    EXPECT_EQ(GetLargestDisplayMode({{0, 0}}), IntegerVector(0, 0));
    EXPECT_EQ(GetLargestDisplayMode({{800, 600}, {1200, 400}, {600, 800}, {1024, 768}}),
              IntegerVector(1024, 768));
    EXPECT_EQ(GetLargestDisplayMode({{1200, 400}, {800, 600}}), IntegerVector(1200, 400));
}

} // namespace
} // namespace Kavo
