#pragma once

// Code that owns the program's state runs on the main thread only. Debug and sanitizer builds check that at the
// entry points that say so, and stop the program at the first call from another thread; release builds drop the
// check.

namespace quillory {

// True on the process's first thread, the one that runs the main loop.
bool isMainThread();

namespace detail {
[[noreturn]] void offMainThread(const char* function);
}

} // namespace quillory

#if !defined(NDEBUG) || defined(QUILLORY_CHECK_MAIN_THREAD)
#define QY_ASSERT_MAIN_THREAD()                                                                                        \
    do {                                                                                                               \
        if (!::quillory::isMainThread()) ::quillory::detail::offMainThread(__func__);                                  \
    } while (false)
#else
#define QY_ASSERT_MAIN_THREAD()                                                                                        \
    do {                                                                                                               \
    } while (false)
#endif
