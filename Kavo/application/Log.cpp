#include "Kavo/application/Log.h"

#include <iostream>

namespace Kavo
{

const char* const Log::ErrorLabel = "\t\t<STRONG><FONT color=\"red\">Error:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::WarningLabel = "\t\t<STRONG><FONT color=\"blue\">Warning:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::InfoLabel = "\t\t<STRONG><FONT color=\"black\">Info:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::DebugLabel = "\t\t<STRONG><FONT color=\"green\">Debug:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::LuaLabel = "\t\t<STRONG><FONT color=\"black\">Lua:</FONT>\n\t\t</STRONG></FONT>";

Log::~Log()
{
    if (file)
        std::fclose(file);
}

Log* Log::CreateInstance()
{
    static Log instance;
    return &instance;
}

Log* GetLog()
{
    static std::once_flag once;
    static Log* instance = nullptr;
    std::call_once(once, [] { instance = Log::CreateInstance(); });
    return instance;
}

void Log::Open(const std::wstring& newPath)
{
    path = newPath;
    Start();
}

void Log::Start()
{
    // The HTML file itself is written by the full log; until then rows are echoed only.
}

void Log::WriteRow(const std::string& label, const std::string& message, bool quiet)
{
    RowObserver current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!quiet)
            std::cout << message << '\n';
        current = observer;
    }
    if (current)
        current(label, message);
}

void Log::WriteError(const std::string& message) { WriteRow(ErrorLabel, message, false); }
void Log::WriteWarning(const std::string& message) { WriteRow(WarningLabel, message, false); }
void Log::WriteInfo(const std::string& message) { WriteRow(InfoLabel, message, false); }
void Log::WriteDebug(const std::string& message) { WriteRow(DebugLabel, message, true); }

void Log::SetRowObserver(RowObserver newObserver)
{
    std::lock_guard<std::mutex> lock(mutex);
    observer = std::move(newObserver);
}

void WriteLuaRow(const std::string& message) { GetLog()->WriteRow(Log::LuaLabel, message, false); }

} // namespace Kavo
