#include "core/MainThread.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace quillory {

bool isMainThread() {
    // The first thread's id is the process id; a thread's answer never changes, so it is asked once.
    static thread_local const bool onMain = ::gettid() == ::getpid();
    return onMain;
}

void detail::offMainThread(const char* function) {
    std::fprintf(stderr, "%s: called off the main thread\n", function);
    std::abort();
}

} // namespace quillory
