// The demo game's executable. Start-up options meant for tests and measurements:
//   --seed N        starts the engine's random generator from N, so a run deals the same chips;
//   --frame-stats   writes the frame-time percentiles to the log when the game ends.

#include "FrameStatistics.h"

#include "Kavo/application/Game.h"
#include "Kavo/application/GameMain.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/MathHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The game, timing its frames when asked to.
class DemoGame : public Game
{
public:
    explicit DemoGame(bool measure) : measure(measure) {}

    void Update(float dt) override
    {
        if (measure)
            statistics.OnUpdateStart(FrameStatistics::Clock::now());
        Game::Update(dt);
    }

    void Render() override
    {
        Game::Render();
        if (measure)
            statistics.OnRenderEnd(FrameStatistics::Clock::now());
    }

    void Shutdown() override
    {
        if (measure)
            Kavo::GetLog()->WriteInfo(statistics.Summary());
        Game::Shutdown();
    }

private:
    bool measure;
    FrameStatistics statistics;
};

struct DemoOptions
{
    bool seeded = false;
    std::uint32_t seed = 0;
    bool frameStatistics = false;
    std::vector<char*> rest; // what the engine gets
};

// False with a message on standard error when an option is malformed.
bool ReadOptions(int argumentCount, char* arguments[], DemoOptions& options)
{
    options.rest.push_back(arguments[0]);
    for (int i = 1; i < argumentCount; ++i)
    {
        if (std::strcmp(arguments[i], "--frame-stats") == 0)
            options.frameStatistics = true;
        else if (std::strcmp(arguments[i], "--seed") == 0)
        {
            char* end = nullptr;
            const unsigned long value = i + 1 < argumentCount ? std::strtoul(arguments[i + 1], &end, 10) : 0;
            if (!end || end == arguments[i + 1] || *end != '\0' || value > 0xFFFFFFFFul)
            {
                std::cerr << "--seed needs a number from 0 to 4294967295\n";
                return false;
            }
            options.seeded = true;
            options.seed = std::uint32_t(value);
            ++i;
        }
        else
            options.rest.push_back(arguments[i]);
    }
    options.rest.push_back(nullptr);
    return true;
}

} // namespace

int main(int argumentCount, char* arguments[])
{
    DemoOptions options;
    if (!ReadOptions(argumentCount, arguments, options))
        return 2;
    if (options.seeded)
        Kavo::SetRandomState(options.seed);
    const bool measure = options.frameStatistics;
    return Kavo::GameMain(int(options.rest.size()) - 1, options.rest.data(),
                          [measure] { return std::unique_ptr<Kavo::IGame>(new DemoGame(measure)); });
}
