-- Records what a start-up script finds of the application.
local application = GetApplication()
startupOrder = startupOrder or {}
table.insert(startupOrder, "script")
startupLanguage = application:GetLocalization():GetCode()
startupTitle = application:GetTitle()
startupHasStorage = application:GetStorage() ~= nil and application:GetRenderSystem() ~= nil
