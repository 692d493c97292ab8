// Real X11 input, end to end: a private Xvfb server, the engine's window on it, and xdotool pressing
// keys and moving and clicking the mouse through the XTEST extension. What the window's message
// translation hands on must be the engine's input events, as a player's keyboard and mouse give them.
//
// SDL must start on the private server: the first test of the process starts it and points DISPLAY
// and SDL_VIDEODRIVER at it before anything initialises SDL; later tests of the same process share it.

#include "Kavo/application/InputEvent.h"
#include "Kavo/application/WindowMessageTarget.h"
#include "Kavo/application/WindowMessageTranslator.h"
#include "Kavo/application/WindowWin.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/resources/Storage.h"

#include "platform/d3d9/D3D9Testing.h"
#include "platform/win32/Windows.h"

#include "tests/support/GraphicsDriverPin.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Kavo;

namespace
{

using Clock = std::chrono::steady_clock;
const std::chrono::seconds Deadline(10);
const char* const WindowTitle = "Kavo real input check";

// The full path of a program found on PATH; empty when there is none.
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
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Waits for a child to end; false when it is still running at the deadline.
bool WaitForExit(pid_t pid, Clock::time_point deadline, int& status, const std::function<void()>& whileWaiting)
{
    while (true)
    {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (whileWaiting)
            whileWaiting();
        SDL_Delay(5);
    }
}

// An Xvfb of this process on a display number the server picks itself, gone when the process ends
// (it gets SIGTERM when its parent dies, so a crashed or timed-out test leaves no server behind).
class XServer
{
public:
    // An empty string on success, otherwise why there is no server.
    std::string Start()
    {
        std::string program = FindOnPath("Xvfb");
        int fds[2];
        if (pipe(fds) != 0)
            return std::string("pipe: ") + std::strerror(errno);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // Everything the child needs is prepared before fork: between fork and exec it only calls
        // async-signal-safe functions.
        std::vector<std::string> args = {program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         "1024x768x24", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            return std::string("fork: ") + std::strerror(errno);
        }

        // Xvfb writes its display number once it accepts connections.
        std::string number;
        Clock::time_point deadline = Clock::now() + Deadline;
        while (number.empty() || number.back() != '\n')
        {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            pollfd readable = {fds[0], POLLIN, 0};
            if (left <= 0 || poll(&readable, 1, left) <= 0)
                break;
            char buffer[16];
            ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(fds[0]);
        if (number.empty() || number.back() != '\n')
        {
            Stop();
            return "Xvfb did not report a display within the deadline";
        }
        number.pop_back();
        display = ":" + number;
        return {};
    }

    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        if (!WaitForExit(pid, Clock::now() + Deadline, status, nullptr))
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    bool IsRunning() const { return pid > 0; }
    const std::string& GetDisplay() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};

XServer& Server()
{
    static XServer server;
    return server;
}

// Closes SDL's connection before the server goes, so nothing talks to a display that is gone.
class ServerShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!Server().IsRunning())
            return;
        SDL_Quit();
        Server().Stop();
    }
};

[[maybe_unused]] ::testing::Environment* const serverShutdown =
    ::testing::AddGlobalTestEnvironment(new ServerShutdown);

class RecordingTarget : public WindowMessageTarget
{
public:
    void QueueInputEvent(const InputEvent& event) override { events.push_back(event); }
    void Close() override {}
    void OnFilesDropped(const std::vector<std::wstring>&) override {}
    void ApplySystemCursor(bool) override {}

    std::vector<InputEvent> events;
};

class RealInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindOnPath("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed";
        xdotool = FindOnPath("xdotool");
        if (xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed";
        if (!Server().IsRunning())
        {
            ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL video started before the X server";
            std::string error = Server().Start();
            ASSERT_EQ(error, "");
            setenv("DISPLAY", Server().GetDisplay().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }

        window = std::make_unique<WindowWin>(IntRect(100, 100, 320, 240), L"Kavo_render_window");
        ASSERT_NE(window->GetHandle(), nullptr) << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        KavoTest::PinLoadedGraphicsDrivers(); // loaded by the GL window; see GraphicsDriverPin.h
        window->SetMessageHandler(&translator);
        window->SetTitle(std::wstring(WindowTitle, WindowTitle + std::strlen(WindowTitle)));
        window->SetVisible(true);

        // The pointer starts outside the window, and the window takes the keyboard focus.
        RunXdotool({"mousemove", "0", "0"});
        RunXdotool({"search", "--sync", "--onlyvisible", "--name", std::string("^") + WindowTitle + "$",
                    "windowfocus", "--sync", "%1"});
        PumpMessages();
        target.events.clear();
    }

    void TearDown() override
    {
        if (window)
            window->SetMessageHandler(nullptr);
        window.reset();
    }

    // As the run loop does: the pumping flag is set only around the pump.
    void PumpMessages()
    {
        translator.SetPumping(true);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        translator.SetPumping(false);
    }

    // Runs xdotool with these arguments (no shell) and waits for it, pumping meanwhile.
    void RunXdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args = {xdotool};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int error = posix_spawn(&pid, xdotool.c_str(), nullptr, nullptr, argv.data(), environ);
        ASSERT_EQ(error, 0) << std::strerror(error);
        int status = 0;
        if (!WaitForExit(pid, Clock::now() + Deadline, status, [this] { PumpMessages(); }))
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "xdotool " << arguments[0] << " did not finish within the deadline";
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << arguments[0] << " failed";
    }

    // Pumps until an event passes the test or the deadline passes; false at the deadline.
    bool PumpUntil(const std::function<bool(const InputEvent&)>& last)
    {
        Clock::time_point deadline = Clock::now() + Deadline;
        while (true)
        {
            PumpMessages();
            for (const InputEvent& event : target.events)
                if (last(event))
                    return true;
            if (Clock::now() >= deadline)
                return false;
            SDL_Delay(5);
        }
    }

    std::vector<InputEvent> EventsOf(std::initializer_list<InputEventType::Type> types) const
    {
        std::vector<InputEvent> kept;
        for (const InputEvent& event : target.events)
            for (InputEventType::Type type : types)
                if (event.type == type)
                    kept.push_back(event);
        return kept;
    }

    std::string xdotool;
    RecordingTarget target;
    WindowMessageTranslator translator{target};
    std::unique_ptr<WindowWin> window;
};

} // namespace

TEST_F(RealInputTest, KeyPressesGiveKeyCodesAndCharacters)
{
    RunXdotool({"key", "a", "Left"});
    ASSERT_TRUE(PumpUntil([](const InputEvent& event) {
        return event.type == InputEventType::KeyUp && event.key == KeyCode::Left;
    })) << "the release of Left never arrived; " << target.events.size() << " events did";

    const std::vector<InputEvent> events =
        EventsOf({InputEventType::KeyDown, InputEventType::KeyUp, InputEventType::Character});
    const struct
    {
        InputEventType::Type type;
        KeyCode::Type key;
        wchar_t character;
    } expected[] = {
        {InputEventType::KeyDown, KeyCode::A, 0},
        {InputEventType::Character, KeyCode::None, L'a'},
        {InputEventType::KeyUp, KeyCode::A, 0},
        {InputEventType::KeyDown, KeyCode::Left, 0},
        {InputEventType::KeyUp, KeyCode::Left, 0},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].type, expected[i].type) << i;
        EXPECT_EQ(events[i].key, expected[i].key) << i;
        EXPECT_EQ(events[i].character, expected[i].character) << i;
    }
}

TEST_F(RealInputTest, MouseMovesAndClicksArriveAtTheClientPosition)
{
    // Relative to the window's own X window, which is the client area.
    RunXdotool({"search", "--onlyvisible", "--name", std::string("^") + WindowTitle + "$", "mousemove", "--window",
                "%1", "40", "50"});
    RunXdotool({"click", "1", "click", "3"});
    ASSERT_TRUE(PumpUntil([](const InputEvent& event) {
        return event.type == InputEventType::MouseUp && event.button == MouseButton::Right;
    })) << "the release of the right button never arrived; " << target.events.size() << " events did";

    const std::vector<InputEvent> moves = EventsOf({InputEventType::MouseMove});
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().position, Vector(40, 50));

    const std::vector<InputEvent> buttons = EventsOf({InputEventType::MouseDown, InputEventType::MouseUp});
    const std::pair<InputEventType::Type, MouseButton::Type> expected[] = {
        {InputEventType::MouseDown, MouseButton::Left},
        {InputEventType::MouseUp, MouseButton::Left},
        {InputEventType::MouseDown, MouseButton::Right},
        {InputEventType::MouseUp, MouseButton::Right},
    };
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ(buttons[i].type, expected[i].first) << i;
        EXPECT_EQ(buttons[i].button, expected[i].second) << i;
        EXPECT_EQ(buttons[i].position, Vector(40, 50)) << i;
    }
}

