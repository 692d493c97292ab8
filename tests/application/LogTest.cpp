/*
 * Drives the global log against a temporary file and checks the markup it writes, its echo on
 * standard output and the rows seen by observers. The fixture replaces the clock, the timer and
 * the machine facts, so the output is the same on every machine and time moves only when a test
 * says so. Opening the log ends the current run, writes what is still pending, keeps the tail of
 * earlier runs and starts a new run; many tests therefore reopen the same file and then read it.
 * Further tests cover the bounds on row length, repeated rows, bytes per run and the part of an
 * old file that is read.
 */
#include "Kavo/application/Log.h"
#include "Kavo/application/LogMarkup.h"
#include "Kavo/application/LogRepeats.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

using namespace Kavo;

namespace
{

const std::string footer = LogMarkup::Footer;

// The date is always in March 2016: tm_mon counts from 0 and tm_year from 1900. Day 5 therefore
// shows as 05.03.2016 in the file.
std::tm MakeTime(int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_mday = day;
    time.tm_mon = 2;
    time.tm_year = 2016 - 1900;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

MachineFacts FixedFacts()
{
    MachineFacts facts;
    facts.computerName = "TESTBOX";
    facts.operatingSystem = "Debian GNU/Linux 12 (bookworm)";
    facts.language = "English";
    facts.processor = "GenuineIntel, Intel(R) Core(TM) i5, ~2400 Mhz";
    facts.video = "Unknown";
    facts.memoryStatus = "physical 7936.0 mb (available 4096.5 mb), virtual 2048.0 mb (available 2048.0 mb)";
    return facts;
}

// Binary mode keeps the line ends as they are for the byte comparison. A file that cannot be
// opened gives an empty string, which then fails that comparison.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(KAVO_TEST_DATA) + "/services/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& fragment)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

class LogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sources must be in place before the log is opened, because the header of a run
        // already contains the facts and the date.
        GetLog()->SetFactsSource(FixedFacts);
        SetTime(MakeTime(5, 9, 7, 30));
        // The timer reads the member on each call, so a test lets time pass by adding to seconds.
        GetLog()->SetTimer([this] { return seconds; });
    }
    // The timer holds a pointer to this fixture, and the log outlives it.
    void TearDown() override { GetLog()->SetTimer(nullptr); }

    void SetTime(const std::tm& time)
    {
        // The time is captured by value, since the argument may be gone when the log asks for it.
        GetLog()->SetClock([time] { return time; });
    }

    void OpenLog() { GetLog()->Open(folder.WidePath("Log.htm")); }
    std::string Text() const { return folder.ReadFile("Log.htm"); }

    // How often a message appears as a row of the file.
    std::size_t RowsOf(const std::string& message) const
    {
        // The closing tags right after the message keep a row with a "(repeated ...)" suffix from
        // counting as the plain row. The message is escaped the way the log escapes it, or one
        // with markup characters would never be found.
        return CountOf(Text(), LogMarkup::EscapeMessage(message) + "\t</FONT></TD>");
    }

    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    double seconds = 1000.0;
};

} // namespace

TEST_F(LogFile, FirstRunMatchesGoldenFileAndEchoesAllButDebugRows)
{
    // Starts before the log is opened, so anything echoed while opening would show up in the
    // comparison too.
    testing::internal::CaptureStdout();
    OpenLog();
    GetLog()->WriteInfo("Application started");
    GetLog()->WriteError("two\nwords");
    GetLog()->WriteWarning("Sound Card not detected.");
    GetLog()->WriteDebug("quiet row");
    WriteLuaRow("0.5");
    const std::string echoed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(Text(), ReadFixture("LogFirstRun.htm"));
    // The line break inside the error passes through unchanged, and the debug row is missing here
    // although it was written to the log.
    EXPECT_EQ(echoed, "Application started\ntwo\nwords\nSound Card not detected.\n0.5\n");
}

