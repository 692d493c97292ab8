/*
 * Provides Win32 calls on top of POSIX and Linux: files, named mutexes, the last error, module
 * path, clocks, stack limits and console colour. A file or mutex handle is the address of a
 * KernelObject that Register puts in a shared set; CloseHandle takes it out and deletes it, and
 * the destructor closes the descriptor together with any flock on it. Flushing, renaming and
 * folder syncing report to an observer, so a durable replace can be followed in order: write,
 * flush, move with write-through. Standard and module handles are addresses of statics outside
 * that set, so CloseHandle refuses them.
 */
#include "platform/win32/Win32Internal.h"
#include "platform/win32/Win32Testing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

thread_local DWORD lastError = 0;

// Kernel objects handed out as HANDLEs.
struct KernelObject
{
    // Being virtual, it lets CloseHandle delete either kind through the base and lets FileOf tell
    // them apart with dynamic_cast.
    virtual ~KernelObject() = default;
};

struct NamedMutex : KernelObject
{
    int lockFile = -1; // holds the flock while this handle lives; -1 when another holder has it
    // ReleaseMutex clears this but leaves the flock, so the name stays taken until the handle is
    // closed.
    bool owned = false;
    ~NamedMutex() override
    {
        if (lockFile >= 0)
            close(lockFile);
    }
};

struct WritableFile : KernelObject
{
    int descriptor = -1;
    std::string path;
    ~WritableFile() override
    {
        if (descriptor >= 0)
            close(descriptor);
    }
};

std::mutex objectsMutex;
std::set<KernelObject*> objects;

HANDLE Register(KernelObject* object)
{
    std::lock_guard<std::mutex> lock(objectsMutex);
    objects.insert(object);
    return object;
}

// The open file behind the handle, or null (ERROR_INVALID_HANDLE) for anything else.
WritableFile* FileOf(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(objectsMutex);
    auto* object = static_cast<KernelObject*>(handle);
    // Membership is tested first, since dynamic_cast reads the object and must not touch a stale
    // or foreign address.
    WritableFile* file = objects.count(object) ? dynamic_cast<WritableFile*>(object) : nullptr;
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

DWORD ErrorOfWrite(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

std::mutex syncObserverMutex;
std::function<void(const std::string&, const std::wstring&)> syncObserver;

void ReportSync(const char* call, const std::string& path)
{
    // The observer runs with the lock held, so it must not flush, move files or call
    // SetDiskSyncObserver from inside the call.
    std::lock_guard<std::mutex> lock(syncObserverMutex);
    if (syncObserver)
        syncObserver(call, Win32::Detail::FromUtf8(path));
}

// A rename is kept through a crash once the folder holding the name is synced. The folder of
// "/a/b" is "/a", of "/b" it is "/", and of a bare "b" it is ".".
bool SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL): the rename is then as durable as they make it.
    const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
    close(descriptor);
    if (synced)
        ReportSync("sync folder", folder);
    return synced;
}

// Mutex names may hold any character; a lock file name keeps letters, digits, '-', '_' and '.' and
// writes every other byte of the UTF-8 name as %XX, so different names never share a file.
std::string LockFileName(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string file = "kavo-mutex-";
    // Bytes are unsigned so that those above 127 index hex correctly: é is C3 A9 and becomes
    // %C3%A9. The percent sign is escaped too, as %25, which keeps an escaped name distinct from a
    // literal one.
    for (unsigned char c : name)
    {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (plain)
            file += static_cast<char>(c);
        else
            file += {'%', hex[c >> 4], hex[c & 15]};
    }
    return file + ".lock";
}

bool IsAbsoluteFolder(const char* path)
{
    struct stat info;
    return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// $XDG_RUNTIME_DIR, else the XDG state folder's "kavo" folder.
std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsAbsoluteFolder(runtime))
        return runtime;
    std::string folder = Win32::Detail::XdgFolder("XDG_STATE_HOME", ".local/state") + "/kavo";
    Win32::Detail::MakeFolders(folder);
    return folder;
}

