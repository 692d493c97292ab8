-- Builds values, mounts a folder of its own and reads files through it.
local corner = Vector(1, 2) + Vector(3, 4) * 2
local area = Rect(Vector(0, 0), corner)
local cell = IntRect(IntegerVector(0, 0), IntegerVector(7, 10))

local storage = Kavo.Storage()
local files = storage:LoadPackage(__files_folder, true)
local names = vector_string()
files:GetFilesRecursive('', names)

__demo = {
    corner = area.p2.x + area.p2.y,
    cellRight = cell:GetRightBottom().x,
    type = files:GetType(),
    count = names:size(),
    size = files:GetDirectorySize(''),
    found = storage:GetPackageContainingFile('Deep/b.txt') ~= nil,
    same = storage:LoadPackage(__files_folder, false) ~= nil,
    notAnArchive = storage:LoadPackage(__files_folder .. '/a.txt', true) == nil,
    byPath = storage:GetPackageByPath(files:GetRootPath():string()) ~= nil,
    unloaded = storage:LoadPackage(files),
    afterUnload = storage:GetPackageContainingFile('a.txt') == nil,
}
