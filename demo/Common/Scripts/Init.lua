-- The demo game starts here: its one scene goes under the game's scene root.
local scene = CreateObject("Scenes/Demo")
if scene then
    scene:AttachTo(GetGame():GetRootObject())
end