TEST_F(LogFile, FileIsCompleteAfterEveryRowAndMessagesCannotInjectMarkup)
{
    OpenLog();
    const std::string headerOnly = Text();
    ASSERT_EQ(headerOnly.substr(headerOnly.size() - footer.size()), footer);

    const char* messages[] = {"<script>alert(1)</script>", "a & b > c", "</TBODY></TABLE>"};
    for (const char* message : messages)
    {
        GetLog()->WriteInfo(message);
        const std::string text = Text();
        // Each new row goes in front of the footer, so the file can be read as a whole page at any
        // moment, even if the program dies right after.
        EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
        // The third message is the closing markup itself; unescaped, it would raise the count to
        // 2.
        EXPECT_EQ(CountOf(text, "</TBODY></TABLE>"), 1u) << message;
    }
    EXPECT_NE(Text().find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(Text().find("a &amp; b &gt; c"), std::string::npos);
    EXPECT_EQ(Text().find("<script>"), std::string::npos);
}

TEST_F(LogFile, KeepsTheTailOfTheLastThreeRunsOverFiveRuns)
{
    for (int run = 1; run <= 5; ++run)
    {
        // The run number is also the day, so each run can be recognised by its date.
        SetTime(MakeTime(run, 10, 0, 0));
        OpenLog();
        GetLog()->WriteInfo("row of run " + std::to_string(run));
        // Text that looks like a run's header must not move where the kept tail starts.
        GetLog()->WriteInfo("<FONT color=\"black\" size=\"2\">Computername: spoof");
    }
    const std::string text = Text();

    EXPECT_EQ(text.find(LogMarkup::Opening), 0u);
    EXPECT_EQ(CountOf(text, LogMarkup::Opening), 1u);
    EXPECT_EQ(CountOf(text, footer), 1u);
    // Three kept runs and the current one. The rows that imitate a header name another computer
    // and do not count.
    EXPECT_EQ(CountOf(text, "size=\"2\">Computername: TESTBOX"), 4u);
    EXPECT_EQ(text.find("row of run 1"), std::string::npos);
    for (int run = 2; run <= 5; ++run)
        EXPECT_NE(text.find("row of run " + std::to_string(run)), std::string::npos) << run;
    // The oldest kept run starts at its computer-name row: its date is gone, the later ones stay.
    EXPECT_EQ(text.find("02.03.2016, 10:00"), std::string::npos);
    for (const char* date : {"03.03.2016, 10:00", "04.03.2016, 10:00", "05.03.2016, 10:00"})
        EXPECT_NE(text.find(date), std::string::npos) << date;
    const std::size_t tailStart = std::string(LogMarkup::Opening).size();
    // The kept tail has to begin with a whole table row directly after the opening; 8 is the
    // length of the compared text.
    EXPECT_EQ(text.compare(tailStart, 8, "\t\t\t<TR>\n"), 0);
}

TEST_F(LogFile, ForeignPreviousFileIsDropped)
{
    folder.WriteFile("Log.htm", "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\nkeep?\nline 9\nend");
    OpenLog();
    const std::string text = Text();
    EXPECT_EQ(text.find("keep?"), std::string::npos);
    // Nothing of the old file survives: the result equals that of a first run.
    EXPECT_EQ(text, std::string(LogMarkup::Opening) + LogMarkup::RunBlock("05.03.2016, 09:07", FixedFacts()) + footer);
}

TEST_F(LogFile, RowsFromSeveralThreadsNeverInterleave)
{
    OpenLog();
    // The length of this text tells later where the rows of the threads begin.
    const std::string before = Text();
    const int threadCount = 6;
    const int rowsPerThread = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([t] {
            // Debug rows are not echoed, so the threads do not flood the test output.
            for (int i = 0; i < rowsPerThread; ++i)
                GetLog()->WriteDebug("thread " + std::to_string(t) + " row " + std::to_string(i));
        });
    // All threads must be done before the file is read, or rows could still be missing.
    for (std::thread& thread : threads)
        thread.join();

    // All 6 * 40 = 240 rows are distinct and expected exactly once, in any order.
    std::set<std::string> expected;
    for (int t = 0; t < threadCount; ++t)
        for (int i = 0; i < rowsPerThread; ++i)
            expected.insert(LogMarkup::Row("09:07:30", Log::DebugLabel,
                                           "thread " + std::to_string(t) + " row " + std::to_string(i)));

    const std::string text = Text();
    // The first new row takes the place of the footer, so the rows start at the old size less the
    // footer.
    const std::size_t headerSize = before.size() - footer.size();
    ASSERT_EQ(text.compare(text.size() - footer.size(), footer.size(), footer), 0);
    std::string body = text.substr(headerSize, text.size() - footer.size() - headerSize);
    std::size_t matched = 0;
    while (!body.empty())
    {
        // The 6 covers the searched text itself. If it is missing, npos + 6 wraps around to 5, and
        // the short piece fails the next check instead of looping on.
        const std::size_t end = body.find("</TR>\n") + 6;
        // Erasing gives 1 only the first time, so a doubled row fails just like a mixed one.
        ASSERT_EQ(expected.erase(body.substr(0, end)), 1u) << body.substr(0, end);
        body.erase(0, end);
        ++matched;
    }
    EXPECT_EQ(matched, static_cast<std::size_t>(threadCount * rowsPerThread));
    EXPECT_TRUE(expected.empty());
}

TEST_F(LogFile, UncreatableFileLeavesRowsEchoedOnly)
{
    // The log does not create the missing folder; writing goes on without a file.
    GetLog()->Open(folder.WidePath("missing-folder/Log.htm"));
    testing::internal::CaptureStdout();
    GetLog()->WriteError("still echoed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still echoed\n");
    EXPECT_FALSE(folder.Exists("missing-folder/Log.htm"));
}

TEST(LogLua, ScriptsWriteLuaRowsOfTextAndNumbersAndLogDebugWritesNothing)
{
    KavoTest::LogCapture log;
    KavoTest::LuaErrors errors;
    KavoTest::RunLua("Log('from a script') Log(2) Log(0.5) LogDebug('hidden') GetLog():WriteWarning('careful')");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    const auto rows = log.Rows();
    // Three calls of Log and one warning. The LogDebug row does not even reach the observer.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, Log::LuaLabel);
    EXPECT_EQ(rows[0].message, "from a script");
    EXPECT_EQ(rows[1].message, "2");
    EXPECT_EQ(rows[2].message, "0.5");
    EXPECT_EQ(rows[3].label, Log::WarningLabel);
    EXPECT_EQ(rows[3].message, "careful");
}

TEST_F(LogFile, RowsAreCutToTheirBoundWithTheirLength)
{
    KavoTest::LogCapture rows;
    OpenLog();
    testing::internal::CaptureStdout();
    // 16 * 1024 * 1024 is the 16777216 that the cut row reports as its full length.
    const std::string huge(16 * 1024 * 1024, 'x');
    // Two-byte characters across the cut: the cut never splits one.
    const std::string accented = std::string(Log::MaxMessageBytes - 1, 'a') + "\xC3\xA9\xC3\xA9";
    // Exactly at the bound, so an off-by-one in the comparison would cut it.
    const std::string exact(Log::MaxMessageBytes, 'e');
    const std::size_t before = Text().size();
    GetLog()->WriteError(huge);
    GetLog()->WriteInfo(accented);
    GetLog()->WriteInfo(exact);
    // Each message adds at most the bound; the extra 100 bytes leave room for the length notes and
    // line ends.
    EXPECT_LT(testing::internal::GetCapturedStdout().size(), 3 * Log::MaxMessageBytes + 100);

    const std::string text = Text();
    EXPECT_LT(text.size() - before, 3 * Log::MaxMessageBytes + 3000);
    EXPECT_EQ(RowsOf(std::string(Log::MaxMessageBytes, 'x') + "... (16777216 bytes)"), 1u);
    // The message has MaxMessageBytes - 1 + 4 bytes. Cutting at the bound would fall inside the
    // first two-byte character, so the cut moves back by one byte.
    EXPECT_EQ(RowsOf(std::string(Log::MaxMessageBytes - 1, 'a') + "... (" +
                     std::to_string(Log::MaxMessageBytes + 3) + " bytes)"),
              1u);
    EXPECT_EQ(RowsOf(exact), 1u) << "a message of the bound itself is whole";
    const auto seen = rows.Rows();
    ASSERT_EQ(seen.size(), 3u);
    // Observers get the message already cut, with its length note.
    EXPECT_EQ(seen[0].message.size(), Log::MaxMessageBytes + std::string("... (16777216 bytes)").size());
    EXPECT_EQ(seen[2].message, exact);
}

TEST_F(LogFile, RepeatsWithinTheWindowAreWrittenOnceAndThenCounted)
{
    KavoTest::LogCapture rows;
    OpenLog();
    testing::internal::CaptureStdout();
    // A sound asked for every frame, another row every second frame and one more row once.
    for (int frame = 0; frame < 550; ++frame)
    {
        // 550 frames of 1/60 s take about 9.2 s, so the whole loop stays within the window of 10
        // s.
        seconds += 1.0 / 60;
        GetLog()->WriteError("Sound not found: Sounds/Missing");
        // Even frames give "turn A" 275 times; "turn B" comes only in frame 1.
        if (frame % 2 == 0)
            GetLog()->WriteWarning("turn A");
        else if (frame == 1)
            GetLog()->WriteWarning("turn B");
    }
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(RowsOf("Sound not found: Sounds/Missing"), 1u);
    EXPECT_EQ(RowsOf("turn A"), 1u);
    EXPECT_EQ(CountOf(echoed, "Sound not found: Sounds/Missing\n"), 1u) << "the echo follows the file";
    // 550 + 275 + 1 rows: observers are told before repeats are held back.
    EXPECT_EQ(rows.Rows().size(), 826u) << "the observer sees every row";

    // The window is over: the next row writes the counts first, then itself.
    seconds += LogRepeats::WindowSeconds;
    GetLog()->WriteError("Sound not found: Sounds/Missing");
    // The first of the 550 rows was written itself, which leaves 549 to count; for "turn A" it is
    // 275 - 1 = 274.
    EXPECT_EQ(RowsOf("Sound not found: Sounds/Missing (repeated 549 more times within 10 s)"), 1u);
    EXPECT_EQ(RowsOf("turn A (repeated 274 more times within 10 s)"), 1u);
    EXPECT_EQ(RowsOf("turn B (repeated 274 more times within 10 s)"), 0u) << "turn B came once: nothing to count";
    EXPECT_EQ(RowsOf("Sound not found: Sounds/Missing"), 2u) << "a new window opens with the row";

    // Rows that scripts write are a protocol that tools count: each one is written.
    for (int said = 0; said < 3; ++said)
        WriteLuaRow("Shell: screen Menu");
    EXPECT_EQ(RowsOf("Shell: screen Menu"), 3u);

    // A count still open when the run ends is written then; a row with another label is another row.
    GetLog()->WriteError("Sound not found: Sounds/Missing");
    // This and the row before it fall into the window opened above, so both are only counted.
    GetLog()->WriteError("Sound not found: Sounds/Missing");
    GetLog()->WriteInfo("Sound not found: Sounds/Missing");
    // The two error rows from before and the info row, which has its own label and is not held
    // back.
    EXPECT_EQ(RowsOf("Sound not found: Sounds/Missing"), 3u);
    GetLog()->Open(folder.WidePath("Log.htm"));
    // The ended run is part of the kept tail, so its last count can be read in the file of the new
    // run.
    EXPECT_EQ(RowsOf("Sound not found: Sounds/Missing (repeated 2 more times within 10 s)"), 1u);
}

TEST_F(LogFile, MoreDistinctRowsThanItFollowsLoseNoCount)
{
    OpenLog();
    // Eight more than the log can follow at once, so rows are pushed out while their counts are
    // still open.
    const int distinct = static_cast<int>(LogRepeats::TrackedRows) + 8;
    for (int round = 0; round < 3; ++round)
        for (int row = 0; row < distinct; ++row)
            for (int twice = 0; twice < 2; ++twice)
                GetLog()->WriteError("failing finalizer " + std::to_string(row));
    // Reopening writes the counts that are still pending; without it the sum below would fall
    // short.
    GetLog()->Open(folder.WidePath("Log.htm"));
    // Each row pushed out of the followed ones was written again; the written rows and the counted
    // repeats add up to every row given.
    std::size_t given = 0;
    for (int row = 0; row < distinct; ++row)
    {
        const std::string message = "failing finalizer " + std::to_string(row);
        given += RowsOf(message);
        // Each message was given 3 * 2 = 6 times and written at least once, so a count can be at
        // most 5. Written three times with one repeat each, it adds up to 3 + 3 * 1 = 6.
        for (int repeats = 1; repeats <= 5; ++repeats)
            given += repeats * RowsOf(message + " (repeated " + std::to_string(repeats) + " more time" +
                                      (repeats == 1 ? "" : "s") + " within 10 s)");
    }
    EXPECT_EQ(given, static_cast<std::size_t>(6 * distinct));
}

TEST_F(LogFile, ARunWritesAtMostItsLimitThenOnlyCountsAndSaysHowManyRowsItLeftOut)
{
    OpenLog();
    const std::size_t start = Text().size();
    // The 16 spare bytes hold the number appended below, so no row is cut.
    const std::string filler(Log::MaxMessageBytes - 16, 'f');
    std::size_t given = 0;
    testing::internal::CaptureStdout();
    // The number makes each row distinct, so none is held back as a repeat, and twice the limit is
    // offered to be sure of reaching it.
    while (given * filler.size() < 2 * Log::RunByteLimit)
        GetLog()->WriteError(filler + std::to_string(++given));
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_LE(echoed.size(), Log::RunByteLimit) << "the echo stops with the file";
    const std::string text = Text();
    // The extra 1024 bytes leave room for the row that says the log stops.
    EXPECT_LE(text.size() - start, Log::RunByteLimit + 1024);
    EXPECT_EQ(CountOf(text, "The log stops here"), 1u);
    // The filler occurs once in each written row, so this counts the rows that reached the file.
    const std::size_t written = CountOf(text, filler);
    // A lower bound, so that a log which stops far too early fails as well; 512 bytes per row
    // allow for the markup.
    EXPECT_GT(written, Log::RunByteLimit / (filler.size() + 512));

    // The run ends: the count goes to its file, and the new run has its full bound again.
    GetLog()->Open(folder.WidePath("Log.htm"));
    EXPECT_EQ(RowsOf(std::to_string(given - written) + " more rows of this run were not written: the log had stopped."),
              1u);
    GetLog()->WriteError("a new run writes again");
    EXPECT_EQ(RowsOf("a new run writes again"), 1u);
}

TEST_F(LogFile, AStartReadsOnlyTheEndOfALargePreviousLog)
{
    // Two runs at the start of the file, then more zero bytes than a start reads, then one run.
    for (int run = 1; run <= 2; ++run)
    {
        SetTime(MakeTime(run, 10, 0, 0));
        OpenLog();
        GetLog()->WriteInfo("row of run " + std::to_string(run));
    }
    SetTime(MakeTime(3, 10, 0, 0));
    const std::string early = Text();
    // Built with the same markup functions the log uses, so a start can recognise it as a run.
    const std::string lastRun = LogMarkup::RunBlock("03.03.2016, 10:00", FixedFacts()) +
                                LogMarkup::Row("10:00:00", Log::InfoLabel, "row of run 3");
    const std::string withoutFooter = early.substr(0, early.size() - footer.size());
    {
        // The block closes the stream, so everything is on disk before the log opens the file.
        std::ofstream out(folder.Path().string() + "/Log.htm", std::ios::binary | std::ios::trunc);
        out << withoutFooter << '\n';
        // Sparse: the gap costs no disk.
        out.seekp(static_cast<std::streamoff>(withoutFooter.size() + 1 + Log::PreviousLogReadLimit + 4096));
        // The line break ends the long line of zero bytes, so the run begins on a line of its own.
        // The gap is larger than the read limit, which puts runs 1 and 2 out of reach.
        out << '\n' << lastRun << footer;
    }
    SetTime(MakeTime(4, 10, 0, 0));
    OpenLog();
    const std::string text = Text();
    // The file is written anew with only the kept run, so the gap is gone from it.
    EXPECT_LT(text.size(), 64u * 1024);
    EXPECT_EQ(text.find("row of run 1"), std::string::npos);
    EXPECT_EQ(text.find("row of run 2"), std::string::npos);
    EXPECT_NE(text.find("row of run 3"), std::string::npos);
    // Run 3, which was kept, and the new run 4.
    EXPECT_EQ(CountOf(text, "size=\"2\">Computername: TESTBOX"), 2u);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find(LogMarkup::Opening), 0u);
    EXPECT_EQ(text.substr(text.size() - footer.size()), footer);

    // A large file without a run in its end (one long line) keeps nothing.
    {
        std::ofstream out(folder.Path().string() + "/Log.htm", std::ios::binary | std::ios::trunc);
        out << early;
        // The last PreviousLogReadLimit bytes now hold only zero bytes and the footer, while the
        // real runs lie before them.
        out.seekp(static_cast<std::streamoff>(early.size() + Log::PreviousLogReadLimit));
        out << footer;
    }
    OpenLog();
    // The clock still stands at day 4, and no earlier run is left in front of the new header.
    EXPECT_EQ(Text(), std::string(LogMarkup::Opening) + LogMarkup::RunBlock("04.03.2016, 10:00", FixedFacts()) + footer);
}
