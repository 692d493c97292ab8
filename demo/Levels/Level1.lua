-- Level 1: a small board of four colours and a low score; a few matches finish it.
Levels.Define(1, {
    Title = "First steps",
    Goal = "Score 240 points",
    Moves = 12,
    Score = 240,
    Stars = { 240, 400, 600 },
})
