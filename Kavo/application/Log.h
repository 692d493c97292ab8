#pragma once

#include "Kavo/application/LogRepeats.h"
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
// Until Open is first called rows are echoed on standard output and kept (within the run's bounds
// below); the first Open writes them into the file after the run's header.
//
// Whatever content does, the log stays bounded (the echo follows what the file gets):
// - a message longer than MaxMessageBytes is cut to that prefix and marked "... (N bytes)";
// - an engine row repeated within LogRepeats::WindowSeconds is written once, then once more with
//   its count when the window is over or the run ends (LogRepeats.h); rows that scripts write
//   ("Lua:") are never folded, as tools count them;
// - a run writes at most RunByteLimit bytes of rows; then one row says the log stops, later rows
//   are only counted, and the count is written when the run ends (Open again, or the exit);
// - a start reads at most PreviousLogReadLimit bytes from the end of the previous file.
// The row observer and the kept error rows (LogErrorRows.h) still see every row, cut to length.
class Log
{
public:
    static constexpr std::size_t MaxMessageBytes = 2048;
    static constexpr std::size_t RunByteLimit = 2 * 1024 * 1024;
    // Three runs (what a start keeps) fit in it.
    static constexpr std::size_t PreviousLogReadLimit = 8 * 1024 * 1024;

    // Test hook: sees every row (label kind and raw message) after it is written.
    using RowObserver = std::function<void(const std::string& label, const std::string& message)>;
    // The local time of day and date; replaceable so that tests fix the time stamps.
    using Clock = std::function<std::tm()>;
    // The machine facts of the run block; replaceable so that tests fix them.
    using FactsSource = std::function<MachineFacts()>;
    // Seconds of a steady clock, for the windows of repeated rows; replaceable by tests.
    using Timer = std::function<double()>;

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
    void SetTimer(Timer timer);

    static const char* const ErrorLabel;
    static const char* const WarningLabel;
    static const char* const InfoLabel;
    static const char* const DebugLabel;
    static const char* const LuaLabel;

private:
    Log();

    void CloseFile();
    // The end of the previous file; whole tells whether it is the whole file.
    std::string ReadPreviousLog(bool& whole) const;
    void RewriteFile();
    // Writes the counts still open and the number of rows the run left unwritten, and starts the
    // bounds of a new run. Called with the mutex held.
    void FinishRun();
    // A row within the run's bounds. Called with the mutex held.
    void Emit(const std::string& label, const std::string& message, bool quiet);
    // A row to the echo and the file. Called with the mutex held.
    void Put(const std::string& message, const std::string& row, bool quiet);

    std::wstring path;
    std::FILE* file = nullptr;
    std::string header;
    std::string footer;
    std::mutex mutex;
    RowObserver observer;
    Clock clock;
    FactsSource factsSource;
    Timer timer;
    LogRepeats repeats;
    std::size_t runBytes = 0;
    bool stopped = false;
    std::size_t unwrittenRows = 0;
    // Rows written before the first Open (the start-up's, about profiles and options).
    std::string rowsBeforeOpen;
};

Log* GetLog();

// The rows that scripts write ("Lua:" label).
void WriteLuaRow(const std::string& message);

} // namespace Kavo
