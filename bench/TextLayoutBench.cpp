// Lays out and builds a paragraph of 2,000 characters (words of 2 to 9 letters, a box 600 wide) in
// the framework's system font, and prints the time of a first layout (a new text), of a layout again
// (the old characters go, new ones come), the objects, components and heap bytes a layout makes.
// Then lays out texts of 1,000, 16,384 (the most a text keeps), 100,000 and 1,000,000 characters and
// destroys them, and prints for each the layout time (also per character asked for), the heap the
// text holds (also per character built) and the teardown time.
// Font pages are memory textures, so no device is needed. Usage: bench_text_layout [runs] [cold]
// The heap is kept warm as in a running game (freed memory is not given back to the system between
// runs); with "cold", glibc's defaults give it back, and each layout also pays the page faults of
// growing the heap again. The page faults per layout are printed either way.

#include "bench/BenchText.h"
#include "Kavo/application/IGame.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/FontCache.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Text.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using BenchText::Clock;
using BenchText::Median;
using BenchText::MillisecondsSince;

constexpr std::size_t ParagraphLength = 2000;
constexpr std::size_t LongTextLengths[] = {1000, Kavo::Text::MaxCharacters, 100000, 1000000};
constexpr int LongTextRuns = 5;

// A game that only keeps fonts.
class BenchGame : public Kavo::IGame
{
public:
    Kavo::ObjectPtr GetRootObject() const override { return nullptr; }
    void InvalidateRenderLists() override {}
    void InvalidateSpatialLists() override {}
    Kavo::Components::Spatial* GetSpatialComponentUnderMouse() const override { return nullptr; }
    void ResetSpatialComponentUnderMouse() override {}
    void UpdateSpatialComponentUnderMouse() override {}
    Kavo::Components::Input* GetFocusedInputComponent(Kavo::InputEventType::Type) const override { return nullptr; }
    void SetFocusedInputComponent(Kavo::InputEventType::Type, Kavo::Components::Input*) override {}
    void OnInputComponentDestroyed(const Kavo::Components::Input*) override {}
    void OnSpatialComponentDestroyed(const Kavo::Components::Spatial*) override {}
    bool IsKeyDown(Kavo::KeyCode::Type) const override { return false; }
    std::shared_ptr<Kavo::IFont> GetFont(const std::string& path) override { return fonts.Get(path); }

    Kavo::FontCache fonts;
};




std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const bool coldHeap = argc > 2 && std::string(argv[2]) == "cold";
    if (!coldHeap)
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-bench-%%%%-%%%%");
    boost::filesystem::create_directories(folder / "Texts");
    boost::filesystem::ofstream(folder / "Texts" / "Paragraph.xml")
        << "<Model TYPE=\"Kavo::Text\" Width=\"600\" HorizontalAlignment=\"0\"/>";

    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    storage.Mount(folder, true);
    Kavo::ModelManager models;
    Kavo::TextureDecoderList decoders;
    Kavo::GetDataServices().storage = &storage;
    Kavo::GetDataServices().modelManager = &models;
    Kavo::GetTextureServices().decoders = &decoders;
    Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
        return new BenchText::MaskTexture(size, format, bits);
    };
    BenchGame game;
    Kavo::SetGame(&game);
    game.fonts.Get("Fonts/system");

    const std::wstring paragraph = BenchText::MakeWords(ParagraphLength, 12345u);
    std::vector<double> first, again;
    std::size_t characters = 0, rows = 0, heapPerLayout = 0;
    long firstFaults = 0, againFaults = 0;
    for (int run = 0; run < runs; ++run)
    {
        boost::shared_ptr<Kavo::Text> text = Kavo::CreateObject<Kavo::Text>("Texts/Paragraph");
        const std::size_t heapBefore = HeapInUse();
        long faults = MinorFaults();
        Clock::time_point start = Clock::now();
        text->SetWideText(paragraph);
        first.push_back(MillisecondsSince(start));
        firstFaults += MinorFaults() - faults;
        heapPerLayout = HeapInUse() - heapBefore;
        faults = MinorFaults();
        start = Clock::now();
        text->SetWideText(paragraph);
        again.push_back(MillisecondsSince(start));
        againFaults += MinorFaults() - faults;
        characters = text->GetCharacterCount();
        rows = text->GetRowsCount();
    }

    std::printf("paragraph: %zu characters in a box 600 wide, %zu rows, %d runs (median, best), %s heap\n",
                paragraph.size(), rows, runs, coldHeap ? "cold" : "warm");
    std::printf("first layout:  %6.3f ms, %6.3f ms, %ld page faults a layout\n", Median(first),
                *std::min_element(first.begin(), first.end()), firstFaults / runs);
    std::printf("layout again:  %6.3f ms, %6.3f ms, %ld page faults a layout\n", Median(again),
                *std::min_element(again.begin(), again.end()), againFaults / runs);
    std::printf("a layout makes %zu character objects with 2 components each (%zu components), %zu glyph sprites, "
                "%zu heap bytes held (%.0f per character)\n",
                characters, 2 * characters, characters, heapPerLayout, double(heapPerLayout) / double(characters));

    // Texts of growing length: those beyond Text::MaxCharacters are cut there, so what they cost
    // beyond the cut is converting and refusing the rest.
    std::printf("long texts (at most %zu characters are kept), %d runs each (median, best):\n",
                Kavo::Text::MaxCharacters, LongTextRuns);
    std::printf("%9s %7s %10s %10s %12s %10s %12s %10s\n", "asked", "built", "layout ms", "best ms",
                "us per asked", "heap MiB", "bytes/built", "teardown");
    for (const std::size_t length : LongTextLengths)
    {
        const std::wstring longText = BenchText::MakeWords(length, 12345u);
        std::vector<double> layout, teardown;
        std::size_t built = 0, heapHeld = 0;
        for (int run = 0; run < LongTextRuns; ++run)
        {
            boost::shared_ptr<Kavo::Text> text = Kavo::CreateObject<Kavo::Text>("Texts/Paragraph");
            const std::size_t heapBefore = HeapInUse();
            Clock::time_point start = Clock::now();
            text->SetWideText(longText);
            layout.push_back(MillisecondsSince(start));
            heapHeld = HeapInUse() - heapBefore;
            built = text->GetCharacterCount();
            start = Clock::now();
            text.reset();
            teardown.push_back(MillisecondsSince(start));
        }
        std::printf("%9zu %7zu %10.2f %10.2f %12.3f %10.2f %12.0f %7.2f ms\n", length, built, Median(layout),
                    *std::min_element(layout.begin(), layout.end()), 1000.0 * Median(layout) / double(length),
                    double(heapHeld) / double(1 << 20), double(heapHeld) / double(std::max<std::size_t>(built, 1)),
                    Median(teardown));
    }

    game.fonts.Clear();
    Kavo::SetGame(nullptr);
    Kavo::GetTextureServices() = Kavo::TextureServices();
    Kavo::GetDataServices() = Kavo::DataServices();
    boost::filesystem::remove_all(folder);
    return 0;
}
