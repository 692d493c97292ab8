-- Level 6: six colours, gold tiles, stones and a score to reach, all in one.
Levels.Define(6, {
    Title = "Grand finale",
    Goal = "Clear the gold, break the stones and score 2000",
    Moves = 35,
    Score = 2000,
    ClearGold = true,
    BreakStones = true,
    Stars = { 2000, 4000, 6000 },
})
