-- Level 4: stones along the bottom; a match next to a stone cracks it, a second one breaks it.
Levels.Define(4, {
    Title = "Rock bottom",
    Goal = "Break every stone",
    Moves = 30,
    BreakStones = true,
    Stars = { 0, 3500, 5000 },
})