// "\x1b[<n>m" for the FOREGROUND_* bits; plain grey (7) is the terminal's normal colour.
std::string AnsiColourOf(WORD attributes)
{
    // Background bits are ignored. Bright red is 4 | 8 = 12: colour 4 maps to ansi 1 and the base
    // is 90, giving code 91; without the intensity bit it is 31.
    int colour = attributes & 7;
    if (colour == 7 && !(attributes & FOREGROUND_INTENSITY))
        return "\x1b[0m";
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // Windows BGR bits -> ANSI RGB order
    int base = (attributes & FOREGROUND_INTENSITY) ? 90 : 30;
    return "\x1b[" + std::to_string(base + ansi[colour]) + "m";
}

} // namespace

namespace
{

// Takes over the descriptor, which the destructor will close. Clearing the last error keeps an
// older failure from being read as this call's.
HANDLE RegisterFile(int descriptor, const std::string& path)
{
    auto* file = new WritableFile;
    file->descriptor = descriptor;
    file->path = path;
    SetLastError(ERROR_SUCCESS);
    return Register(file);
}

// An exclusive open is an flock held while the handle lives.
HANDLE OpenLockFile(const std::string& path)
{
    // No O_TRUNC: the lock is not yet held here, so another holder's contents must stay.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        SetLastError(ErrorOfWrite(errno));
        return INVALID_HANDLE_VALUE;
    }
    // LOCK_NB makes a second opener fail at once instead of waiting. An flock belongs to the open
    // file description, so a second open in this same process is refused as well.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        close(descriptor);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterFile(descriptor, path);
}

} // namespace

// Two forms are accepted: read and write with no sharing and OPEN_ALWAYS opens a lock file, and
// GENERIC_WRITE with CREATE_NEW or CREATE_ALWAYS opens a file to write. Other combinations fail
// with ERROR_INVALID_PARAMETER.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    if (name && access == (GENERIC_READ | GENERIC_WRITE) && shareMode == 0 && disposition == OPEN_ALWAYS)
        return OpenLockFile(Win32::Detail::ToUtf8(name));
    if (!name || access != GENERIC_WRITE || (disposition != CREATE_NEW && disposition != CREATE_ALWAYS))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = Win32::Detail::ToUtf8(name);
    const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (disposition == CREATE_NEW ? O_EXCL : O_TRUNC);
    const int descriptor = open(path.c_str(), mode, 0666);
    if (descriptor < 0)
    {
        SetLastError(ErrorOfWrite(errno));
        return INVALID_HANDLE_VALUE;
    }
    return RegisterFile(descriptor, path);
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytes, LPDWORD written, LPVOID)
{
    if (written)
        *written = 0;
    WritableFile* file = FileOf(handle);
    if (!file || (!buffer && bytes != 0))
        return FALSE;
    const auto* next = static_cast<const char*>(buffer);
    DWORD done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done; an interrupted call is
    // repeated. A count of 0 ends the loop as a full disk, since repeating it could go on forever.
    while (done < bytes)
    {
        const ssize_t count = write(file->descriptor, next + done, bytes - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            SetLastError(count < 0 ? ErrorOfWrite(errno) : ERROR_DISK_FULL);
            break;
        }
        done += static_cast<DWORD>(count);
    }
    if (written)
        *written = done;
    return done == bytes ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    WritableFile* file = FileOf(handle);
    if (!file)
        return FALSE;
    if (fsync(file->descriptor) != 0)
    {
        SetLastError(ErrorOfWrite(errno));
        return FALSE;
    }
    ReportSync("sync file", file->path);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (!from || !to)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string source = Win32::Detail::ToUtf8(from), target = Win32::Detail::ToUtf8(to);
    struct stat info;
    // rename replaces an existing target silently, so the check comes first; lstat also counts a
    // dangling link as existing.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(target.c_str(), &info) == 0)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(source.c_str(), target.c_str()) != 0)
    {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ReportSync("rename", target);
    // FALSE here does not mean nothing moved: the rename is done and just its durability is in
    // doubt.
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncFolderOf(target))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

BOOL CloseHandle(HANDLE handle)
{
    auto* object = static_cast<KernelObject*>(handle);
    {
        std::lock_guard<std::mutex> lock(objectsMutex);
        if (!objects.erase(object))
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete object;
    return TRUE;
}

// The caller has to read GetLastError even on success: a name held elsewhere gives a valid handle
// with ERROR_ALREADY_EXISTS, no lock and no ownership. A null or empty name gives a mutex with no
// lock file.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    auto* mutex = new NamedMutex;
    SetLastError(ERROR_SUCCESS);
    if (!name || !*name)
    {
        mutex->owned = initialOwner != FALSE;
        return Register(mutex);
    }
    std::string path = LockFolder() + "/" + LockFileName(Win32::Detail::ToUtf8(name));
    // Close-on-exec: programs started through the shell must not inherit the lock.
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
    {
        delete mutex;
        SetLastError(errno == ENAMETOOLONG ? ERROR_FILENAME_EXCED_RANGE : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        close(file);
        SetLastError(ERROR_ALREADY_EXISTS);
        return Register(mutex);
    }
    mutex->lockFile = file;
    mutex->owned = initialOwner != FALSE;
    return Register(mutex);
}

BOOL ReleaseMutex(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(objectsMutex);
    auto* mutex = dynamic_cast<NamedMutex*>(static_cast<KernelObject*>(handle));
    if (!objects.count(static_cast<KernelObject*>(handle)) || !mutex || !mutex->owned)
    {
        SetLastError(288); // ERROR_NOT_OWNER
        return FALSE;
    }
    mutex->owned = false;
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    static int executable;
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&executable);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR fileName, DWORD capacity)
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0 || !fileName || capacity == 0)
        return 0;
    std::wstring wide = Win32::Detail::FromUtf8(std::string(path, static_cast<std::size_t>(length)));
    if (Win32::Detail::CopyToBuffer(wide, fileName, capacity))
        return static_cast<DWORD>(wide.size());
    // Too long: cut, terminated, and reported as Windows does.
    std::size_t kept = capacity - 1;
    // With capacity 10 and a longer path, 9 characters and the terminator are written and 10 is
    // returned.
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(kept), fileName);
    fileName[kept] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return capacity;
}

