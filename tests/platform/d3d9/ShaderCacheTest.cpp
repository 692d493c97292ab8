/*
 * Checks the two levels of cache behind D3DXCompileShader: results held in memory and entries in
 * files below XDG_CACHE_HOME. ForgetShaderMemoryCache stands in for the start of a new process;
 * the tests also rely on it to set the counters back to 0. A test compiles a source, then tells
 * from the counters whether the result was translated, found in memory or read from a file.
 * Comparing the returned bytes shows that the ways give the same code.
 */
#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace KavoD3D9Test
{
namespace
{

namespace fs = std::filesystem;
using KavoD3D9::Testing::ForgetShaderMemoryCache;
using KavoD3D9::Testing::GetShaderCacheCounts;

const char PixelSource[] = "sampler2D texture0 : register(s0);\n"
                           "float4 main(float2 tex : TEXCOORD0) : COLOR0 { return tex2D(texture0, tex) * 0.5; }\n";

// A fresh XDG cache folder for each test; the in-memory cache starts empty, as in a new process.
class ShaderCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kavo-shader-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // keeps a variable that was unset apart from one that was set to nothing, so that TearDown
        // can restore either.
        const char* previous = std::getenv("XDG_CACHE_HOME");
        hadPrevious = previous != nullptr;
        previousValue = previous ? previous : "";
        setenv("XDG_CACHE_HOME", root.c_str(), 1);
        // An entry left in memory by an earlier test would answer before the new folder is looked
        // at, and its counts would add to this test's.
        ForgetShaderMemoryCache();
    }

    void TearDown() override
    {
        if (hadPrevious)
            setenv("XDG_CACHE_HOME", previousValue.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        fs::remove_all(root);
        ForgetShaderMemoryCache();
    }

    // The compiled code as bytes; empty when compilation failed.
    static std::string Compile(const char* source)
    {
        ID3DXBuffer* code = nullptr;
        if (D3DXCompileShader(source, static_cast<UINT>(std::char_traits<char>::length(source)), nullptr, nullptr,
                              "main", "ps_2_0", 0, &code, nullptr, nullptr) != D3D_OK)
            return "";
        // The size is passed along because compiled code may contain zero bytes, which would end a
        // plain C string early.
        std::string bytes(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
        code->Release();
        return bytes;
    }

    fs::path Folder() const { return root / "kavo" / "shaders"; }

    std::vector<fs::path> Files() const
    {
        // directory_iterator throws when the folder does not exist, so call this after a compile
        // that has stored an entry.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(Folder()))
            files.push_back(entry.path());
        return files;
    }

    fs::path root;
    bool hadPrevious = false;
    std::string previousValue;
};

TEST_F(ShaderCacheTest, SecondCompileHitsMemoryAndANewProcessHitsTheFile)
{
    const std::string first = Compile(PixelSource);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(GetShaderCacheCounts().translations, 1u);
    ASSERT_EQ(Files().size(), 1u) << "one entry, no temporary file left behind";

    EXPECT_EQ(Compile(PixelSource), first);
    EXPECT_EQ(GetShaderCacheCounts().memoryHits, 1u);

    ForgetShaderMemoryCache();
    EXPECT_EQ(Compile(PixelSource), first);
    EXPECT_EQ(GetShaderCacheCounts().diskHits, 1u);
    EXPECT_EQ(GetShaderCacheCounts().translations, 0u);
}

TEST_F(ShaderCacheTest, DamagedEntryIsIgnoredAndRebuilt)
{
    const std::string expected = Compile(PixelSource);
    ASSERT_FALSE(expected.empty());
    const fs::path file = Files().at(0);
    std::string valid;
    {
        std::ifstream in(file, std::ios::binary);
        valid.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string flipped = valid;
    // One changed bit in the middle leaves the length as it was, so the size of the file cannot
    // give this damage away.
    flipped[flipped.size() / 2] ^= 0x20;
    const struct
    {
        const char* what;
        std::string contents;
    } damages[] = {{"empty", ""}, {"truncated", valid.substr(0, valid.size() / 2)}, {"flipped byte", flipped},
                   {"garbage", std::string(300, '\x7f')}};
    for (const auto& damage : damages)
    {
        {
            // The inner scope closes the stream, so the damaged contents are on file before the
            // next compile reads them.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << damage.contents;
        }
        // Without this the result in memory would answer and the damaged file would never be read.
        ForgetShaderMemoryCache();
        EXPECT_EQ(Compile(PixelSource), expected) << damage.what;
        EXPECT_EQ(GetShaderCacheCounts().translations, 1u) << damage.what;
        // Forgetting once more forces a read from the file, which shows that the rebuild replaced
        // the damaged entry.
        ForgetShaderMemoryCache();
        EXPECT_EQ(Compile(PixelSource), expected) << damage.what;
        EXPECT_EQ(GetShaderCacheCounts().diskHits, 1u) << damage.what << ": the entry was written again";
    }
}

TEST_F(ShaderCacheTest, DifferentSourcesAndFailedCompilesAreNotConfused)
{
    const std::string first = Compile(PixelSource);
    const std::string other = Compile("float4 main() : COLOR0 { return 1; }");
    EXPECT_NE(first, other);
    EXPECT_TRUE(Compile("float4 main() : COLOR0 { return broken; }").empty());
    EXPECT_TRUE(Compile("float4 main() : COLOR0 { return broken; }").empty()) << "failures are never cached";
    // Two good sources and two attempts at the broken one make 4; a remembered failure would give
    // 3.
    EXPECT_EQ(GetShaderCacheCounts().translations, 4u);
    EXPECT_EQ(Files().size(), 2u);
}

} // namespace
} // namespace KavoD3D9Test
