#pragma once

// The bunnymark's simulation, step for step the one of the comparison programs: N bunnies start at random
// positions inside the window with random velocities and bounce under gravity off the walls and the floor, one
// fixed step per frame. Positions are window pixels of the bunny's top-left corner.

#include <cstdint>
#include <vector>

namespace Bunnymark
{

class BunnyWorld
{
public:
    BunnyWorld(int count, float windowWidth, float windowHeight, float bunnyWidth, float bunnyHeight)
        : maxX(windowWidth - bunnyWidth), maxY(windowHeight - bunnyHeight), xs(count), ys(count), vxs(count),
          vys(count)
    {
        for (int i = 0; i < count; ++i)
        {
            xs[i] = static_cast<float>(Random() * maxX);
            ys[i] = static_cast<float>(Random() * maxY);
            vxs[i] = static_cast<float>(Random() * 10 - 5);
            vys[i] = static_cast<float>(Random() * 10 - 5);
        }
    }

    void Step()
    {
        const float gravity = 0.5f;
        for (std::size_t i = 0; i < xs.size(); ++i)
        {
            float x = xs[i] + vxs[i], y = ys[i] + vys[i], vx = vxs[i], vy = vys[i] + gravity;
            if (x > maxX)
                vx = -vx, x = maxX;
            else if (x < 0)
                vx = -vx, x = 0;
            if (y > maxY)
            {
                vy *= -0.85f;
                y = maxY;
                if (Random() > 0.5)
                    vy = static_cast<float>(vy - Random() * 6); // in double, as the C++ comparison program
            }
            else if (y < 0)
                vy = 0, y = 0;
            xs[i] = x, ys[i] = y, vxs[i] = vx, vys[i] = vy;
        }
    }

    int Count() const { return static_cast<int>(xs.size()); }
    float X(int i) const { return xs[i]; }
    float Y(int i) const { return ys[i]; }

private:
    // xorshift64*, [0, 1), seeded as the comparison programs are.
    double Random()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double>((state * 2685821657736338717ULL) >> 11) * (1.0 / 9007199254740992.0);
    }

    std::uint64_t state = 12345;
    float maxX;
    float maxY;
    std::vector<float> xs, ys, vxs, vys;
};

} // namespace Bunnymark
