-- Level 3: gold tiles in the middle; a match over a tile clears it.
Levels.Define(3, {
    Title = "Gold rush",
    Goal = "Clear every gold tile",
    Moves = 25,
    ClearGold = true,
    Stars = { 0, 3000, 4500 },
})
