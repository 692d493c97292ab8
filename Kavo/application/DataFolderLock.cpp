/*
 * Claims a data folder by holding a file in it open without sharing; the open handle is the lock,
 * and closing it releases the folder.
 */
#include "Kavo/application/DataFolderLock.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"

#include "platform/win32/Windows.h"

namespace Kavo
{

const char* const DataFolderLock::FileName = "Instance.lock";

DataFolderLock::DataFolderLock(const boost::filesystem::path& folder)
{
    const boost::filesystem::path file = folder / FileName;
    // Share mode 0 makes a second open fail. OPEN_ALWAYS accepts a file left by an earlier run.
    HANDLE opened = CreateFileW(Utf8ToWide(file.string()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE)
    {
        handle = opened;
        return;
    }
    // Other errors, such as denied access, leave the flag false.
    takenByAnother = GetLastError() == ERROR_SHARING_VIOLATION;
    if (!takenByAnother)
        GetLog()->WriteWarning("The lock file \"" + file.string() +
                               "\" cannot be made: another game may use the same data folder");
}

DataFolderLock::~DataFolderLock()
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

} // namespace Kavo
