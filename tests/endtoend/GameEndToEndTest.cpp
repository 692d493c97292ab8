// The real game, end to end: the executable starts on the demo data on a private Xvfb server and a
// player drives it through xdotool: skips the intro, gives a name, is refused an empty and a taken
// name for a new player, changes options, finds a locked level explained, plays level 1
// by swapping chips found from the board's log rows, closes the result with Escape, closes the
// window, starts again and finds level 2 open and the options (left with Escape) kept. What happened is read back from the game's log and from
// screenshots; each run must end with exit code 0 and no error rows in its log.

#include "tests/support/FakeRestServer.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;
const std::chrono::seconds Deadline(60);
// The window shows the 1600x1200 design screen at half size.
const double WindowScale = 0.5;
const char* const WindowTitle = "Kavo demo";

// Starts a program with the arguments; the child gets SIGTERM when this process dies. The extra
// environment entries ("NAME=value", or "NAME" to remove one) apply to the child only.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& environment, int keepOpen = -1)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    for (const std::string& entry : environment)
    {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepOpen)
            close(fd);
    execv(argv[0], argv.data());
    _exit(127);
}

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The output of a shell command run with DISPLAY set.
std::string RunWithDisplay(const std::string& display, const std::string& command)
{
    std::string output;
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

std::string ReadFile(const fs::path& path)
{
    fs::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xvfb = FindOnPath("Xvfb");
        xdotool = FindOnPath("xdotool");
        ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: tools/install-deps.sh installs it";
        ASSERT_FALSE(xdotool.empty()) << "xdotool is missing: tools/install-deps.sh installs it";
        home = fs::temp_directory_path() / fs::unique_path("kavo-e2e-%%%%-%%%%");
        fs::create_directories(home);
        StartServer();
    }

    void TearDown() override
    {
        if (game > 0)
        {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        if (server > 0)
        {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        boost::system::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // Xvfb writes its display number to the pipe once it accepts connections.
    void StartServer()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24", "-nolisten", "tcp",
                        "-noreset"},
                       {}, fds[1]);
        close(fds[1]);
        std::string number;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (number.empty() || number.back() != '\n')
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd readable = {fds[0], POLLIN, 0};
            char buffer[16];
            if (left <= 0 || poll(&readable, 1, int(left)) <= 0)
                break;
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, std::size_t(got));
        }
        close(fds[0]);
        ASSERT_TRUE(!number.empty() && number.back() == '\n') << "Xvfb reported no display";
        number.pop_back();
        display = ":" + number;
    }

    void StartGame(std::vector<std::string> options = {})
    {
        options.insert(options.begin(), executable.string());
        // The user folders of the run are its own; the shader cache stays the user's (warm).
        game = Spawn(options, {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                              "XDG_DATA_HOME=" + (home / "data").string(),
                                              "XDG_STATE_HOME=" + (home / "state").string(),
                                              "XDG_CONFIG_HOME=" + (home / "config").string()});
        ASSERT_GT(game, 0);
    }

    fs::path UserFolder() const { return home / "data" / "Tolvane" / "Velmora"; }
    std::string Log() const { return ReadFile(UserFolder() / "Log.htm"); }

    // False when the game ended or the deadline passed before the log had the row.
    bool WaitForLogRow(const std::string& row)
    {
        const Clock::time_point deadline = Clock::now() + Deadline;
        while (Clock::now() < deadline)
        {
            if (Log().find(row) != std::string::npos)
                return true;
            if (waitpid(game, &status, WNOHANG) == game)
            {
                game = -1;
                return Log().find(row) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool WaitForExit(std::chrono::seconds limit = Deadline)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
        {
            if (waitpid(game, &status, WNOHANG) == game)
            {
                game = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string FindWindow()
    {
        std::string window = RunWithDisplay(display, xdotool + " search --sync --name '^" + std::string(WindowTitle) + "$'");
        const std::size_t end = window.find('\n');
        return end == std::string::npos ? window : window.substr(0, end);
    }

    void Xdotool(const std::string& arguments) { RunWithDisplay(display, xdotool + " " + arguments); }

    void UseGameWithDemoFile(const std::string& name, const std::string& contents)
    {
        UseGameWithDemoFiles({{name, contents}});
    }

    // The game in a folder of its own with a copy of the demo, in which the files (name, contents)
    // have their contents: the executable (linked where it can be), the framework data and the
    // demo as the build lays them out.
    void UseGameWithDemoFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        const fs::path built = fs::path(KAVO_GAME_EXECUTABLE).parent_path();
        const fs::path folder = home / "bin";
        fs::create_directories(folder);
        executable = folder / "game";
        boost::system::error_code linkError;
        fs::create_hard_link(KAVO_GAME_EXECUTABLE, executable, linkError);
        if (linkError)
            fs::copy_file(KAVO_GAME_EXECUTABLE, executable);
        fs::create_directory_symlink(fs::canonical(built / "Libs"), folder / "Libs");
        const fs::path demo = fs::canonical(built / "demo");
        for (fs::recursive_directory_iterator entry(demo), end; entry != end; ++entry)
        {
            const fs::path copy = folder / "demo" / fs::relative(entry->path(), demo);
            if (fs::is_directory(entry->path()))
                fs::create_directories(copy);
            else
                fs::copy_file(entry->path(), copy);
        }
        for (const auto& file : files)
            fs::ofstream(folder / "demo" / file.first, std::ios::binary | std::ios::trunc) << file.second;
    }

    // The mean brightness (0..255) of the window's top quarter, where the console opens.
    double TopBandBrightness()
    {
        const fs::path scriptFile = home / "brightness.py";
        fs::ofstream(scriptFile) << "import sys\n"
                                    "from PIL import ImageGrab, ImageStat\n"
                                    "band = ImageGrab.grab(xdisplay=sys.argv[1]).crop((0, 0, 800, 150)).convert('L')\n"
                                    "print(ImageStat.Stat(band).mean[0])\n";
        const std::string output = RunWithDisplay(display, "/usr/bin/python3 " + scriptFile.string() + " " + display);
        return output.empty() ? -1.0 : std::stod(output);
    }

    // The player closes the window: the game ends at once with exit code 0. A key sent while the
    // window is busy changing screens can be lost; a player presses again.
    void ExpectClosable()
    {
        bool exited = false;
        for (int attempt = 0; attempt < 3 && !exited; ++attempt)
        {
            Xdotool("key --window " + FindWindow() + " alt+F4");
            exited = WaitForExit(std::chrono::seconds(20));
        }
        ASSERT_TRUE(exited) << "the game is still running after Alt+F4\n" << Log();
        ASSERT_TRUE(WIFEXITED(status)) << "the game ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(Log().find("Application destroyed"), std::string::npos);
    }

    // The game to start: the build's, or a copy in a folder of its own.
    fs::path executable = KAVO_GAME_EXECUTABLE;
    // The virtual screen's size, "WIDTHxHEIGHT".
    std::string screen = "1024x768";
    std::string xvfb;
    std::string xdotool;
    std::string display;
    fs::path home;
    pid_t server = -1;
    pid_t game = -1;
    int status = 0;
};

// The board as the level logs it: one letter per cell, chips by colour (lower case for a bonus
// chip), "." for no chip, "#" a stone, "@" a chained chip.
struct Board
{
    std::vector<std::string> rows;

    char At(int column, int row) const { return rows[std::size_t(row)][std::size_t(column)]; }
    int Columns() const { return rows.empty() ? 0 : int(rows[0].size()); }
    int Rows() const { return int(rows.size()); }
};

struct Swap
{
    int column1, row1, column2, row2;
};

bool IsMovable(char cell)
{
    return std::isalpha(static_cast<unsigned char>(cell)) != 0;
}

char Colour(char cell)
{
    return char(std::toupper(static_cast<unsigned char>(cell)));
}

// Whether the chip at (column, row) stands in a line of three or more of its colour.
bool InLine(const Board& board, int column, int row)
{
    const char colour = Colour(board.At(column, row));
    const int steps[2][2] = {{1, 0}, {0, 1}};
    for (const auto& step : steps)
    {
        int length = 1;
        for (int direction : {-1, 1})
        {
            int c = column + direction * step[0], r = row + direction * step[1];
            while (c >= 0 && r >= 0 && c < board.Columns() && r < board.Rows() && IsMovable(board.At(c, r))
                   && Colour(board.At(c, r)) == colour)
            {
                ++length;
                c += direction * step[0];
                r += direction * step[1];
            }
        }
        if (length >= 3)
            return true;
    }
    return false;
}

// The first swap of two neighbouring chips, from the bottom row up, that makes a line.
std::optional<Swap> FindSwap(const Board& board)
{
    for (int row = board.Rows() - 1; row >= 0; --row)
        for (int column = 0; column < board.Columns(); ++column)
            for (const Swap swap : {Swap{column, row, column + 1, row}, Swap{column, row, column, row - 1}})
            {
                if (swap.column2 >= board.Columns() || swap.row2 < 0)
                    continue;
                if (!IsMovable(board.At(swap.column1, swap.row1)) || !IsMovable(board.At(swap.column2, swap.row2)))
                    continue;
                Board swapped = board;
                std::swap(swapped.rows[std::size_t(swap.row1)][std::size_t(swap.column1)],
                          swapped.rows[std::size_t(swap.row2)][std::size_t(swap.column2)]);
                if (InLine(swapped, swap.column1, swap.row1) || InLine(swapped, swap.column2, swap.row2))
                    return swap;
            }
    return std::nullopt;
}

// Where the level says its cells are: the centre of cell (0, 0) and the step to the next one.
struct CellPlaces
{
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
};

// The menu's buttons and the map's first marker, in design units.
const double MenuX = 800, PlayY = 560, ProfilesY = 690, OptionsY = 820, BackY = 1040;
const double FirstMarkerX = 450, SecondMarkerX = 800, FirstMarkerY = 380;
const double NewPlayerX = 400, PlayersBackX = 196, PlayersBackY = 196;
const double MusicDownX = 680, MusicY = 620;
const double LayoutFillX = 970, LayoutY = 500;

class DemoGameEndToEndTest : public GameEndToEndTest
{
protected:
    void StartRun(std::vector<std::string> options = {})
    {
        ++run;
        StartGame(std::move(options));
        ASSERT_TRUE(WaitForRunRow("Shell: ready")) << Log();
        window = FindWindow();
        ASSERT_FALSE(window.empty());
    }

    // A first start: the intro is skipped and the player gives the name Ada; the menu shows.
    void StartAsANewPlayer(std::vector<std::string> options)
    {
        StartRun(std::move(options));
        ASSERT_TRUE(WaitForRunRow("Shell: screen Intro")) << Log();
        SkipIntroAndGiveName();
    }

    // On the intro of a first start: Escape, the name Ada, and the menu shows.
    void SkipIntroAndGiveName()
    {
        Key("Escape");
        ASSERT_TRUE(WaitForRunRow("Shell: dialog text: What is your name?")) << Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Xdotool("type --window " + window + " Ada");
        Key("Return");
        ASSERT_TRUE(WaitForRunRow("Shell: player Ada")) << Log();
        ASSERT_TRUE(WaitForRunRow("Shell: screen Menu")) << Log();
    }

    // The log rows of the current run: from its shell's first row on.
    std::string RunLog() const
    {
        const std::string log = Log();
        std::size_t at = 0;
        for (int seen = 0; seen < run; ++seen)
        {
            at = log.find("Shell: ready", seen == 0 ? 0 : at + 1);
            if (at == std::string::npos)
                return {};
        }
        return log.substr(at);
    }

    bool WaitForRunRow(const std::string& row, int count = 1)
    {
        const Clock::time_point deadline = Clock::now() + Deadline;
        while (Clock::now() < deadline)
        {
            if (Count(RunLog(), row) >= count)
                return true;
            if (game > 0 && waitpid(game, &status, WNOHANG) == game)
                game = -1;
            if (game < 0)
                return Count(RunLog(), row) >= count;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static int Count(const std::string& text, const std::string& row)
    {
        int count = 0;
        for (std::size_t at = text.find(row); at != std::string::npos; at = text.find(row, at + 1))
            ++count;
        return count;
    }

    // The rest of the last row that starts with the prefix ("" when there is none).
    std::string LastRow(const std::string& prefix) const
    {
        const std::string log = RunLog();
        const std::size_t at = log.rfind(prefix);
        if (at == std::string::npos)
            return {};
        const std::size_t end = log.find_first_of("<\n", at);
        return log.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
    }

    // Design coordinates (the 1600x1200 screen) to the window's pixels: in a window at its fixed
    // scale, in full screen as the Fit layout places the design on the screen.
    void ClickAt(double x, double y, bool fullScreen = false)
    {
        double scale = WindowScale, left = 0, top = 0;
        if (fullScreen)
        {
            int width = 0, height = 0;
            std::sscanf(screen.c_str(), "%dx%d", &width, &height);
            scale = std::min(width / 1600.0, height / 1200.0);
            left = (width - 1600 * scale) / 2;
            top = (height - 1200 * scale) / 2;
        }
        Xdotool("mousemove --window " + window + " " + std::to_string(int(left + x * scale)) + " "
                + std::to_string(int(top + y * scale)));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Xdotool("click 1");
    }

    void Key(const std::string& key) { Xdotool("key --window " + window + " " + key); }

    // Where the game said it put the control ("Shell: control <name> at <x> <y>").
    void ClickControl(const std::string& name, bool fullScreen = false)
    {
        ASSERT_TRUE(WaitForRunRow("Shell: control " + name + " at ")) << RunLog();
        double x = 0, y = 0;
        std::istringstream(LastRow("Shell: control " + name + " at ")) >> x >> y;
        ClickAt(x, y, fullScreen);
    }

    // Runs the Python script, saved in the home folder under the name, with the display and the
    // arguments after it; what it printed.
    std::string RunPython(const std::string& name, const std::string& script, const std::string& arguments)
    {
        const fs::path scriptFile = home / (name + ".py");
        fs::ofstream(scriptFile) << script;
        return RunWithDisplay(display, "/usr/bin/python3 " + scriptFile.string() + " " + display + " " + arguments);
    }

    // Key events sent straight to the window (XSendEvent, as a driver does when the window does not
    // hold the server's focus), each "+Name" or "-Name" with ":state" for the modifier mask.
    void SendKeyEvents(const std::string& events)
    {
        const std::string script =
            "import ctypes, ctypes.util, sys, time\n"
            "x = ctypes.CDLL(ctypes.util.find_library('X11'))\n"
            "x.XOpenDisplay.restype = ctypes.c_void_p\n"
            "x.XDefaultRootWindow.restype = ctypes.c_ulong\n"
            "x.XStringToKeysym.restype = ctypes.c_ulong\n"
            "x.XKeysymToKeycode.restype = ctypes.c_ubyte\n"
            "class Key(ctypes.Structure):\n"
            "    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),\n"
            "                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('root', ctypes.c_ulong),\n"
            "                ('subwindow', ctypes.c_ulong), ('time', ctypes.c_ulong), ('x', ctypes.c_int),\n"
            "                ('y', ctypes.c_int), ('x_root', ctypes.c_int), ('y_root', ctypes.c_int),\n"
            "                ('state', ctypes.c_uint), ('keycode', ctypes.c_uint), ('same_screen', ctypes.c_int),\n"
            "                ('pad', ctypes.c_long * 16)]\n"
            "display = ctypes.c_void_p(x.XOpenDisplay(sys.argv[1].encode()))\n"
            "window = int(sys.argv[2])\n"
            "for item in sys.argv[3:]:\n"
            "    name, _, state = item[1:].partition(':')\n"
            "    press = item[0] == '+'\n"
            "    key = Key(type=2 if press else 3, display=display.value, window=window, same_screen=1,\n"
            "              root=x.XDefaultRootWindow(display), state=int(state or 0))\n"
            "    key.keycode = x.XKeysymToKeycode(display, x.XStringToKeysym(name.encode()))\n"
            "    x.XSendEvent(display, ctypes.c_ulong(window), 1, 1 if press else 2, ctypes.byref(key))\n"
            "    x.XSync(display, 0)\n"
            "    time.sleep(0.02)\n";
        RunPython("send", script, window + " " + events);
    }

    // Alt+F4 sent to the window, with the pointer entering the window between Alt and F4: SDL then
    // re-reads its key state from the server, which never saw the sent Alt.
    void SendAltF4WithThePointerEnteringBetween()
    {
        Xdotool("mousemove 1020 760");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SendKeyEvents("+Alt_L");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Xdotool("mousemove --window " + window + " 300 300");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SendKeyEvents("+F4:8 -F4:8 -Alt_L:8");
    }

    // The mean brightness (0..255) of the window's top rows, found where the window is on the screen.
    double WindowTopBrightness(int rows)
    {
        int x = 0, y = 0;
        std::istringstream geometry(RunWithDisplay(display, xdotool + " getwindowgeometry --shell " + window));
        for (std::string line; std::getline(geometry, line);)
        {
            if (line.rfind("X=", 0) == 0)
                x = std::atoi(line.c_str() + 2);
            else if (line.rfind("Y=", 0) == 0)
                y = std::atoi(line.c_str() + 2);
        }
        const std::string script =
            "import sys\n"
            "from PIL import ImageGrab, ImageStat\n"
            "x, y, rows = (int(value) for value in sys.argv[2:5])\n"
            "band = ImageGrab.grab(xdisplay=sys.argv[1]).crop((x, y, x + 800, y + rows)).convert('L')\n"
            "print(ImageStat.Stat(band).mean[0])\n";
        const std::string output =
            RunPython("top", script, std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(rows));
        return output.empty() ? -1.0 : std::stod(output);
    }

    // The edges of the whole screen (a band two pixels wide along each side) that are black: "top",
    // "bottom", "left", "right", separated by spaces.
    std::string BlackScreenEdges()
    {
        const std::string script =
            "import sys\n"
            "from PIL import ImageGrab, ImageStat\n"
            "now = ImageGrab.grab(xdisplay=sys.argv[1]).convert('L')\n"
            "w, h = now.size\n"
            "bands = {'top': (0, 0, w, 2), 'bottom': (0, h - 2, w, h), 'left': (0, 0, 2, h), 'right': (w - 2, 0, w, h)}\n"
            "print(' '.join(name for name, box in bands.items() if ImageStat.Stat(now.crop(box)).mean[0] < 4))\n";
        std::string output = RunPython("edges", script, "");
        while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
            output.pop_back();
        return output;
    }

    // The mean difference of the window's pixels from the picture saved under the name, in 0..255;
    // the window is saved under the name afterwards. Negative when there was nothing to compare.
    double ScreenChange(const std::string& name)
    {
        const fs::path picture = home / (name + ".png");
        const std::string script =
            "import sys, os\n"
            "from PIL import ImageGrab, ImageChops, ImageStat\n"
            "now = ImageGrab.grab(xdisplay=sys.argv[1]).crop((0, 0, 800, 600)).convert('RGB')\n"
            "path = sys.argv[2]\n"
            "change = -1.0\n"
            "if os.path.exists(path):\n"
            "    from PIL import Image\n"
            "    change = sum(ImageStat.Stat(ImageChops.difference(now, Image.open(path).convert('RGB'))).mean) / 3\n"
            "now.save(path)\n"
            "print(change)\n";
        const std::string output = RunPython("grab", script, picture.string());
        return output.empty() ? -2.0 : std::stod(output);
    }

    void CloseWindowAndCheckTheRun()
    {
        ExpectClosable();
        if (HasFatalFailure())
            return;
        const std::string log = Log();
        EXPECT_EQ(Count(RunLog(), "Application destroyed"), 1);
        EXPECT_EQ(log.find(">Error:<"), std::string::npos) << log;
    }

    // As a crash or a kill would end it: nothing runs at exit.
    void KillRun()
    {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
        game = -1;
    }

    Board ReadBoard() const
    {
        Board board;
        std::istringstream rows(LastRow("Level: grid "));
        for (std::string row; std::getline(rows, row, '/');)
            board.rows.push_back(row);
        return board;
    }

    CellPlaces ReadCellPlaces() const
    {
        CellPlaces places;
        std::istringstream(LastRow("Level: cells ")) >> places.x0 >> places.y0 >> places.dx >> places.dy;
        return places;
    }

    int Score() const
    {
        int score = 0;
        std::istringstream(LastRow("Level: score ")) >> score;
        return score;
    }

    // Plays swaps found on the logged board until the level is complete; false when no swap was
    // left or the board stopped answering.
    bool PlayUntilComplete(const CellPlaces& places)
    {
        for (int turn = 0; turn < 40 && Count(RunLog(), "Level: complete 1") == 0; ++turn)
        {
            const int grids = Count(RunLog(), "Level: grid ");
            const std::optional<Swap> swap = FindSwap(ReadBoard());
            if (!swap)
                return false;
            ClickAt(places.x0 + swap->column1 * places.dx, places.y0 + swap->row1 * places.dy);
            ClickAt(places.x0 + swap->column2 * places.dx, places.y0 + swap->row2 * places.dy);
            if (!WaitForRunRow("Level: grid ", grids + 1))
                return false;
        }
        return Count(RunLog(), "Level: complete 1") > 0;
    }

    // From the menu: plays level 1 until it is won, then goes back to the map, which opens level 2.
    void WinLevelOneFromTheMenu()
    {
        ClickAt(MenuX, PlayY);
        ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 1")) << Log();
        ClickAt(FirstMarkerX, FirstMarkerY);
        ASSERT_TRUE(WaitForRunRow("Level: start 1")) << Log();
        ASSERT_TRUE(WaitForRunRow("Level: grid ")) << Log();
        ASSERT_TRUE(PlayUntilComplete(ReadCellPlaces())) << Log();
        ASSERT_TRUE(WaitForRunRow("Shell: progress unlocked 2")) << Log();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Key("Escape");
        ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 2")) << Log();
    }

    int run = 0;
    std::string window;
};

TEST_F(DemoGameEndToEndTest, APlayerNamesThemselvesFinishesLevelOneAndFindsLevelTwoOpenOnTheNextStart)
{
    StartAsANewPlayer({"--seed", "1", "--frame-stats"});
    if (HasFatalFailure())
        return;

    // A new player without a name, or with a name taken, is refused with the reason, and the
    // question comes again; the "<" button leads back to the menu.
    const std::string newPlayer = "Shell: dialog text: Name of the new player:";
    ClickAt(MenuX, ProfilesY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Players")) << Log();
    ClickAt(NewPlayerX, BackY);
    ASSERT_TRUE(WaitForRunRow(newPlayer)) << Log();
    Key("Return");
    EXPECT_TRUE(WaitForRunRow("Shell: dialog info: A player needs a name.")) << Log();
    Key("Return");
    ASSERT_TRUE(WaitForRunRow(newPlayer, 2)) << Log();
    Xdotool("type --window " + window + " Ada");
    Key("Return");
    EXPECT_TRUE(WaitForRunRow("Shell: dialog info: There is already a player called Ada.")) << Log();
    Key("Return");
    ASSERT_TRUE(WaitForRunRow(newPlayer, 3)) << Log();
    Key("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(PlayersBackX, PlayersBackY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 2)) << Log();
    EXPECT_EQ(Count(RunLog(), "Shell: player created"), 0) << RunLog();

    ClickAt(MenuX, OptionsY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Options")) << Log();
    ClickAt(MusicDownX, MusicY);
    EXPECT_TRUE(WaitForRunRow("Shell: volume Music 90")) << Log();
    ClickAt(LayoutFillX, LayoutY);
    EXPECT_TRUE(WaitForRunRow("Shell: layout 1")) << Log();
    // Left with Escape, not Back: the options are kept all the same.
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 3)) << Log();

    ClickAt(MenuX, PlayY);
    ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 1")) << Log();
    ClickAt(SecondMarkerX, FirstMarkerY);
    EXPECT_TRUE(WaitForRunRow("Shell: map locked 2")) << "a locked level says nothing: " << Log();
    ClickAt(FirstMarkerX, FirstMarkerY);
    ASSERT_TRUE(WaitForRunRow("Level: start 1")) << Log();
    ASSERT_TRUE(WaitForRunRow("Level: cells ")) << Log();
    ASSERT_TRUE(WaitForRunRow("Level: grid ")) << Log();
    const CellPlaces places = ReadCellPlaces();
    ASSERT_NE(places.dx, 0.0) << LastRow("Level: cells ");

    // The first swap by hand: chips match, the score rises, the board is drawn anew.
    ScreenChange("before");
    const Board before = ReadBoard();
    const std::optional<Swap> first = FindSwap(before);
    ASSERT_TRUE(first) << "no swap on the board " << LastRow("Level: grid ");
    ClickAt(places.x0 + first->column1 * places.dx, places.y0 + first->row1 * places.dy);
    ClickAt(places.x0 + first->column2 * places.dx, places.y0 + first->row2 * places.dy);
    ASSERT_TRUE(WaitForRunRow("Level: match ")) << Log();
    ASSERT_TRUE(WaitForRunRow("Level: grid ", 2)) << Log();
    EXPECT_GT(Score(), 0);
    EXPECT_NE(ReadBoard().rows, before.rows) << "the chips neither fell nor came in";
    EXPECT_GT(ScreenChange("before"), 1.0) << "the board looks the same after a match";

    ASSERT_TRUE(PlayUntilComplete(places)) << Log();
    // The win is kept as soon as its dialog shows; Escape closes that dialog as its click does.
    ASSERT_TRUE(WaitForRunRow("Shell: progress unlocked 2")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: level 1 won")) << Log();
    EXPECT_EQ(Count(RunLog(), "Shell: dialog yes/no: Leave this level?"), 0) << RunLog();
    ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 2")) << Log();
    // Killed, not closed: the name, the options and the win were shown as kept, so they are on
    // disk already.
    KillRun();

    StartRun({"--frame-stats"});
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu")) << Log();
    EXPECT_EQ(Count(RunLog(), "Shell: dialog text"), 0) << "the player was asked for a name again";
    ClickAt(MenuX, OptionsY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Options")) << Log();
    EXPECT_TRUE(WaitForRunRow("Shell: options layout 1 music 90 sound 100 mode swap")) << Log();
    ClickAt(MenuX, BackY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 2)) << Log();
    ClickAt(MenuX, PlayY);
    EXPECT_TRUE(WaitForRunRow("Shell: map unlocked 2")) << Log();
    CloseWindowAndCheckTheRun();
    std::cout << LastRow("Frame times: ") << std::endl;
}

// Alt+F4 after clicks in a level closes the game at the first press, in every run: the window has
// the keys, and no second press is allowed for. Several runs, since a first press was seen to be
// lost in some runs only: the keys typed, and sent to the window with the pointer entering it
// between Alt and F4 (SDL then drops the sent Alt from its own state).
TEST_F(DemoGameEndToEndTest, AltF4AfterClicksInALevelClosesTheGameAtTheFirstPress)
{
    // Typed (the server sees the keys) and sent to the window, each twice.
    const int runs = 4;
    for (int attempt = 0; attempt < runs; ++attempt)
    {
        const bool typed = attempt % 2 == 0;
        SCOPED_TRACE("run " + std::to_string(attempt + 1) + (typed ? ", typed" : ", sent to the window"));
        if (attempt == 0)
            StartAsANewPlayer({"--seed", "1"});
        else
        {
            StartRun({"--seed", "1"});
            Key("Escape");
            ASSERT_TRUE(WaitForRunRow("Shell: screen Menu")) << Log();
        }
        if (HasFatalFailure())
            return;
        ClickControl("Play");
        // A slower run may have finished level 1 with its tenth click, unlocking level 2.
        ASSERT_TRUE(WaitForRunRow("Shell: map unlocked ")) << Log();
        ClickControl("Level 1");
        ASSERT_TRUE(WaitForRunRow("Level: grid ")) << Log();
        const CellPlaces places = ReadCellPlaces();
        for (int click = 0; click < 10; ++click)
            ClickAt(places.x0 + (click % 6) * places.dx, places.y0 + (click / 6) * places.dy);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (typed)
            Key("alt+F4");
        else
            SendAltF4WithThePointerEnteringBetween();
        const bool exited = WaitForExit(std::chrono::seconds(15));
        ASSERT_TRUE(exited) << "the first Alt+F4 after the clicks left the game running\n" << RunLog();
        ASSERT_TRUE(WIFEXITED(status)) << "the game ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Count(RunLog(), "Application destroyed"), 1);
    }
    EXPECT_EQ(Log().find(">Error:<"), std::string::npos) << Log();
}

// A start-up error at DEBUG_LEVEL 0, the background picture refused: its rows show at the top of
// the window with a line saying how to close them. The player's first click closes them, the
// console key does not bring them back, and the game goes on: the player gives a name and starts
// level 1 from its marker, part of which lay under the rows.
TEST_F(DemoGameEndToEndTest, AStartUpErrorShownAtDebugLevelZeroClosesOnAClickAndLevelOneStarts)
{
    UseGameWithDemoFiles({{"Common/Scripts/Debug.lua", "DEBUG_LEVEL = 0\n"},
                          {"Images/GUI/Background.png", "not a picture"}});
    StartRun({"--seed", "1"});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForRunRow("Shell: screen Intro")) << Log();
    EXPECT_NE(Log().find("Images/GUI/Background"), std::string::npos) << Log();
    // The intro and the welcome screen leave the window's top rows black; the error rows' band is
    // grey with text.
    const int topRows = 50;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double shown = WindowTopBrightness(topRows);
    EXPECT_GT(shown, 1.0) << "the error rows are not on screen";

    ClickAt(FirstMarkerX, FirstMarkerY);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(WindowTopBrightness(topRows), shown / 2) << "the click left the error rows on screen";
    Key("grave");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(WindowTopBrightness(topRows), shown / 2) << "the console key brought the rows back at DEBUG_LEVEL 0";

    SkipIntroAndGiveName();
    if (HasFatalFailure())
        return;
    ClickControl("Play");
    ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 1")) << Log();
    ClickControl("Level 1");
    EXPECT_TRUE(WaitForRunRow("Level: start 1")) << "level 1's marker does not answer\n" << RunLog();
    ExpectClosable();
}

// Damaged start-up content: the reason is on screen (the console opens with it over what the
// game shows) and the player can still close the window. A cut shell model left an all-black
// window; a damaged name dialog left the welcome screen without a question.
TEST_F(GameEndToEndTest, DamagedStartUpContentShowsItsReasonAndTheGameStillCloses)
{
    UseGameWithDemoFile("Scenes/Shell.xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Compo");
    StartGame();
    ASSERT_TRUE(WaitForLogRow("Scenes/Shell.xml")) << Log();
    EXPECT_NE(Log().find("is damaged and was not loaded"), std::string::npos) << Log();
    ASSERT_FALSE(FindWindow().empty());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GT(TopBandBrightness(), 1.0) << "the window is black where the console opens";
    ExpectClosable();
}

TEST_F(GameEndToEndTest, ADamagedNameDialogShowsItsReasonAndTheGameStillCloses)
{
    UseGameWithDemoFile("Dialogs/EnterText.xml", "<Model TYPE=\"Kavo::Object\"><Array NAME=");
    StartGame();
    ASSERT_TRUE(WaitForLogRow("Shell: screen Intro")) << Log();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    Xdotool("key --window " + window + " Escape");
    ASSERT_TRUE(WaitForLogRow("could not be shown")) << Log();
    EXPECT_NE(Log().find("Dialogs/EnterText.xml"), std::string::npos) << Log();
    ExpectClosable();
}
// Rows the start-up writes before the log file opens (a damaged profile list here) are in the log.
TEST_F(GameEndToEndTest, ProfileRowsFromBeforeTheLogOpensAreInTheLog)
{
    fs::create_directories(UserFolder() / "Profiles");
    fs::ofstream(UserFolder() / "Profiles" / "List.xmlm") << "<List";
    StartGame();
    ASSERT_TRUE(WaitForLogRow("Shell: ready")) << Log();
    const std::string log = Log();
    const std::size_t damaged = log.find("The profile list List.xmlm is damaged");
    EXPECT_NE(damaged, std::string::npos) << log;
    EXPECT_LT(damaged, log.find("System was initialized")) << "the row keeps its place in the start-up";
    ExpectClosable();
}

// A web package mounted by the game's Init.lua serves models that name the game's own functions
// (the shell's "Quit", "Progress.Clear") and a trusted script file: each name is one error row and
// nothing runs. The player plays level 1, and the next start finds the progress kept.
TEST_F(DemoGameEndToEndTest, AWebPackagesModelsRunNothingAndTheProgressIsKept)
{
    KavoTest::FakeRestServer web;
    const std::string collection = "/db/web";
    auto script = [](const std::string& attributes) {
        return "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\"><Data NAME=\"Script\" "
               "Type=\"Kavo::Components::Script\" " + attributes + "/></Data></Model>";
    };
    const std::vector<std::pair<std::string, std::string>> models = {
        {"Web/Quit", script("")},
        {"Web/Clear", script("ClassName=\"Progress.Clear\"")},
        {"Web/Rerun", script("Path=\"Common/Scripts/Init.lua\" ClassName=\"Progress.Clear\"")},
        {"Web/List", script("ClassName=\"vector_PObject\"")},
    };
    std::string index = "<List><F>List.xml</F>";
    std::string create;
    for (const auto& model : models)
    {
        web.PutResource(collection + "/" + model.first + ".xml", model.second);
        index += "<F>" + model.first + ".xml</F>";
        create += "Place(GetGame():GetUtilityObjectsRoot(), '" + model.first + "')\n";
    }
    web.PutResource(collection + "/List.xml", index + "</List>");
    const std::string init = ReadFile(fs::path(KAVO_GAME_EXECUTABLE).parent_path() / "demo/Common/Scripts/Init.lua");
    UseGameWithDemoFile("Common/Scripts/Init.lua",
                        init + "\nassert(GetApplication():GetStorage():LoadPackage('" + web.Url(collection) +
                            "', true))\n" + create + "Say('web models placed')\n");
    const int refusedPerRun = 5; // Quit, Progress.Clear twice, the script file, vector_PObject

    StartAsANewPlayer({"--seed", "1"});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForRunRow("Shell: web models placed")) << Log();
    WinLevelOneFromTheMenu();
    if (HasFatalFailure())
        return;
    KillRun();

    StartRun();
    ASSERT_TRUE(WaitForRunRow("Shell: web models placed")) << Log();
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu")) << Log();
    ClickAt(MenuX, PlayY);
    EXPECT_TRUE(WaitForRunRow("Shell: map unlocked 2")) << Log();
    ExpectClosable();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Shell: web models placed"), 2) << "Init.lua ran again";
    EXPECT_EQ(Count(log, "Shell: quit"), 0);
    EXPECT_EQ(Count(log, "is named by a model from a web package"), 2 * refusedPerRun) << log;
    EXPECT_EQ(Count(log, ">Error:<"), 2 * refusedPerRun) << log;
}

// A start-up script that recurses through the engine, each level a detach hook in a coroutine of
// its own that first nests 120 string.gsub calls, once ran the native stack out (SIGSEGV at level
// 8, no row). Now it ends in one report, and the player gives a name and starts level 1.
TEST_F(DemoGameEndToEndTest, ARecursionThroughTheEngineInAStartUpScriptEndsInOneReportAndTheGamePlaysOn)
{
    const std::string init = ReadFile(fs::path(KAVO_GAME_EXECUTABLE).parent_path() / "demo/Common/Scripts/Init.lua");
    const std::string recursion = "local levels = 0\n"
                                  "local function nest(depth, body)\n"
                                  "  if depth == 0 then return body() end\n"
                                  "  string.gsub('a', 'a', function() nest(depth - 1, body) end)\n"
                                  "end\n"
                                  "local function hook()\n"
                                  "  levels = levels + 1\n"
                                  "  coroutine.wrap(function()\n"
                                  "    nest(120, function()\n"
                                  "      local o = CreateObject() o:SetOnDetach(hook) o:AttachTo(CreateObject()) o:Detach()\n"
                                  "    end)\n"
                                  "  end)()\n"
                                  "end\n"
                                  "hook()\n"
                                  "Say('recursion ended after ' .. levels .. ' levels')\n";
    UseGameWithDemoFiles({{"Common/Scripts/Debug.lua", "DEBUG_LEVEL = 0\n"},
                          {"Common/Scripts/Init.lua", init + "\n" + recursion}});
    StartRun({"--seed", "1"});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForRunRow("Shell: recursion ended after ")) << Log();
    ASSERT_TRUE(WaitForRunRow("Shell: screen Intro")) << Log();
    // A click closes the error rows.
    ClickAt(FirstMarkerX, FirstMarkerY);
    SkipIntroAndGiveName();
    if (HasFatalFailure())
        return;
    ClickControl("Play");
    ASSERT_TRUE(WaitForRunRow("Shell: map unlocked 1")) << Log();
    ClickControl("Level 1");
    EXPECT_TRUE(WaitForRunRow("Level: start 1")) << RunLog();
    ExpectClosable();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Lua calls from the engine ran out of stack"), 1) << log;
    EXPECT_EQ(Count(log, "Lua run-time error: "), 1) << log;
}

// A player who changed an option and won level 1 loses the profile list: the next two starts find
// the player again from their file, ask for no name, and show the option and the progress kept.
// The option's change was said saved only once its file was written.
TEST_F(DemoGameEndToEndTest, APlayerOutlivesTheLossOfTheProfileList)
{
    StartAsANewPlayer({"--seed", "1"});
    if (HasFatalFailure())
        return;
    ClickAt(MenuX, OptionsY);
    ASSERT_TRUE(WaitForRunRow("Shell: screen Options")) << Log();
    ClickAt(MusicDownX, MusicY);
    ASSERT_TRUE(WaitForRunRow("Shell: volume Music 90")) << Log();
    EXPECT_TRUE(WaitForRunRow("Shell: options saved")) << Log();
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 2)) << Log();
    WinLevelOneFromTheMenu();
    if (HasFatalFailure())
        return;
    CloseWindowAndCheckTheRun();
    if (HasFatalFailure())
        return;

    const fs::path list = UserFolder() / "Profiles" / "List.xmlm";
    ASSERT_TRUE(fs::exists(list));
    fs::remove(list);
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start + 1) + " after the list was lost");
        StartRun();
        if (HasFatalFailure())
            return;
        Key("Escape");
        ASSERT_TRUE(WaitForRunRow("Shell: screen Menu")) << Log();
        EXPECT_EQ(Count(RunLog(), "Shell: dialog text"), 0) << "the player was asked for a name again";
        ClickAt(MenuX, OptionsY);
        ASSERT_TRUE(WaitForRunRow("Shell: screen Options")) << Log();
        EXPECT_TRUE(WaitForRunRow("Shell: options layout 0 music 90 sound 100 mode swap")) << Log();
        ClickAt(MenuX, BackY);
        ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 2)) << Log();
        ClickAt(MenuX, PlayY);
        EXPECT_TRUE(WaitForRunRow("Shell: map unlocked 2")) << Log();
        CloseWindowAndCheckTheRun();
    }
    EXPECT_EQ(Count(Log(), "The profile list List.xmlm is missing; it is rebuilt from the players' files: Ada (0m)"), 1)
        << Log();
}

