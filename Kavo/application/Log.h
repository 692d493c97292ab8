#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace Kavo
{

// The engine's log: one HTML file ("/Log.htm" in the user folder), a process-wide singleton.
// Until Open is called rows are only echoed on standard output.
class Log
{
public:
    // Test hook: sees every row (label kind and raw message) after it is written.
    using RowObserver = std::function<void(const std::string& label, const std::string& message)>;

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

    static const char* const ErrorLabel;
    static const char* const WarningLabel;
    static const char* const InfoLabel;
    static const char* const DebugLabel;
    static const char* const LuaLabel;

private:
    Log() = default;

    std::wstring path;
    std::FILE* file = nullptr;
    std::string header;
    std::string footer;
    std::mutex mutex;
    RowObserver observer;
};

Log* GetLog();

// The rows that scripts write ("Lua:" label).
void WriteLuaRow(const std::string& message);

} // namespace Kavo
