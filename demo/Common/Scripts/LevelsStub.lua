-- Stand-in levels until the real ones are there: a level is a title and two buttons.
Levels = { Count = 6 }

local running = nil

function Levels.Describe(number)
    return { Title = "Level " .. number, Goal = "Press Win" }
end

function Levels.Start(number, parent, onFinished)
    Log("Level: start " .. number)
    running = NewGroup(parent, "StubLevel")
    Place(running, "GUI/Background")
    PlaceText(running, "GUI/Title", "Level " .. number, 800, 400)
    local function Finish(won)
        running:Detach()
        running = nil
        Log((won and "Level: complete " or "Level: failed ") .. number .. " 100")
        onFinished(won, 100, won and 3 or 0)
    end
    PlaceButton(running, "GUI/Button", "Win", 600, 700, function() Finish(true) end)
    PlaceButton(running, "GUI/Button", "Lose", 1000, 700, function() Finish(false) end)
end

function Levels.Abort()
    if running then
        running:Detach()
        running = nil
    end
end
