/*
 * Keeps the device-independent half of the render device: the lost flag with its listeners, and
 * the choice of shader. Loss and reset each act only on a change of the flag, running the derived
 * class's hook before the listeners. Every change to the automatic or user shader goes through
 * ApplyShader, which hands the result to the derived SetShader.
 */
#include "Kavo/render/RenderDevice.h"

#include "Kavo/render/RenderDeviceListener.h"
#include "Kavo/render/Shader.h"

#include <algorithm>

namespace Kavo
{

RenderDevice::~RenderDevice() = default;

void RenderDevice::AddListener(RenderDeviceListener* listener)
{
    RemoveListener(listener);
    listeners.push_back(listener);
}

void RenderDevice::RemoveListener(RenderDeviceListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void RenderDevice::OnDeviceLost()
{
    if (lost)
        return;
    // The flag changes before the hook and the listeners run, so a nested call returns at once
    // instead of telling everyone twice.
    lost = true;
    OnLost();
    // A copy: a listener may register or unregister another while it is told.
    const std::vector<RenderDeviceListener*> toTell = listeners;
    for (RenderDeviceListener* listener : toTell)
        listener->OnDeviceLost(*this);
}

void RenderDevice::OnDeviceReset()
{
    if (!lost)
        return;
    lost = false;
    OnReset();
    const std::vector<RenderDeviceListener*> toTell = listeners;
    for (RenderDeviceListener* listener : toTell)
        listener->OnDeviceReset(*this);
}

ShaderKind::Type RenderDevice::GetShaderKind(int vertexFormat, bool paletted)
{
    switch (vertexFormat)
    {
    case VertexFormat::PosColor: return ShaderKind::PosColor;
    case VertexFormat::PosColorTex: return paletted ? ShaderKind::PosColorTexPal : ShaderKind::PosColorTex;
    case VertexFormat::PosColorTex2: return paletted ? ShaderKind::PosColorTex2Pal : ShaderKind::PosColorTex2;
    default: return ShaderKind::None;
    }
}

void RenderDevice::SetAutoShader(Shader* shader)
{
    autoShader = shader;
    ApplyShader();
}

void RenderDevice::SetUserShader(Shader* shader)
{
    userShader = shader;
    ApplyShader();
}

Shader* RenderDevice::GetBuiltInShader(ShaderKind::Type kind) const
{
    // Null also comes back for a valid kind whose shader has not been loaded.
    return kind > ShaderKind::None && kind < ShaderKind::Count ? builtInShaders[kind].get() : nullptr;
}

void RenderDevice::ApplyShader()
{
    // A user shader of another kind stays chosen but unused: with a PosColorTex user shader,
    // PosColor geometry gets the automatic one, and the user shader returns with its format.
    Shader* shader = autoShader;
    if (autoShader && userShader && userShader->GetKind() == autoShader->GetKind())
        shader = userShader;
    SetShader(shader);
}

void RenderDevice::ForgetShader(Shader* shader)
{
    // Both choices are cleared before ApplyShader, which would otherwise read the kind of a dying
    // shader.
    if (userShader == shader)
        userShader = nullptr;
    if (autoShader == shader)
        autoShader = nullptr;
    ApplyShader();
}

} // namespace Kavo
