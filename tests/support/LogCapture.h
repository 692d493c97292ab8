/*
 * Collects log rows through the observer hook of Kavo's log, from construction to destruction, and
 * answers queries on them. The queries go through Rows, which copies under the mutex, so their
 * loops run without holding it.
 */
#pragma once

#include "Kavo/application/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace KavoTest
{

// Records the log rows written while it lives.
class LogCapture
{
public:
    struct Row
    {
        std::string label;
        std::string message;
    };

    LogCapture()
    {
        // The observer refers to this object, so the destructor has to remove it. That sets no
        // observer at all, not an earlier one, so captures do not nest.
        Kavo::GetLog()->SetRowObserver([this](const std::string& label, const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex);
            rows.push_back({label, message});
        });
    }
    ~LogCapture() { Kavo::GetLog()->SetRowObserver(nullptr); }

    std::vector<Row> Rows() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rows;
    }

    std::size_t ErrorCount() const { return Count(Kavo::Log::ErrorLabel); }
    std::size_t WarningCount() const { return Count(Kavo::Log::WarningLabel); }

    bool Contains(const std::string& fragment) const
    {
        for (const Row& row : Rows())
            if (row.message.find(fragment) != std::string::npos)
                return true;
        return false;
    }

private:
    std::size_t Count(const char* label) const
    {
        std::size_t count = 0;
        // Compares the label's text, not its pointer.
        for (const Row& row : Rows())
            count += row.label == label;
        return count;
    }

    mutable std::mutex mutex;
    std::vector<Row> rows;
};

} // namespace KavoTest
