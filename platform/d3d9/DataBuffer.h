#pragma once

// ID3DXBuffer: a block of bytes (compiled code or zero-terminated messages).

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/d3dx9.h"

#include <string>

namespace KavoD3D9
{

class DataBuffer : public RefCounted<ID3DXBuffer>
{
public:
    explicit DataBuffer(std::string bytes) : bytes(std::move(bytes)) {}

    void* GetBufferPointer() override { return &bytes[0]; }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes.size()); }

    // Text with its terminating zero counted in the size, as D3DX hands out messages.
    static DataBuffer* FromText(const std::string& text) { return new DataBuffer(text + '\0'); }

private:
    ~DataBuffer() override = default;

    std::string bytes;
};

} // namespace KavoD3D9
