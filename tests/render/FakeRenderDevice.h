/*
 * Lets code that needs a render device run without a window or graphics hardware: commands do
 * nothing, yes-or-no queries answer true, and factories return null. What a test can observe is
 * the order of OnLost and OnReset in `calls` and the last shader handed to SetShader. The
 * overrides that write these are protected, so a test triggers them through the base class and
 * then reads the public fields.
 */
#pragma once

// A device that draws nothing and records the protocol calls of the device base class.

#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/Shader.h"

#include <string>
#include <vector>

namespace KavoTest
{

class FakeShader : public Kavo::Shader
{
public:
    // Compile and BindAttributes do nothing here, so the attributes have to be set up at
    // construction.
    explicit FakeShader(Kavo::ShaderKind::Type kind) { SetDefaultAttributes(kind); }

    // Succeeds whatever the source text is, so a compile failure cannot be produced with this
    // class.
    bool Compile(Kavo::ShaderKind::Type, const std::string&, const std::string&) override { return true; }
    void SetParameters(std::initializer_list<const char*>) override {}
    void SetMatrix(int, const float*) override {}
    void SetVector2(int, float, float) override {}
    void SetInt(int, int) override {}
    void Apply() override {}
    void BindAttributes(std::initializer_list<const char*>) override {}
};

class FakeRenderDevice : public Kavo::RenderDevice
{
public:
    // Leaves the list as the caller passed it; no mode is added.
    void GetDisplayModes(std::vector<Kavo::IntegerVector>&) override {}
    Kavo::IntegerVector GetDesktopResolution() override { return {}; }
    Kavo::IntRect GetWorkArea() override { return {}; }
    Kavo::Vector GetPixelCenterOffset() override { return {}; }
    bool IsWindowedAllowed() override { return true; }
    Kavo::Window* CreateWindow(const Kavo::IntRect&) override { return nullptr; }
    bool Init(const Kavo::VideoMode&, bool, bool) override { return true; }
    void Reset(const Kavo::VideoMode&, bool, bool) override {}
    void SetViewport(const Kavo::IntRect&) override {}
    void SetScissorEnabled(bool) override {}
    void SetScissorRect(const Kavo::IntRect&) override {}
    void SetViewProjection(const Kavo::Matrix&) override {}
    void SetTexture(int, Kavo::RenderTexture*) override {}
    void SetRenderTarget(Kavo::RenderTarget*) override {}
    void SetAlphaBlendEnabled(bool) override {}
    void SetBlendFunc(Kavo::BlendFactor::Type, Kavo::BlendFactor::Type) override {}
    void SetColorWriteMask(bool, bool, bool, bool) override {}
    void SetStencilEnabled(bool) override {}
    void SetStencilFunc(Kavo::CompareFunction::Type, unsigned, unsigned) override {}
    void SetStencilOps(Kavo::StencilOperation::Type, Kavo::StencilOperation::Type,
                       Kavo::StencilOperation::Type) override {}
    // Reports a ready device and adds nothing to `calls` itself.
    bool CheckDevice() override { return true; }
    void Clear(unsigned, unsigned, float, unsigned) override {}
    void BeginScene() override {}
    void EndScene() override {}
    void Present() override {}
    void DrawVertexBuffer(Kavo::VertexBuffer*) override {}
    void DrawGeometry(const Kavo::GeometryBatch&) override {}
    // Null here and in the creators below, so code under test must not dereference what it gets.
    Kavo::VertexBuffer* CreateVertexBuffer(unsigned, unsigned) override { return nullptr; }
    Kavo::RenderTexture* CreateTexture(const Kavo::IntegerVector&, int, unsigned, bool) override { return nullptr; }
    Kavo::RenderTarget* CreateRenderTarget(const Kavo::IntegerVector&, bool) override { return nullptr; }
    Kavo::Shader* LoadShader(const std::string&, Kavo::ShaderKind::Type) override { return nullptr; }

    // Entries accumulate over the object's life; nothing here clears them.
    std::vector<std::string> calls;
    // Not owned. Null means either that no shader was set yet or that null was set last.
    Kavo::Shader* boundShader = nullptr;

protected:
    void OnLost() override { calls.push_back("OnLost"); }
    void OnReset() override { calls.push_back("OnReset"); }
    void SetShader(Kavo::Shader* shader) override { boundShader = shader; }
};

} // namespace KavoTest
