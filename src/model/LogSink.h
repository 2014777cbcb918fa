#pragma once

#include <string_view>

namespace quillory {

// The program's log as the model sees it; the store's logger implements it.
class LogSink {
public:
    virtual ~LogSink() = default;
    // Never fails towards the caller. With `echo` the message also goes to standard output.
    virtual void log(std::string_view message, bool echo) = 0;
};

} // namespace quillory
