-- Level 2: a rounded board of five colours and a higher score.
Levels.Define(2, {
    Title = "Round table",
    Goal = "Score 1500 points",
    Moves = 20,
    Score = 1500,
    Stars = { 1500, 2200, 3000 },
})
