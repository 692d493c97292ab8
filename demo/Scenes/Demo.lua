-- The demo scene: the sun circles, the ball bounces, the player moves with the arrow keys. A click
-- on a sprite paints it green, the mouse over a sprite makes it larger, Space stops and starts the
-- motion. Every reaction is written to the log ("Demo: ...").

local SceneSize = { x = 1600, y = 1200 }
local PlayerStep = 40
local Green = 0xFF40D040

local function Say(text)
    Log("Demo: " .. text)
end

local function Transform(object)
    return object:GetComponent("Transform")
end

local function Round(value)
    return math.floor(value + 0.5)
end

-- One sprite of the scene; what it does each frame depends on its name.
local SpriteClass = {}
SpriteClass.__index = SpriteClass

function DemoSprite()
    return setmetatable({ time = 0, velocity = { x = 260, y = 190 } }, SpriteClass)
end

function SpriteClass:Init()
    self.name = self.o:GetName()
    self.home = Transform(self.o):GetPosition()
end

function SpriteClass:OnUpdate(dt)
    if DemoPaused then
        return
    end
    self.time = self.time + dt
    local transform = Transform(self.o)
    if self.name == "Sun" then
        transform:SetPosition(Vector(self.home.x + 200 * math.cos(self.time), self.home.y + 200 * math.sin(self.time)))
    elseif self.name == "Ball" then
        local p = transform:GetPosition()
        local x, y = p.x + self.velocity.x * dt, p.y + self.velocity.y * dt
        if x < 64 or x > SceneSize.x - 64 then self.velocity.x = -self.velocity.x end
        if y < 64 or y > SceneSize.y - 64 then self.velocity.y = -self.velocity.y end
        transform:SetPosition(Vector(x, y))
    end
end

function SpriteClass:OnMouseEnter(position)
    Transform(self.o):SetScale(1.25)
end

function SpriteClass:OnMouseLeave(position)
    Transform(self.o):SetScale(1)
end

function SpriteClass:OnMouseDown(button, position)
    self.o:GetComponent("Sprite"):GetSprite():SetColorTo(Green)
    Say(self.name .. " clicked")
end

-- The scene: keys move the player and pause the motion.
local SceneClass = {}
SceneClass.__index = SceneClass

function DemoScene()
    return setmetatable({}, SceneClass)
end

local Moves = {
    [KeyCode.Left] = { "Left", -PlayerStep, 0 },
    [KeyCode.Right] = { "Right", PlayerStep, 0 },
    [KeyCode.Up] = { "Up", 0, -PlayerStep },
    [KeyCode.Down] = { "Down", 0, PlayerStep },
}

function SceneClass:Init()
    Say("scene ready")
end

function SceneClass:OnInputEvent(event)
    if event:GetType() ~= InputEventType.KeyDown then
        return false
    end
    local key = event:GetKeyCode()
    local move = Moves[key]
    if move then
        local player = Transform(self.o:GetChild("Player"))
        player:SetPositionBy(Vector(move[2], move[3]))
        local p = player:GetPosition()
        Say("key " .. move[1] .. ", player at " .. Round(p.x) .. " " .. Round(p.y))
        return true
    end
    if key == KeyCode.Space then
        DemoPaused = not DemoPaused
        Say(DemoPaused and "paused" or "running")
        return true
    end
    return false
end
