// Batching, the render-state caches and the draw helpers of the render system.

#include "Kavo/render/RenderSystem.h"

#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/RenderSystemGeometry.h"
#include "Kavo/render/VertexBuffer.h"

namespace Kavo
{

// Tries to join the batch to the open run. If that fails, the run is drawn, a new one is begun
// with this batch's description, and the append is tried once more. A second failure means the
// batch is too big for the buffer.
bool RenderSystem::SubmitGeometry(GeometryBatch& batch)
{
    if (!batchBuffer)
        return false;
    if (batchBuffer->TryAppend(batch))
        return true;
    Flush();
    batchBuffer->Begin(batch);
    return batchBuffer->TryAppend(batch);
}

void RenderSystem::Flush()
{
    if (!batchBuffer || !batchBuffer->IsLocked())
        return;
    // The buffer is unlocked before drawing, since Direct3D cannot draw from a locked one. An
    // unlocked buffer means that no run is open.
    batchBuffer->End();
    DrawBatch();
}

void RenderSystem::DrawBatch()
{
    // Outside a frame the collected geometry is dropped; a run whose only batch was too big is empty.
    if (frameDepth > 0 && batchBuffer->GetUsedVertexBytes() > 0)
        device->DrawVertexBuffer(batchBuffer.get());
}

void RenderSystem::SetTexture(RenderTexture* texture)
{
    if (texture == boundTexture)
        return;
    // The open run must be drawn before the binding changes, because the device uses the texture
    // bound at the time of the draw.
    Flush();
    boundTexture = texture;
    device->SetTexture(0, texture);
}

// Just the cache is cleared here; the device drops its own binding when the texture is deleted. A
// texture that is not bound has no geometry waiting.
void RenderSystem::ForgetTexture(RenderTexture* texture)
{
    if (!texture || texture != boundTexture)
        return;
    Flush();
    boundTexture = nullptr;
}

void RenderSystem::EnableAlphaBlend()
{
    if (alphaBlendEnabled)
        return;
    Flush();
    alphaBlendEnabled = true;
    device->SetAlphaBlendEnabled(true);
}

void RenderSystem::SetBlendFunc(BlendFactor::Type destination)
{
    // Skipping an unchanged factor keeps the open run going, so consecutive draws still share one
    // device call.
    if (sourceBlend == BlendFactor::SrcAlpha && destination == destinationBlend)
        return;
    Flush();
    sourceBlend = BlendFactor::SrcAlpha;
    destinationBlend = destination;
    device->SetBlendFunc(sourceBlend, destinationBlend);
}

// The device forgets a user shader that is deleted, so its choice is the one to compare with.
void RenderSystem::SetShader(Shader* shader)
{
    if (shader == device->GetUserShader())
        return;
    Flush();
    device->SetUserShader(shader);
}

Shader* RenderSystem::LoadShader(const std::string& name)
{
    return device->LoadShader(name, ShaderKind::PosColorTex);
}

RenderTexture* RenderSystem::CreateTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel)
{
    return device->CreateTexture(size, pixelFormat, bitsPerPixel, false);
}

// All helpers share this one batch, so each must submit its geometry before another calls
// StartBatch.
GeometryBatch& RenderSystem::StartBatch()
{
    pendingBatch.Clear();
    return pendingBatch;
}

bool RenderSystem::DrawTexturedQuad(const VertexPosColorTex corners[4])
{
    AppendQuad(StartBatch(), corners);
    return SubmitGeometry(pendingBatch);
}

bool RenderSystem::DrawFilledRect(const Rect& rect, HardwareColor color)
{
    AppendFilledRect(StartBatch(), rect, color);
    return SubmitGeometry(pendingBatch);
}

// Unlike DrawFilledRect, this gives no sign when the polygon is too big for the batch buffer and
// is dropped.
void RenderSystem::DrawFilledPolygon(const Vector* points, unsigned count, HardwareColor color)
{
    AppendTriangleFan(StartBatch(), points, count, color);
    SubmitGeometry(pendingBatch);
}

bool RenderSystem::DrawPolygonOutline(const Vector* points, unsigned count, HardwareColor color)
{
    AppendClosedLineStrip(StartBatch(), points, count, color);
    return SubmitGeometry(pendingBatch);
}

void RenderSystem::DrawQuadOutline(const Vector points[5], HardwareColor color)
{
    AppendQuadOutline(StartBatch(), points, color);
    SubmitGeometry(pendingBatch);
}

void RenderSystem::DrawLine(const Vector points[2], HardwareColor color)
{
    AppendLine(StartBatch(), points[0], points[1], color);
    SubmitGeometry(pendingBatch);
}

bool RenderSystem::DrawSegment(const Vector& from, const Vector& to, HardwareColor color)
{
    AppendLine(StartBatch(), from, to, color);
    return SubmitGeometry(pendingBatch);
}

} // namespace Kavo
