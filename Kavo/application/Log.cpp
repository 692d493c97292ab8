/*
 * Writes log rows into an HTML file that is kept complete by rewriting its footer after each row.
 * WriteRow cuts the message and lets LogRepeats fold repetitions; Emit applies the byte limit of
 * the run, and Put does the echo and the file access. Open and Start end the current run, read
 * back the previous file and rewrite it with a new run block. The mutex guards the row path and
 * the replaceable clock, timer, facts source and observer, which is itself called after the mutex
 * is released.
 */
#include "Kavo/application/Log.h"

#include "Kavo/application/BoundedText.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/LogMarkup.h"
#include "Kavo/application/StringHelpers.h"

#include <chrono>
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

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The labels are both markup and row kind: WriteRow and FinishRun compare their text to decide on
// folding, keeping and echoing, so no two may be equal.
const char* const Log::ErrorLabel = "\t\t<STRONG><FONT color=\"red\">Error:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::WarningLabel = "\t\t<STRONG><FONT color=\"blue\">Warning:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::InfoLabel = "\t\t<STRONG><FONT color=\"black\">Info:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::DebugLabel = "\t\t<STRONG><FONT color=\"green\">Debug:</FONT>\n\t\t</STRONG></FONT>";
const char* const Log::LuaLabel = "\t\t<STRONG><FONT color=\"black\">Lua:</FONT>\n\t\t</STRONG></FONT>";

Log::Log() : clock(LocalTimeNow), factsSource(MachineFacts::Read), timer(SteadySeconds) {}

Log::~Log()
{
    // The closing rows need the file, so the run is finished before it is closed.
    FinishRun();
    CloseFile();
}

Log* Log::CreateInstance()
{
    // A function-local static is destroyed at normal exit, and its destructor then writes the last
    // counts.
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
    {
        // The lock ends with this block because Start takes the same mutex, which is not
        // recursive. The run is finished here, while the old file is still open, so its counts
        // land there and not in the new one.
        std::lock_guard<std::mutex> lock(mutex);
        FinishRun();
    }
    CloseFile();
    path = newPath;
    Start();
}

void Log::Start()
{
    std::lock_guard<std::mutex> lock(mutex);
    FinishRun();
    const std::string date = Format("%d.%m.%Y, %H:%M", clock());
    bool whole = true;
    // Must come before RewriteFile, which truncates the file being read here.
    const std::string previous = ReadPreviousLog(whole);
    header = std::string(LogMarkup::Opening) + LogMarkup::KeptPart(previous, whole) +
             LogMarkup::RunBlock(date, factsSource());
    footer = LogMarkup::Footer;
    // The rows of the start-up that came before the file had a name join the run they belong to.
    header += rowsBeforeOpen;
    // Emptied so that a second Start does not add the start-up rows again; shrinking asks for
    // their memory back.
    rowsBeforeOpen.clear();
    rowsBeforeOpen.shrink_to_fit();
    RewriteFile();
}

std::string Log::ReadPreviousLog(bool& whole) const
{
    whole = true;
    // Opened at the end, so that tellg gives the size.
    std::ifstream in(WideToUtf8(path), std::ios::binary | std::ios::ate);
    if (!in)
        return std::string();
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return std::string();
    const std::streamoff limit = static_cast<std::streamoff>(PreviousLogReadLimit);
    whole = size <= limit;
    // Only the tail of a large file is read: with the limit of 8 MiB, a 10 MiB file is read from 2
    // MiB on and whole is false.
    const std::streamoff start = whole ? 0 : size - limit;
    std::string text(static_cast<std::size_t>(size - start), '\0');
    in.seekg(start);
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A short read leaves fewer bytes than planned; the unused zeros are cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

void Log::RewriteFile()
{
    CloseFile();
    // With no path the file stays null, and Put goes on collecting rows in memory.
    if (path.empty())
        return;
    const std::string fileName = WideToUtf8(path);
    std::FILE* created = std::fopen(fileName.c_str(), "w+");
    if (!created)
        return;
    Write(created, header);
    Write(created, footer);
    std::fclose(created);
    // Reopened for update rather than append, since append mode would force writes to the end and
    // Put has to overwrite the footer.
    file = std::fopen(fileName.c_str(), "r+");
}

void Log::WriteRow(const std::string& label, const std::string& message, bool quiet)
{
    // Cut first, so that the repeat check, the file, the kept error rows and the observer all work
    // on the same text.
    const std::string bounded = BoundedText(message, MaxMessageBytes);
    RowObserver current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Rows that scripts write are their own protocol (tools count them): never folded.
        const LogRepeats::Decision decision =
            label == LuaLabel ? LogRepeats::Decision() : repeats.Take(label, bounded, timer());
        // Counts of repetitions that have ended are written before the new row, which keeps the
        // file in order of time.
        for (const LogRepeats::Count& count : decision.ended)
            Emit(count.label, LogRepeats::CountMessage(count), count.label == DebugLabel);
        if (decision.writeRow)
            Emit(label, bounded, quiet);
        // Copied under the lock and called after it, so an observer that logs a row itself does
        // not deadlock.
        current = observer;
    }
    if (label == ErrorLabel)
        KeepLogErrorRow(bounded);
    if (current)
        current(label, bounded);
}

