/*
 * Checks the rules of the render device that need no graphics hardware, using a fake device that
 * records what happens to it. The fake and the listeners write into one call list, so a single
 * comparison covers both the order and the number of calls. Loss and reset act only when they
 * change the state, and the choice of shader follows from the vertex format, the palette and the
 * user shader.
 */
#include "FakeRenderDevice.h"

#include "Kavo/render/RenderDeviceListener.h"

#include <gtest/gtest.h>

namespace KavoTest
{
namespace
{

using Kavo::ShaderKind;
using Kavo::VertexFormat;

// Writes "<name>.lost" / "<name>.reset" into the device's call list, so the order shows.
class RecordingListener : public Kavo::RenderDeviceListener
{
public:
    RecordingListener(FakeRenderDevice& device, const std::string& name) : device(device), name(name) {}

    void OnDeviceLost(Kavo::RenderDevice&) override { device.calls.push_back(name + ".lost"); }
    void OnDeviceReset(Kavo::RenderDevice&) override { device.calls.push_back(name + ".reset"); }

private:
    // Held by reference, so the device has to outlive the listener. The tests declare the device
    // first for that reason.
    FakeRenderDevice& device;
    std::string name;
};

TEST(RenderDeviceProtocol, DeviceIsLostUntilItsFirstResetAndEachChangeRunsOnceInOrder)
{
    FakeRenderDevice device;
    RecordingListener a(device, "a");
    RecordingListener b(device, "b");
    EXPECT_TRUE(device.IsLost());
    device.AddListener(&a);
    device.AddListener(&b);
    device.OnDeviceLost(); // already lost: nothing
    device.OnDeviceReset();
    device.OnDeviceReset(); // already ready: nothing
    device.OnDeviceLost();
    device.OnDeviceLost();
    // The device's own hook runs before the listeners in both directions, and the listeners follow
    // in the order they were added. Five calls leave only two changes.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"OnReset", "a.reset", "b.reset", "OnLost", "a.lost", "b.lost"}));
}

TEST(RenderDeviceProtocol, AddingAListenerAgainMovesItToTheEndAndRemovingDropsIt)
{
    FakeRenderDevice device;
    RecordingListener a(device, "a");
    RecordingListener b(device, "b");
    RecordingListener c(device, "c");
    device.AddListener(&a);
    device.AddListener(&b);
    device.AddListener(&c);
    // The order goes from a, b, c to b, c, a, and a is still listed once. Removing b leaves c, a;
    // removing it a second time does nothing.
    device.AddListener(&a);
    device.RemoveListener(&b);
    device.RemoveListener(&b);
    device.OnDeviceReset();
    EXPECT_EQ(device.calls, (std::vector<std::string>{"OnReset", "c.reset", "a.reset"}));
}

TEST(RenderDeviceProtocol, ShaderKindFollowsFormatAndPalette)
{
    // The palette changes the kind only for formats with texture coordinates. Format 7 is unknown
    // and gives None, as an empty format does.
    struct Case
    {
        int format;
        bool paletted;
        ShaderKind::Type kind;
    };
    const Case cases[] = {
        {VertexFormat::None, false, ShaderKind::None},
        {VertexFormat::None, true, ShaderKind::None},
        {VertexFormat::PosColor, false, ShaderKind::PosColor},
        {VertexFormat::PosColor, true, ShaderKind::PosColor},
        {VertexFormat::PosColorTex, false, ShaderKind::PosColorTex},
        {VertexFormat::PosColorTex, true, ShaderKind::PosColorTexPal},
        {VertexFormat::PosColorTex2, false, ShaderKind::PosColorTex2},
        {VertexFormat::PosColorTex2, true, ShaderKind::PosColorTex2Pal},
        {7, false, ShaderKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kavo::RenderDevice::GetShaderKind(c.format, c.paletted), c.kind) << c.format << " " << c.paletted;
}

TEST(RenderDeviceProtocol, UserShaderReplacesTheAutomaticOneOnlyWhileTheirKindsMatch)
{
    // plainTex and grayscale share a kind, so they can only be told apart by their addresses.
    FakeShader plainTex(ShaderKind::PosColorTex);
    FakeShader paletteTex(ShaderKind::PosColorTexPal);
    FakeShader grayscale(ShaderKind::PosColorTex);
    struct Case
    {
        FakeShader* automatic;
        FakeShader* user;
        FakeShader* bound;
    };
    const Case cases[] = {
        {&plainTex, nullptr, &plainTex},
        {&plainTex, &grayscale, &grayscale},
        {&paletteTex, &grayscale, &paletteTex}, // a paletted texture is bound
        {nullptr, &grayscale, nullptr},         // vertex format None
    };
    for (const Case& c : cases)
    {
        // A new device for each row, so that no shader bound by the row before can pass for a
        // result.
        FakeRenderDevice device;
        device.SetUserShader(c.user);
        // The user shader is already set when the automatic one arrives, so the kinds are compared
        // here. With no automatic shader nothing is bound, even though a user shader exists.
        device.SetAutoShader(c.automatic);
        EXPECT_EQ(device.boundShader, c.bound) << (&c - cases);
    }
}

} // namespace
} // namespace KavoTest
