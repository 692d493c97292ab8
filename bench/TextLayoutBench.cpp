// Lays out and builds a paragraph of 2,000 characters (words of 2 to 9 letters, a box 600 wide) in
// the framework's system font, and prints the time of a first layout (a new text), of a layout again
// (the old characters go, new ones come), the objects, components and heap bytes a layout makes.
// Then lays out a text of 100,000 characters (one object per character) and destroys it, and prints
// both times and their ratio (the teardown should cost no more than twice the layout).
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
constexpr std::size_t LongTextLength = 100000;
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

    const std::wstring longText = BenchText::MakeWords(LongTextLength, 12345u);
    std::vector<double> longLayout, longTeardown;
    std::size_t longCharacters = 0;
    for (int run = 0; run < LongTextRuns; ++run)
    {
        boost::shared_ptr<Kavo::Text> text = Kavo::CreateObject<Kavo::Text>("Texts/Paragraph");
        Clock::time_point start = Clock::now();
        text->SetWideText(longText);
        longLayout.push_back(MillisecondsSince(start));
        longCharacters = text->GetCharacterCount();
        start = Clock::now();
        text.reset();
        longTeardown.push_back(MillisecondsSince(start));
    }
    std::printf("long text: %zu characters (%zu character objects), %d runs (median, best)\n", longText.size(),
                longCharacters, LongTextRuns);
    std::printf("layout:   %8.2f ms, %8.2f ms\n", Median(longLayout),
                *std::min_element(longLayout.begin(), longLayout.end()));
    std::printf("teardown: %8.2f ms, %8.2f ms\n", Median(longTeardown),
                *std::min_element(longTeardown.begin(), longTeardown.end()));
    std::printf("teardown / layout: %.2f (medians)\n", Median(longTeardown) / Median(longLayout));

    game.fonts.Clear();
    Kavo::SetGame(nullptr);
    Kavo::GetTextureServices() = Kavo::TextureServices();
    Kavo::GetDataServices() = Kavo::DataServices();
    boost::filesystem::remove_all(folder);
    return 0;
}