void Log::Emit(const std::string& label, const std::string& message, bool quiet)
{
    if (stopped)
    {
        ++unwrittenRows;
        return;
    }
    const std::string row = LogMarkup::Row(Format("%H:%M:%S", clock()), label, message);
    // The size includes the markup, and a row may fill the limit exactly. At 2097100 bytes written
    // a row of 52 still fits, while one of 80 stops the run, even if later rows would be shorter.
    if (runBytes + row.size() <= RunByteLimit)
    {
        runBytes += row.size();
        Put(message, row, quiet);
        return;
    }
    stopped = true;
    ++unwrittenRows;
    const std::string stop = "The log stops here: this run has written its " + std::to_string(RunByteLimit) +
                             " bytes of rows. Later rows are only counted; the count is written when the run ends.";
    // Goes straight to Put, because Emit would now only count it.
    Put(stop, LogMarkup::Row(Format("%H:%M:%S", clock()), WarningLabel, stop), false);
}

void Log::Put(const std::string& message, const std::string& row, bool quiet)
{
    if (!quiet)
        std::cout << message << '\n';
    // Rows are kept only while no path is set. If a path is set but its file could not be opened,
    // they reach just the echo.
    if (!file && path.empty())
        rowsBeforeOpen += row;
    if (!file)
        return;
    // Relies on the footer being the last thing in the file: the row overwrites it and the footer
    // is written again behind it. The flush then hands the complete document to the system.
    std::fseek(file, -static_cast<long>(footer.size()), SEEK_END);
    Write(file, row);
    Write(file, footer);
    std::fflush(file);
}

void Log::FinishRun()
{
    // Comes before the unwritten rows are reported, as these counts pass through Emit and may
    // themselves go unwritten and raise that number.
    for (const LogRepeats::Count& count : repeats.Finish())
        Emit(count.label, LogRepeats::CountMessage(count), count.label == DebugLabel);
    if (unwrittenRows > 0)
    {
        const std::string unwritten = std::to_string(unwrittenRows) + " more row" + (unwrittenRows == 1 ? "" : "s") +
                                      " of this run were not written: the log had stopped.";
        // Bypasses Emit, which refuses rows once the run has stopped.
        Put(unwritten, LogMarkup::Row(Format("%H:%M:%S", clock()), WarningLabel, unwritten), false);
    }
    runBytes = 0;
    stopped = false;
    unwrittenRows = 0;
}

void Log::WriteError(const std::string& message) { WriteRow(ErrorLabel, message, false); }
void Log::WriteWarning(const std::string& message) { WriteRow(WarningLabel, message, false); }
void Log::WriteInfo(const std::string& message) { WriteRow(InfoLabel, message, false); }
// Quiet: debug rows go to the file but not to standard output.
void Log::WriteDebug(const std::string& message) { WriteRow(DebugLabel, message, true); }

void Log::SetRowObserver(RowObserver newObserver)
{
    std::lock_guard<std::mutex> lock(mutex);
    observer = std::move(newObserver);
}

void Log::SetClock(Clock newClock)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An empty function restores the default, so the clock can be called without a check; the two
    // setters below do the same.
    clock = newClock ? std::move(newClock) : Clock(LocalTimeNow);
}

void Log::SetFactsSource(FactsSource source)
{
    std::lock_guard<std::mutex> lock(mutex);
    factsSource = source ? std::move(source) : FactsSource(MachineFacts::Read);
}

void Log::SetTimer(Timer newTimer)
{
    std::lock_guard<std::mutex> lock(mutex);
    timer = newTimer ? std::move(newTimer) : Timer(SteadySeconds);
}

void WriteLuaRow(const std::string& message) { GetLog()->WriteRow(Log::LuaLabel, message, false); }

} // namespace Kavo
