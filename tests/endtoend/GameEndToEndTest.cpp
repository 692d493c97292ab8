// The real game, end to end: the executable starts on the demo data on a private Xvfb server, a
// player clicks a sprite and presses keys through xdotool, the scene's reactions are read back
// from the game's log, and the window is closed as a player closes it. The game must leave with
// exit code 0, no error rows in its log and its profile saved.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;
const std::chrono::seconds Deadline(60);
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
        server = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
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

    void StartGame()
    {
        // The user folders of the run are its own; the shader cache stays the user's (warm).
        game = Spawn({KAVO_GAME_EXECUTABLE}, {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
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

    bool WaitForExit()
    {
        const Clock::time_point deadline = Clock::now() + Deadline;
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

    std::string xvfb;
    std::string xdotool;
    std::string display;
    fs::path home;
    pid_t server = -1;
    pid_t game = -1;
    int status = 0;
};

TEST_F(GameEndToEndTest, APlayerClicksASpritePressesKeysAndClosesTheWindow)
{
    StartGame();
    ASSERT_TRUE(WaitForLogRow("Demo: scene ready")) << Log();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());

    // The player sprite sits in the middle of the 800x600 window.
    Xdotool("mousemove --window " + window + " 400 300");
    Xdotool("click 1");
    EXPECT_TRUE(WaitForLogRow("Demo: Player clicked")) << Log();
    Xdotool("key --window " + window + " Right");
    EXPECT_TRUE(WaitForLogRow("Demo: key Right, player at 840 600")) << Log();
    Xdotool("key --window " + window + " space");
    EXPECT_TRUE(WaitForLogRow("Demo: paused")) << Log();

    Xdotool("key --window " + window + " alt+F4");
    ASSERT_TRUE(WaitForExit()) << "the game is still running after Alt+F4";
    ASSERT_TRUE(WIFEXITED(status)) << "the game ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = Log();
    EXPECT_NE(log.find("Application destroyed"), std::string::npos);
    EXPECT_EQ(log.find(">Error:<"), std::string::npos) << log;
    bool profileSaved = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(UserFolder() / "Profiles"))
        profileSaved = profileSaved || ReadFile(entry.path()).find("ResourceFolderPath=\"demo\"") != std::string::npos;
    EXPECT_TRUE(profileSaved) << "no saved profile under " << (UserFolder() / "Profiles").string();
}

} // namespace
