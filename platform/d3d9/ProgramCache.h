#pragma once

// GL programs linked from a vertex and a pixel shader, made on first use of each pair.

#include <map>
#include <utility>

namespace KavoD3D9
{

class TranslatedShader;

class ProgramCache
{
public:
    // The vertex programs' factor of clip-space y: -1 for the off-screen buffers, 1 for the window's.
    static constexpr const char* TargetFlipName = "d3d9_TargetFlipY";

    struct Program
    {
        unsigned id = 0;
        int targetFlip = -1;
        float targetFlipValue = -1.0f;
        int vertexRegisters = -1;
        unsigned vertexRegisterCount = 0;
        int pixelRegisters = -1;
        unsigned pixelRegisterCount = 0;
    };

    ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    ~ProgramCache();

    // Null when the pair does not link (reported once per pair).
    Program* Get(unsigned vertexShader, const TranslatedShader& vertex, unsigned pixelShader,
                       const TranslatedShader& pixel);
    void ForgetShader(unsigned glShader);
    void Clear();

private:
    static Program Link(unsigned vertexShader, const TranslatedShader& vertex, unsigned pixelShader,
                        const TranslatedShader& pixel);

    std::map<std::pair<unsigned, unsigned>, Program> programs;
};

} // namespace KavoD3D9
