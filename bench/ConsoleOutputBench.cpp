// Prints lines into the developer console of a game base built on the framework's own data (the
// console models and the system font) and compares the cost of a print with the cost of laying the
// same line out once in a text of the console's line model. Font pages are memory textures, so no
// device is needed. Usage: bench_console_output [prints] [long line length]
//
// Figures, each the median of the runs:
// - layout: a new text of the line model gets the line (its characters are built); its teardown,
//   the text going with its characters, is given apart: a print in a full console also ends the
//   life of the line that scrolls out;
// - print: Console::Print of the line into a shown console that already holds ten lines;
// - the long line: one print of a line of that many characters and the ten prints after it (which
//   scroll it out of view), against laying it out once;
// - script errors: a frame's script chunk run through the script host that raises an error (the
//   host reports it: the log, then the console's rows) against the same chunk without the error,
//   the two taking turns, with the console hidden (the target: within 0.2 ms) and shown.

#include "bench/BenchText.h"
#include "Kavo/application/Console.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Text.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <malloc.h>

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
constexpr std::size_t LineLength = 80;
const char* const LineModel = "Common/Texts/System";

// The application as the game sees it: a 1600 x 1200 design screen shown 1:1, the debug level.
class BenchHost : public Kavo::GameHost
{
public:
    Kavo::Vector GetMousePosition() const override { return Kavo::Vector(); }
    Kavo::Vector GetPreviousMousePosition() const override { return Kavo::Vector(); }
    bool IsKeyPressed(Kavo::KeyCode::Type) const override { return false; }
    Kavo::CheatLevel::Type GetCheatLevel() const override { return Kavo::CheatLevel::Debug; }
    void SetCheatLevel(Kavo::CheatLevel::Type) override {}
    void SetKeyboardVisible(bool) override {}
    Kavo::Vector GetViewportScale() const override { return Kavo::Vector(1, 1); }
    Kavo::Storage* GetStorage() override { return storage; }
    Kavo::RenderSystem* GetRenderSystem() override { return nullptr; }
    Kavo::Localization* GetLocalization() override { return nullptr; }
    void SetOnLocalizationChange(const boost::function<void()>&) override {}
    std::wstring GetTitle() const override { return std::wstring(); }
    void SetTitle(const std::wstring&) override {}
    boost::filesystem::path GetExecutableFolder() const override { return boost::filesystem::path(); }
    float GetTimerDelta() const override { return 0; }

    Kavo::Storage* storage = nullptr;
};




struct Life
{
    double layout = 0;
    double teardown = 0;
};

// A text of the line model made and laid out, then destroyed. A text destroys its characters in
// time that grows with their square, so a long line gives its characters back first (untimed).
Life LayOut(const std::wstring& line, bool timeTeardown)
{
    Life life;
    Clock::time_point start = Clock::now();
    boost::shared_ptr<Kavo::Text> text = Kavo::CreateObject<Kavo::Text>(std::string(LineModel));
    text->SetWideText(line);
    life.layout = MillisecondsSince(start);
    if (!timeTeardown)
        text->SetWideText(L" ");
    start = Clock::now();
    text.reset();
    life.teardown = MillisecondsSince(start);
    return life;
}

double Print(Kavo::Console& console, const std::wstring& line)
{
    const Clock::time_point start = Clock::now();
    console.AddLine(line);
    return MillisecondsSince(start);
}

// One frame's script work, the same chunk with or without the error at its end.
double ScriptFrame(bool failing)
{
    const Clock::time_point start = Clock::now();
    Kavo::ScriptManager::GetInstance()->RunString(failing ? "local effect = {frame = 1} error('the effect failed')"
                                                          : "local effect = {frame = 1}");
    return MillisecondsSince(start);
}

struct ErrorCost
{
    double withError = 0;
    double without = 0;
    double meanWithError = 0;
    double meanWithout = 0;
};

