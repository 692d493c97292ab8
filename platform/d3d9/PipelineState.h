#pragma once

// The render states and sampler states of a device, kept with Direct3D's defaults and applied to GL as they are
// set. Samplers are GL sampler objects, one per stage.

#include "platform/d3d9/d3d9types.h"

#include <array>

namespace KavoD3D9
{

class PipelineState
{
public:
    static constexpr unsigned StageCount = 16;

    void CreateSamplers();
    void DestroySamplers();

    // Direct3D's defaults; the depth test starts on when the device has an automatic depth-stencil surface.
    void ResetToDefaults(bool autoDepthStencil);

    bool SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    bool GetRenderState(D3DRENDERSTATETYPE state, DWORD& value) const;
    bool SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value);
    unsigned Sampler(unsigned stage) const { return samplers[stage]; }

    // Re-applies what Clear and Present change in GL.
    void RestoreWriteMasksAndScissorTest() const;
    // Whether the render target stores its top row last (the window's frame buffer) or first (off-screen).
    void SetUpright(bool upright);

private:
    static constexpr unsigned SamplerStateCount = 14;

    void Apply(D3DRENDERSTATETYPE state) const;
    void ApplyBlend() const;
    void ApplyStencil() const;
    void ApplyDepth() const;
    void ApplyCulling() const;
    void ApplyColorWriteMask() const;
    void ApplySampler(DWORD stage) const;
    DWORD State(D3DRENDERSTATETYPE state) const { return renderStates[state]; }

    std::array<DWORD, D3DRS_MAX_STATE + 1> renderStates{};
    std::array<std::array<DWORD, SamplerStateCount>, StageCount> samplerStates{};
    std::array<unsigned, StageCount> samplers{};
    bool upright = false;
};

} // namespace KavoD3D9