// Full screen with Fill on screens of four shapes: the picture reaches every edge of the screen, on
// the screen shown while the layout changes and on one built afterwards.
class FillEndToEndTest : public DemoGameEndToEndTest, public ::testing::WithParamInterface<const char*>
{
protected:
    FillEndToEndTest() { screen = GetParam(); }
};

TEST_P(FillEndToEndTest, FillLeavesNoBlackBandAtAnyEdge)
{
    StartAsANewPlayer({"--seed", "1"});
    if (HasFatalFailure())
        return;
    ClickControl("Options");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Options")) << Log();
    ClickControl("Full screen");
    ASSERT_TRUE(WaitForRunRow("Shell: full screen true")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClickControl("Screen Fill", true);
    ASSERT_TRUE(WaitForRunRow("Shell: layout 1")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ("", BlackScreenEdges()) << "black bands on a " << screen << " screen, the layout changed under the screen";
    // A screen built once the area is widened covers it as well.
    Key("Escape");
    ASSERT_TRUE(WaitForRunRow("Shell: screen Menu", 2)) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ("", BlackScreenEdges()) << "black bands on a " << screen << " screen, the menu built in Fill";
    CloseWindowAndCheckTheRun();
}

INSTANTIATE_TEST_SUITE_P(ScreenShapes, FillEndToEndTest, ::testing::Values("1024x768", "1280x1024", "1280x720", "1280x800"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).replace(4, 1, "_");
                         });

} // namespace