ErrorCost MeasureScriptErrors(int frames)
{
    std::vector<double> failing, passing;
    for (int i = 0; i < frames; ++i)
    {
        failing.push_back(ScriptFrame(true));
        passing.push_back(ScriptFrame(false));
    }
    ErrorCost cost;
    cost.withError = Median(failing);
    cost.without = Median(passing);
    for (int i = 0; i < frames; ++i)
    {
        cost.meanWithError += failing[std::size_t(i)] / frames;
        cost.meanWithout += passing[std::size_t(i)] / frames;
    }
    return cost;
}

void PrintErrorCost(const char* console, const ErrorCost& cost, int frames)
{
    std::printf("%d frames with a script error, console %s: %.4f ms (median; mean %.4f) against %.4f ms "
                "(mean %.4f) without: %+.4f ms a frame\n",
                frames, console, cost.withError, cost.meanWithError, cost.without, cost.meanWithout,
                cost.withError - cost.without);
}

} // namespace

int main(int argc, char** argv)
{
    const int prints = argc > 1 ? std::max(20, std::atoi(argv[1])) : 2000;
    const std::size_t longLength = argc > 2 ? std::size_t(std::max(1, std::atoi(argv[2]))) : 100000;
    // Freed memory stays with the process, as in a running game.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    Kavo::ModelManager models;
    Kavo::TextureDecoderList decoders;
    Kavo::ObjectFactory factory;
    Kavo::GetDataServices().storage = &storage;
    Kavo::GetDataServices().modelManager = &models;
    Kavo::GetTextureServices().decoders = &decoders;
    Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
        return new BenchText::MaskTexture(size, format, bits);
    };
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    BenchHost host;
    host.storage = &storage;
    double printMedian = 0, layoutMedian = 0, teardownMedian = 0, longPrint = 0, longLayout = 0, total = 0;
    ErrorCost hiddenErrors, shownErrors;
    {
        Kavo::GameBase game;
        game.SetHost(&host);
        game.Init();
        Kavo::Console* console = game.GetConsole();
        if (!console)
        {
            std::fprintf(stderr, "no console: the framework data lacks its models\n");
            return 1;
        }
        console->SetVisible(true);
        for (int i = 0; i < 20; ++i)
            console->AddLine(BenchText::MakeWords(LineLength, 1000u + unsigned(i)));

        std::vector<double> layouts, teardowns, printsTaken;
        for (int i = 0; i < prints; ++i)
        {
            const std::wstring line = BenchText::MakeWords(LineLength, unsigned(i));
            const Life life = LayOut(line, true);
            layouts.push_back(life.layout);
            teardowns.push_back(life.teardown);
            printsTaken.push_back(Print(*console, line));
        }
        for (double taken : printsTaken)
            total += taken;
        printMedian = Median(printsTaken);
        layoutMedian = Median(layouts);
        teardownMedian = Median(teardowns);

        const std::wstring longLine = BenchText::MakeWords(longLength, 7u);
        longLayout = LayOut(longLine, false).layout;
        longPrint = Print(*console, longLine);
        for (int i = 0; i < 10; ++i)
            longPrint += Print(*console, BenchText::MakeWords(LineLength, 99u + unsigned(i)));

        console->SetVisible(false);
        hiddenErrors = MeasureScriptErrors(prints);
        console->SetVisible(true);
        shownErrors = MeasureScriptErrors(prints);
        game.Shutdown();
    }

    std::printf("%d prints of %zu characters into a shown console: %.1f ms in all\n", prints, LineLength, total);
    std::printf("lay a line out once: %8.4f ms (median); its teardown %.4f ms\n", layoutMedian, teardownMedian);
    std::printf("print a line:        %8.4f ms (median): %.2f layouts, %.2f layouts with their teardown\n",
                printMedian, printMedian / layoutMedian, printMedian / (layoutMedian + teardownMedian));
    std::printf("a line of %zu characters: laid out once %.1f ms, printed (with the ten prints after it) %.1f ms "
                "(%.2f layouts)\n", longLength,
                longLayout, longPrint, longPrint / longLayout);
    PrintErrorCost("hidden", hiddenErrors, prints);
    PrintErrorCost("shown", shownErrors, prints);

    Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
    Kavo::SetObjectFactory(nullptr);
    Kavo::GetTextureServices() = Kavo::TextureServices();
    Kavo::GetDataServices() = Kavo::DataServices();
    return 0;
}
