#pragma once

#include "Kavo/application/MachineFacts.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace Kavo
{

// The engine's log: one HTML file ("/Log.htm" in the user folder), a process-wide singleton.
// The file is a complete HTML document after every row: each row goes in front of the footer.
// Until Open is called rows are only echoed on standard output.
class Log
{
public:
    // Test hook: sees every row (label kind and raw message) after it is written.
    using RowObserver = std::function<void(const std::string& label, const std::string& message)>;
    // The local time of day and date; replaceable so that tests fix the time stamps.
    using Clock = std::function<std::tm()>;
    // The machine facts of the run block; replaceable so that tests fix them.
    using FactsSource = std::function<MachineFacts()>;

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    ~Log();

    static Log* CreateInstance();

    void Open(const std::wstring& path);
    void Start();

    void WriteRow(const std::string& label, const std::string& message, bool quiet);
    void WriteError(const std::string& message);
    void WriteWarning(const std::string& message);
    void WriteInfo(const std::string& message);
    void WriteDebug(const std::string& message);

    void SetRowObserver(RowObserver observer);
    void SetClock(Clock clock);
    void SetFactsSource(FactsSource source);

    static const char* const ErrorLabel;
    static const char* const WarningLabel;
    static const char* const InfoLabel;
    static const char* const DebugLabel;
    static const char* const LuaLabel;

private:
    Log();

    void CloseFile();
    std::string ReadPreviousLog() const;
    void RewriteFile();
    void AppendRow(const std::string& label, const std::string& message);

    std::wstring path;
    std::FILE* file = nullptr;
    std::string header;
    std::string footer;
    std::mutex mutex;
    RowObserver observer;
    Clock clock;
    FactsSource factsSource;
};

Log* GetLog();

// The rows that scripts write ("Lua:" label).
void WriteLuaRow(const std::string& message);

} // namespace Kavo
