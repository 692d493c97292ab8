-- The script of the demo's full-screen pictures (backgrounds, shades, the intro's black). Their models
-- cover the 1600 x 1200 design and sit in its middle, in a group kept in the middle of the screen area
-- (NewGroup, Scenes/Shell/Modal). In full screen the Fill layout widens that area to the screen's
-- shape; this script scales the picture, aspect kept, to cover the whole area, cutting it at the
-- area's edges, and follows each change of mode or layout.

-- The screen area and the design it widens, in scene units; nil without a render system.
local function ScreenArea()
    local application = GetApplication and GetApplication()
    local area = application and application:GetScreenOriginalSize()
    local design = application and application:GetScreenDesignSize()
    if not area or area.x <= 0 or area.y <= 0 or design.x <= 0 or design.y <= 0 then
        return nil
    end
    return area, design
end

local ScreenCoverClass = {}
ScreenCoverClass.__index = ScreenCoverClass

function ScreenCover()
    return setmetatable({ width = 0, height = 0 }, ScreenCoverClass)
end

function ScreenCoverClass:Init()
    self.modelScale = self.o:GetTransform():GetScale().x
    self:OnUpdate()
end

function ScreenCoverClass:OnUpdate()
    local area, design = ScreenArea()
    if not area or (area.x == self.width and area.y == self.height) then
        return
    end
    self.width, self.height = area.x, area.y
    self.o:GetTransform():SetScale(self.modelScale * math.max(area.x / design.x, area.y / design.y))
end
