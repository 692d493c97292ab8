-- Level 5: chained chips along the bottom; a match that takes a chained chip in frees it.
Levels.Define(5, {
    Title = "Chained",
    Goal = "Free every chained chip",
    Moves = 30,
    FreeChains = true,
    Stars = { 0, 3000, 4500 },
})
