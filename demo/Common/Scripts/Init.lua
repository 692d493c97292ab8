-- The demo game starts here: the shell's scripts, the levels, the cursor, the music and the
-- shell, which plays the intro and shows the menu.
local scripts = GetScriptManager()
scripts:IncludeFile("Common/Scripts/Dialogs.lua")
scripts:IncludeFile("Scenes/Shell/Screens.lua")
scripts:IncludeFile("Scenes/Shell/Players.lua")
scripts:IncludeFile("Levels/Levels.lua")

GetApplication():SetCustomCursorEnabled(true)
GetGame():SetCursor("Default")
Place(GetGame():GetUtilityObjectsRoot(), "Scenes/Shell/Music")
Place(GetGame():GetRootObject(), "Scenes/Shell")
