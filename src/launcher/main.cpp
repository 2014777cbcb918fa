#include "launcher/AppDelegate.h"
#include "launcher/GioLauncherSystem.h"

#include <cstdio>

int main() {
    using namespace quillory::launcher;
    auto system = GioLauncherSystem::connectToSessionBus();
    if (!system) {
        // Without the bus neither a running Quillory nor its quit notification can be seen.
        std::fputs("QuilloryAutoLauncher: cannot reach the session bus\n", stderr);
        return 1;
    }
    AppDelegate delegate(*system);
    delegate.applicationDidFinishLaunching();
    system->run();
    delegate.applicationWillTerminate();
    return 0;
}
