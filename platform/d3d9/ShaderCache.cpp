/*
 * Looks up translated shaders first in a map and then in files, both under the full key text from
 * KeyOf. Find copies a file hit into the map; Store writes to both places. EncodeEntry and
 * DecodeEntry define the file format, and a file that fails any check counts as a miss. One mutex
 * guards the map, the counters and the file access; ReadFile and WriteFile rely on their callers
 * holding it.
 */
#include "platform/d3d9/ShaderCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace KavoD3D9
{
namespace
{

// Raise when the translation changes, so files of an older translator are not used.
const char TranslatorRevision[] = "1";
// Six characters are written; sizeof also counts the terminating zero, hence the "- 1" where it is
// used.
const char FileMagic[] = "KVSC1\n";

// 64-bit FNV-1a, with the multiplication wrapping on overflow. It gives both file names and
// checksums, so changing it makes existing files useless. The unsigned char keeps bytes above 0x7F
// from being sign-extended.
std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes)
    {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    // Sixteen digits and the terminating zero; 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Lowest byte first, whatever the machine's byte order: 300 in 4 bytes is 2C 01 00 00.
void PutNumber(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller makes sure that the bytes exist.
std::uint64_t GetNumber(const std::string& in, std::size_t position, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[position + i])) << (8 * i);
    return value;
}

// magic, checksum of the rest (8 bytes), key length (4), key, record.
std::string EncodeEntry(const std::string& key, const TranslatedShader& shader)
{
    std::string body;
    PutNumber(body, key.size(), 4);
    body += key;
    body += shader.Serialize();
    std::string entry(FileMagic);
    PutNumber(entry, Fnv1a(body), 8);
    return entry + body;
}

std::optional<TranslatedShader> DecodeEntry(const std::string& entry, const std::string& key)
{
    // 6 + 8 = 14 bytes, so with the key length an entry has at least 18. That minimum also keeps
    // body.size() - 4 below from wrapping around.
    const std::size_t header = sizeof FileMagic - 1 + 8;
    if (entry.size() < header + 4 || entry.compare(0, sizeof FileMagic - 1, FileMagic) != 0)
        return std::nullopt;
    const std::string body = entry.substr(header);
    if (GetNumber(entry, sizeof FileMagic - 1, 8) != Fnv1a(body))
        return std::nullopt;
    const std::uint64_t keyLength = GetNumber(body, 0, 4);
    // Two keys can share a hash and so a file name; comparing the whole key turns such a file into
    // a miss.
    if (keyLength > body.size() - 4 || body.compare(4, keyLength, key) != 0)
        return std::nullopt;
    return TranslatedShader::Deserialize(body.substr(4 + keyLength));
}

} // namespace

ShaderCache& ShaderCache::Instance()
{
    static ShaderCache cache;
    return cache;
}

std::string ShaderCache::KeyOf(const std::string& source, TranslatedShader::Stage stage,
                               const std::string& entryPoint, const std::string& defines)
{
    std::string key = std::string("revision ") + TranslatorRevision;
    key += stage == TranslatedShader::Stage::Vertex ? "\nvs_2_0\n" : "\nps_2_0\n";
    // The length marks where the defines end. Without it, defines "A\nB" with source "C" would
    // give the same key as defines "A" with source "B\nC".
    key += entryPoint + "\n" + std::to_string(defines.size()) + "\n" + defines + "\n";
    return key + source;
}

// Only absolute paths count, so a relative XDG_CACHE_HOME falls through to HOME. With an empty
// result the cache works in memory only.
std::filesystem::path ShaderCache::Folder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome && cacheHome[0] == '/')
        return std::filesystem::path(cacheHome) / "kavo" / "shaders";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".cache" / "kavo" / "shaders";
    return {};
}

std::string ShaderCache::FileName(const std::string& key)
{
    return Hex(Fnv1a(key)) + ".kvsh";
}

// The lock is held during the file read, so other threads wait for it. The result is a copy, and a
// miss changes no counter.
std::optional<TranslatedShader> ShaderCache::Find(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = memory.find(key);
    if (found != memory.end())
    {
        ++counts.memoryHits;
        return found->second;
    }
    std::optional<TranslatedShader> shader = ReadFile(key);
    if (shader)
    {
        ++counts.diskHits;
        memory.emplace(key, *shader);
    }
    return shader;
}

void ShaderCache::Store(const std::string& key, const TranslatedShader& shader)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces an existing entry, unlike the emplace in Find.
    memory[key] = shader;
    WriteFile(key, shader);
}

void ShaderCache::CountTranslation()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++counts.translations;
}

Testing::ShaderCacheCounts ShaderCache::Counts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return counts;
}

// The files stay, so the next Find of a stored key reads from disk again.
void ShaderCache::ForgetMemory()
{
    std::lock_guard<std::mutex> lock(mutex);
    memory.clear();
    counts = Testing::ShaderCacheCounts{};
}

std::optional<TranslatedShader> ShaderCache::ReadFile(const std::string& key) const
{
    const std::filesystem::path folder = Folder();
    if (folder.empty())
        return std::nullopt;
    std::ifstream file(folder / FileName(key), std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string entry((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeEntry(entry, key);
}

void ShaderCache::WriteFile(const std::string& key, const TranslatedShader& shader) const
{
    const std::filesystem::path folder = Folder();
    std::error_code error;
    // create_directories also returns false when the folder already exists, so its result is
    // dropped and only the error code decides.
    if (folder.empty() || (std::filesystem::create_directories(folder, error), error))
        return;
    const std::filesystem::path target = folder / FileName(key);
    std::filesystem::path temporary = target;
    // The process id keeps two processes from writing the same temporary file; within one process
    // the mutex does.
    temporary += ".tmp" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const std::string entry = EncodeEntry(key, shader);
        file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        // Flushing brings out write errors such as a full disk. The shader then remains in memory
        // only, and no error is reported.
        if (!file.flush())
        {
            file.close();
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // The block above has closed the stream by now. Renaming within one folder replaces the target
    // in a single step, so a reader finds either the old file or the complete new one.
    std::filesystem::rename(temporary, target, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

} // namespace KavoD3D9