// The render system's own window through a round trip to full screen and back, as the options
// screen does it: the window, the back buffer and the mouse mapping all come back to 800 x 600.
class ModeChangeTest : public RealInputTest
{
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        storage.Mount(KAVO_FRAMEWORK_DATA, true);
        renderSystem = std::make_unique<RenderSystem>(IntegerVector(800, 600), storage);
        ASSERT_TRUE(renderSystem->Create(VideoMode(800, 600), false, ViewportLayout::Stretch));
        renderWindow = dynamic_cast<WindowWin*>(renderSystem->GetWindow());
        ASSERT_NE(renderWindow, nullptr);
        renderWindow->SetMessageHandler(&translator);
        renderWindow->SetTitle(L"Kavo mode change check");
        window->SetVisible(false);
    }

    void TearDown() override
    {
        if (renderWindow)
            renderWindow->SetMessageHandler(nullptr);
        renderSystem.reset();
        RealInputTest::TearDown();
    }

    // A frame of one colour, as the frame loop draws one, checked in the render target before it is
    // presented; then the window's messages.
    void DrawFrameAndPump(std::uint32_t rgb)
    {
        ASSERT_TRUE(renderSystem->CheckDevice());
        renderSystem->BeginFrame();
        renderSystem->Clear(HardwareColor(0xFF000000u | rgb), 1.0f);
        renderSystem->EndFrame();
        const VideoMode& mode = renderSystem->GetCurrentVideoMode();
        EXPECT_EQ(ReadRenderTargetPixel(mode.width - 1, mode.height - 1), rgb);
        renderSystem->Present();
        for (int i = 0; i < 20; ++i)
        {
            PumpMessages();
            SDL_Delay(5);
        }
    }

    IntegerVector WindowSize() const
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(SdlWindowFromHwnd(renderWindow->GetHandle()), &width, &height);
        return IntegerVector(width, height);
    }

    std::uint32_t ReadRenderTargetPixel(int x, int y) const
    {
        IDirect3DDevice9* device = dynamic_cast<RenderDeviceDX9&>(renderSystem->GetDevice()).GetDirect3DDevice();
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        device->GetRenderTarget(0, &target);
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        std::uint32_t pixel = 0;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, 0)))
        {
            std::memcpy(&pixel, static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            copy->UnlockRect();
        }
        copy->Release();
        target->Release();
        return pixel & 0xFFFFFF;
    }

    bool DrawsIntoWindow() const
    {
        auto& device = dynamic_cast<RenderDeviceDX9&>(renderSystem->GetDevice());
        return KavoD3D9::Testing::DrawsIntoWindow(device.GetDirect3DDevice());
    }

    Storage storage;
    std::unique_ptr<RenderSystem> renderSystem;
    WindowWin* renderWindow = nullptr;
};

TEST_F(ModeChangeTest, AfterFullScreenTheWindowThePictureAndTheMouseAgreeOnTheWindowedMode)
{
    DrawFrameAndPump(0x000080);
    renderSystem->SetVideoMode(VideoMode(800, 600), true, ViewportLayout::Stretch, false);
    DrawFrameAndPump(0x008000);
    EXPECT_EQ(WindowSize(), IntegerVector(1024, 768)) << "full screen on the 1024 x 768 server";
    renderSystem->SetVideoMode(VideoMode(800, 600), false, ViewportLayout::Stretch, false);
    DrawFrameAndPump(0x800000);

    EXPECT_EQ(WindowSize(), IntegerVector(800, 600));
    EXPECT_EQ(renderSystem->GetViewport(), IntRect(0, 0, 800, 600));
    EXPECT_EQ(renderSystem->GetCurrentVideoMode(), VideoMode(800, 600));
    EXPECT_TRUE(DrawsIntoWindow()) << "the back buffer has the window's size: nothing is stretched";

    // The last pixel of the client area, then a point just beyond it, which a window of any other
    // size would also report.
    const std::string window = "Kavo mode change check";
    RunXdotool({"search", "--onlyvisible", "--name", "^" + window + "$", "mousemove", "--window", "%1", "799", "599"});
    RunXdotool({"search", "--onlyvisible", "--name", "^" + window + "$", "mousemove", "--window", "%1", "810",
                "610"});
    RunXdotool({"search", "--onlyvisible", "--name", "^" + window + "$", "mousemove", "--window", "%1", "400",
                "300"});
    ASSERT_TRUE(PumpUntil([](const InputEvent& event) {
        return event.type == InputEventType::MouseMove && event.position == Vector(400, 300);
    })) << target.events.size() << " events arrived";
    std::vector<Vector> designPositions;
    for (const InputEvent& event : EventsOf({InputEventType::MouseMove}))
        designPositions.push_back(renderSystem->WindowToDesignPosition(event.position));
    EXPECT_NE(std::find(designPositions.begin(), designPositions.end(), Vector(799, 599)), designPositions.end());
    for (const Vector& position : designPositions)
        EXPECT_TRUE(position.x < 800 && position.y < 600) << position.x << ", " << position.y;
}
