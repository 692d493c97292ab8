#include "Kavo/application/Log.h"

#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/LogMarkup.h"
#include "Kavo/application/StringHelpers.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace Kavo
{

namespace
{

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string Format(const char* pattern, const std::tm& time)
{
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &time);
    return std::string(text, length);
}

void Write(std::FILE* file, const std::string& text) { std::fwrite(text.data(), 1, text.size(), file); }

} // namespace

const char* const Log::ErrorLabel = "\t\t<STRONG><FONT color=\"red\">Error:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::WarningLabel = "\t\t<STRONG><FONT color=\"blue\">Warning:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::InfoLabel = "\t\t<STRONG><FONT color=\"black\">Info:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::DebugLabel = "\t\t<STRONG><FONT color=\"green\">Debug:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::LuaLabel = "\t\t<STRONG><FONT color=\"black\">Lua:</FONT>\n\t\t</STRONG></FONT>";

Log::Log() : clock(LocalTimeNow), factsSource(MachineFacts::Read) {}

Log::~Log() { CloseFile(); }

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

void Log::CloseFile()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

void Log::Open(const std::wstring& newPath)
{
    CloseFile();
    path = newPath;
    Start();
}

void Log::Start()
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::string date = Format("%d.%m.%Y, %H:%M", clock());
    header = std::string(LogMarkup::Opening) + LogMarkup::KeptPart(ReadPreviousLog()) +
             LogMarkup::RunBlock(date, factsSource());
    footer = LogMarkup::Footer;
    RewriteFile();
}

std::string Log::ReadPreviousLog() const
{
    std::ifstream in(WideToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Log::RewriteFile()
{
    CloseFile();
    if (path.empty())
        return;
    const std::string fileName = WideToUtf8(path);
    std::FILE* created = std::fopen(fileName.c_str(), "w+");
    if (!created)
        return;
    Write(created, header);
    Write(created, footer);
    std::fclose(created);
    file = std::fopen(fileName.c_str(), "r+");
}

void Log::WriteRow(const std::string& label, const std::string& message, bool quiet)
{
    RowObserver current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!quiet)
            std::cout << message << '\n';
        if (file)
            AppendRow(label, message);
        current = observer;
    }
    if (label == ErrorLabel)
        KeepLogErrorRow(message);
    if (current)
        current(label, message);
}

void Log::AppendRow(const std::string& label, const std::string& message)
{
    const std::string row = LogMarkup::Row(Format("%H:%M:%S", clock()), label, message);
    std::fseek(file, -static_cast<long>(footer.size()), SEEK_END);
    Write(file, row);
    Write(file, footer);
    std::fflush(file);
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

void Log::SetClock(Clock newClock)
{
    std::lock_guard<std::mutex> lock(mutex);
    clock = newClock ? std::move(newClock) : Clock(LocalTimeNow);
}

void Log::SetFactsSource(FactsSource source)
{
    std::lock_guard<std::mutex> lock(mutex);
    factsSource = source ? std::move(source) : FactsSource(MachineFacts::Read);
}

void WriteLuaRow(const std::string& message) { GetLog()->WriteRow(Log::LuaLabel, message, false); }

} // namespace Kavo
