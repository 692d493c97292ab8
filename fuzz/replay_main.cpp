// Runs a fuzz target once on each file named: fuzz_replay <target> <file>... Each target's entry
// point is compiled under the name KavoFuzz_<target> (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The one list of targets. It is expanded twice, for the declarations and for the table, so both
// stay in step; each name added needs a linked KavoFuzz_ function.
#define KAVO_FUZZ_TARGETS(X)                                                                                         \
    X(zip_directory) X(memory_package) X(xml_data) X(font_descriptor) X(cursor_file) X(http_reply)                  \
        X(texture_decoder) X(theora_video) X(vorbis_sound) X(level_model)

#define KAVO_DECLARE_TARGET(name) extern "C" int KavoFuzz_##name(const unsigned char* data, std::size_t size);
KAVO_FUZZ_TARGETS(KAVO_DECLARE_TARGET)

namespace
{

using Target = int (*)(const unsigned char*, std::size_t);

struct NamedTarget
{
    const char* name;
    Target run;
};

// The name becomes both a string and part of an identifier: xml_data gives {"xml_data",
// &KavoFuzz_xml_data}.
#define KAVO_NAME_TARGET(name) {#name, &KavoFuzz_##name},
const NamedTarget Targets[] = {KAVO_FUZZ_TARGETS(KAVO_NAME_TARGET)};

} // namespace

int main(int argc, char** argv)
{
    const NamedTarget* target = nullptr;
    // Without arguments argv[1] is never compared, so the target stays null and the usage text
    // follows, as for an unknown name.
    for (const NamedTarget& candidate : Targets)
        if (argc > 1 && std::strcmp(argv[1], candidate.name) == 0)
            target = &candidate;
    if (!target)
    {
        std::fprintf(stderr, "usage: fuzz_replay <target> <file>...; targets:");
        for (const NamedTarget& candidate : Targets)
            std::fprintf(stderr, " %s", candidate.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        // The first unreadable file ends the run with 1, leaving later files unread; a bad target
        // name gives 2.
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->run(bytes.data(), bytes.size());
        std::fprintf(stderr, "%s: done\n", argv[i]);
    }
    return 0;
}