std::string CommandLineFromArguments(int argumentCount, char* arguments[])
{
    std::string line;
    // The program name is skipped and no quotes are added: the two arguments "a b" and "c" give "a
    // b c".
    for (int i = 1; i < argumentCount; ++i)
        line += (i > 1 ? " " : "") + std::string(arguments[i] ? arguments[i] : "");
    return line;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    timespec now;
    if (!counter || clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return FALSE;
    // Counts nanoseconds, so the frequency below must stay at 1000000000: 2 s and 5 ns give
    // 2000000005.
    counter->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    timespec wait = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left back into wait, so after a signal the loop sleeps just
    // the remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

DWORD GetTickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast drops the high bits, so the count wraps after 2^32 ms, about 49.7 days; intervals
    // should be taken by unsigned subtraction.
    return static_cast<DWORD>(static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000);
}

// glibc's pthread_getattr_np reads the main thread's bounds from its mapping and RLIMIT_STACK, and
// another thread's from the block it was created on.
void GetCurrentThreadStackLimits(ULONG_PTR* lowLimit, ULONG_PTR* highLimit)
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* bottom = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &bottom, &size) == 0 && bottom)
        {
            // bottom is the lowest address and high is one past the top. Both limits stay 0 when
            // pthread cannot tell.
            low = reinterpret_cast<ULONG_PTR>(bottom);
            high = low + size;
        }
        pthread_attr_destroy(&attributes);
    }
    if (lowLimit)
        *lowLimit = low;
    if (highLimit)
        *highLimit = high;
}

HANDLE GetStdHandle(DWORD which)
{
    static int output, error;
    if (which == STD_OUTPUT_HANDLE)
        return &output;
    return which == STD_ERROR_HANDLE ? &error : nullptr;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes)
{
    std::FILE* stream = console == GetStdHandle(STD_OUTPUT_HANDLE) ? stdout
                        : console == GetStdHandle(STD_ERROR_HANDLE) ? stderr : nullptr;
    if (!stream)
        return FALSE;
    // Redirected output gets no escape codes, and the call still succeeds. The flush applies the
    // colour before anything written past stdio.
    if (isatty(fileno(stream)))
    {
        std::fputs(AnsiColourOf(attributes).c_str(), stream);
        std::fflush(stream);
    }
    return TRUE;
}

namespace Win32Testing
{

void SetDiskSyncObserver(std::function<void(const std::string& step, const std::wstring& path)> observer)
{
    std::lock_guard<std::mutex> lock(syncObserverMutex);
    // An empty function turns the reports off.
    syncObserver = std::move(observer);
}

} // namespace Win32Testing
