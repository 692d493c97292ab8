GetScriptManager():IncludeFile('Common/Scripts/InnerFailure.lua')
__outer_went_on = true
error('outer failure')
