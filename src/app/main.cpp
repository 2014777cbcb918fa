#include "core/AsioDispatcher.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::puts("usage: Quillory [--desktop FILE] [isAutoLaunched]");
            return 0;
        }
    }
    quillory::AsioDispatcher dispatcher;
    dispatcher.stopOnSignals();
    dispatcher.mainQueue().run();
    return 0;
}
