#pragma once

// Translated shaders by a hash of everything that decides the translation (HLSL source, stage, entry point,
// defines, translator revision): in memory for the process, and as files in "$XDG_CACHE_HOME/kavo/shaders"
// (~/.cache when the variable is not set) so a second start translates nothing. A file that is damaged or
// belongs to other input is ignored and written again; files are written to a temporary name and renamed.

#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/TranslatedShader.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace KavoD3D9
{

class ShaderCache
{
public:
    static ShaderCache& Instance();

    // The text the key is a hash of; it is also stored in the file and compared on reading.
    static std::string KeyOf(const std::string& source, TranslatedShader::Stage stage, const std::string& entryPoint,
                             const std::string& defines);

    std::optional<TranslatedShader> Find(const std::string& key);
    void Store(const std::string& key, const TranslatedShader& shader);
    void CountTranslation();

    Testing::ShaderCacheCounts Counts() const;
    void ForgetMemory();

    // Empty when neither XDG_CACHE_HOME nor HOME names a folder.
    static std::filesystem::path Folder();
    static std::string FileName(const std::string& key);

private:
    ShaderCache() = default;

    std::optional<TranslatedShader> ReadFile(const std::string& key) const;
    void WriteFile(const std::string& key, const TranslatedShader& shader) const;

    mutable std::mutex mutex;
    std::map<std::string, TranslatedShader> memory;
    Testing::ShaderCacheCounts counts;
};

} // namespace KavoD3D9
