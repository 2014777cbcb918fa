// Quillory's own windows timed as a person meets them, on a private display (run it through
// tests/desktop/run-in-desktop): cold starts beside a minimal GTK + WebKitGTK program started the same way,
// selecting a long macro, the quick launcher's hotkey, Run to the first posted event, and the program idle.
// Input goes in through XTest; a change is seen on the screen (damage to the root window, a window mapped,
// the active window) or on the input devices (a raw key event).
//   quillory_windows_bench [--starts N] [--repeats N] [--idle SECONDS]

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixUserDefaults.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quillory;

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string join(const std::vector<double>& values) {
    std::string text;
    char cell[32];
    for (double v : values) {
        std::snprintf(cell, sizeof cell, "%s%.0f", text.empty() ? "" : " ", v);
        text += cell;
    }
    return text;
}

// What the screen and the input devices did, each with the time this program heard of it.
class ScreenWatch {
public:
    ScreenWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        root_ = DefaultRootWindow(display_);
        int error = 0, request = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error)) return;
        damage_ = XDamageCreate(display_, root_, XDamageReportBoundingBox);
        XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
        int event = 0;
        if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error)) return;
        int major = 2, minor = 0;
        if (XIQueryVersion(display_, &major, &minor) != Success) return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(display_, root_, &mask, 1);
        (void)request;
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        activeAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        clientsAtom_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        XSync(display_, False);
        ready_ = true;
    }
    ~ScreenWatch() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return ready_; }
    Display* display() const { return display_; }

    double lastDamage = 0;
    int damages = 0;
    struct Mapped {
        double at;
        pid_t pid;
    };
    std::vector<Mapped> maps;
    struct Active {
        double at;
        pid_t pid;
    };
    std::vector<Active> actives;
    std::vector<double> rawKeys;
    // Every change heard is printed, with its time from `traceFrom`, while `trace` is set.
    bool trace = false;
    double traceFrom = 0;

    // Hears what happened until `done` holds or `untilMs` passes; whether `done` held.
    bool pump(double untilMs, const std::function<bool()>& done = [] { return false; }) {
        for (;;) {
            while (XPending(display_)) handle();
            if (done()) return true;
            const double left = untilMs - nowMs();
            if (left <= 0) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, std::max(1, int(std::min(left, 20.0))));
        }
    }
    // Hears events until the screen has not changed for `quietMs`; the time of its last change.
    double settle(double quietMs, double capMs = 30000) {
        const double cap = nowMs() + capMs;
        for (;;) {
            const double since = std::max(lastDamage, 0.0);
            pump(std::min(cap, std::max(since, nowMs()) + quietMs), [&] { return lastDamage != since; });
            if (lastDamage == since && nowMs() - std::max(since, 0.0) >= quietMs) return lastDamage;
            if (nowMs() >= cap) return lastDamage;
        }
    }

    // A 32-bit list property of the window (Xlib hands each item over as a long).
    std::vector<unsigned long> property(Window window, Atom name, Atom type, long length) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(display_, window, name, 0, length, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data && format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            items.assign(values, values + count);
        }
        if (data) XFree(data);
        return items;
    }
    std::optional<pid_t> pidOf(Window window) {
        const auto pid = property(window, pidAtom_, XA_CARDINAL, 1);
        if (pid.size() != 1) return std::nullopt;
        return pid_t(pid[0]);
    }
    // The managed client windows of `pid`.
    std::vector<Window> clientsOf(pid_t pid) {
        std::vector<Window> found;
        for (Window w : property(root_, clientsAtom_, XA_WINDOW, 4096))
            if (pidOf(w) == pid) found.push_back(w);
        return found;
    }
    // The window manager asked to close the window, as its close button does.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display_, False);
    }

private:
    // A frame or a client window mapped on the root window: whose it is, from it or its children.
    std::optional<pid_t> ownerOf(Window window, int depth = 0) {
        if (auto pid = pidOf(window)) return pid;
        if (depth == 2) return std::nullopt;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<pid_t> pid;
        if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count))
            for (unsigned int i = 0; i < count && !pid; ++i) pid = ownerOf(children[i], depth + 1);
        if (children) XFree(children);
        return pid;
    }
    std::optional<pid_t> activePid() {
        const auto active = property(root_, activeAtom_, XA_WINDOW, 1);
        if (active.size() != 1 || !active[0]) return std::nullopt;
        return pidOf(active[0]);
    }
    void handle() {
        XEvent event;
        XNextEvent(display_, &event);
        const double at = nowMs();
        if (event.type == damageEvent_ + XDamageNotify) {
            XDamageSubtract(display_, damage_, None, None);
            lastDamage = at;
            if (trace) {
                const auto& area = reinterpret_cast<XDamageNotifyEvent&>(event).area;
                std::fprintf(stderr, "%.1f damage %dx%d+%d+%d\n", at - traceFrom, area.width, area.height, area.x, area.y);
            }
            ++damages;
        } else if (event.type == MapNotify) {
            if (auto pid = ownerOf(event.xmap.window)) maps.push_back({at, *pid});
            if (trace) std::fprintf(stderr, "%.1f map %lx\n", at - traceFrom, event.xmap.window);
        } else if (event.type == PropertyNotify && event.xproperty.atom == activeAtom_) {
            if (auto pid = activePid()) actives.push_back({at, *pid});
        } else if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            if (XGetEventData(display_, &event.xcookie)) {
                if (event.xcookie.evtype == XI_RawKeyPress) rawKeys.push_back(at);
                XFreeEventData(display_, &event.xcookie);
            }
        }
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    int damageEvent_ = 0, xiOpcode_ = 0;
    Damage damage_ = 0;
    Atom pidAtom_ = 0, activeAtom_ = 0, clientsAtom_ = 0;
    bool ready_ = false;
};

// One started program with its output in files under `logs`.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            const fs::path& logs) {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        const int out = open((logs / "out.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int err = open((logs / "err.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1), dup2(err, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    pid_t pid() const { return pid_; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(25000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The process and every process below it (WebKit's web and network processes, through any sandbox).
std::vector<pid_t> processTree(pid_t top) {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        children[parent].push_back(std::stoi(name));
    }
    std::vector<pid_t> tree{top};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (pid_t child : children[tree[i]]) tree.push_back(child);
    return tree;
}

std::string commandName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Resident and proportional memory of the process tree, in MiB.
struct Memory {
    double rss = 0, pss = 0;
};
Memory memoryOf(pid_t top) {
    Memory total;
    for (pid_t pid : processTree(top)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            std::istringstream fields(line);
            std::string key;
            double kib = 0;
            if (!(fields >> key >> kib)) continue; // the heading line names the address range
            if (key == "Rss:") total.rss += kib / 1024;
            if (key == "Pss:") total.pss += kib / 1024;
        }
    }
    return total;
}

// Processor time of each thread of the tree (clock ticks) and how often it was scheduled.
struct ThreadUse {
    std::string name;
    long ticks = 0;
    long runs = 0;
};
std::map<std::pair<pid_t, pid_t>, ThreadUse> threadUse(pid_t top) {
    std::map<std::pair<pid_t, pid_t>, ThreadUse> use;
    for (pid_t pid : processTree(top)) {
        const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code ignored;
        for (const auto& task : fs::directory_iterator(tasks, ignored)) {
            ThreadUse thread;
            thread.name = commandName(pid) + "/";
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            thread.name += name;
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string field;
            std::vector<std::string> fields;
            while (rest >> field) fields.push_back(field);
            if (fields.size() > 12) thread.ticks = std::stol(fields[11]) + std::stol(fields[12]);
            std::ifstream sched(task.path() / "schedstat");
            long running = 0, waiting = 0;
            sched >> running >> waiting >> thread.runs;
            use[{pid, std::stoi(task.path().filename().string())}] = thread;
        }
    }
    return use;
}

// Quillory's accessible elements, read over the accessibility bus.
class Accessible {
public:
    Accessible() { atspi_init(); }
    // The first element of the process's windows named `name` (and of `role` when given), breadth first; the
    // editor's page is not entered.
    AtspiAccessible* find(pid_t pid, const std::string& name, std::optional<AtspiRole> role = std::nullopt) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* found = nullptr;
        const int apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (int i = 0; i < apps && !found; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!app) continue;
            if (pid_t(atspi_accessible_get_process_id(app, nullptr)) == pid) found = search(app, name, role);
            g_object_unref(app);
        }
        g_object_unref(desktop);
        return found;
    }
    // The centre of the element on the screen.
    static std::optional<std::pair<int, int>> centre(AtspiAccessible* element) {
        AtspiComponent* component = atspi_accessible_get_component_iface(element);
        if (!component) return std::nullopt;
        AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!rect) return std::nullopt;
        std::optional<std::pair<int, int>> point;
        if (rect->width > 0 && rect->height > 0) point = std::pair{rect->x + rect->width / 2, rect->y + rect->height / 2};
        g_free(rect);
        return point;
    }

private:
    static AtspiAccessible* search(AtspiAccessible* app, const std::string& name, std::optional<AtspiRole> role) {
        std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(app))};
        AtspiAccessible* found = nullptr;
        for (int visited = 0; !queue.empty() && visited < 4000; ++visited) {
            AtspiAccessible* element = queue.front();
            queue.pop_front();
            if (!found) {
                gchar* own = atspi_accessible_get_name(element, nullptr);
                const AtspiRole its = atspi_accessible_get_role(element, nullptr);
                if (own && own == name && (!role || its == *role)) found = static_cast<AtspiAccessible*>(g_object_ref(element));
                g_free(own);
                if (!found && its != ATSPI_ROLE_DOCUMENT_WEB) {
                    const int count = atspi_accessible_get_child_count(element, nullptr);
                    for (int i = 0; i < count && i < 2000; ++i)
                        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, nullptr))
                            queue.push_back(child);
                }
            }
            g_object_unref(element);
        }
        for (auto* left : queue) g_object_unref(left);
        return found;
    }
};

std::string stepId(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "0B000000-0000-4000-8000-%012d", n);
    return id;
}

int nextStep = 0;

std::string typingStep(const std::string& text) {
    return R"({"actionType":"typedText","action":{"id":")" + stepId(++nextStep) + R"(","keyStrings":[")" + text +
           R"("],"waitTime":0,"app":null,"previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false}})";
}

std::string macro(const std::string& name, int steps) {
    std::string actions;
    for (int i = 0; i < steps; ++i) actions += (i ? "," : "") + typingStep("step " + std::to_string(i + 1));
    return R"({"id":")" + stepId(++nextStep) + R"(","name":")" + name + R"(","actions":[)" + actions +
           R"(],"repeatCount":1,"startingAppBundleId":null,"startedRecordingAt":700000000,"keyboardShortcut":null,)"
           R"("keyboardShortcutScope":{"type":"global"},"runLogs":[]})";
}

const char* const longMacro = "A thousand steps";
const char* const shortMacro = "Three steps";
const char* const runMacro = "Types one key";

// A home in which Quillory was launched before, with a plain store of three macros that its first start seals.
fs::path makeHome(const fs::path& folder) {
    fs::create_directories(folder);
    auto environment = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "QUILLORY_HOME") return folder.string();
        return std::nullopt;
    };
    auto folders = posix::knownFoldersFromEnvironment(environment, folder);
    posix::PosixFileSystem files(folders.value_or(platform::KnownFolders::underHome(folder)));
    const auto defaults = posix::PosixUserDefaults::defaultsFile(files, "com.quillory.Quillory");
    (void)files.createDirectories(defaults.parent_path());
    posix::PosixUserDefaults(files, defaults).set("hasBeenLaunchedBefore-2", platform::PlistValue(true));
    const auto store = files.knownFolder(platform::KnownFolder::userLibrary) / "Quillory" / "store.json";
    fs::create_directories(store.parent_path());
    std::ofstream(store) << R"({"schemaVersion":41,"actionIDToLastFixtureIDMap":[],"macros":[)"
                         << macro(shortMacro, 3) << "," << macro(longMacro, 1000) << ","
                         << R"({"id":")" << stepId(++nextStep) << R"(","name":")" << runMacro << R"(","actions":[)"
                         << typingStep("q")
                         << R"(],"repeatCount":1,"startingAppBundleId":null,"startedRecordingAt":700000000,)"
                            R"("keyboardShortcut":null,"keyboardShortcutScope":{"type":"global"},"runLogs":[]}]})";
    return folder;
}

struct Start {
    double mapped = -1, painted = -1;
    Memory memory;
};

// Starts the program at the time taken, to its first window mapped and its screen still for `quietMs`.
Start coldStart(ScreenWatch& screen, Process& process, double started, double quietMs) {
    Start start;
    screen.pump(started + 30000, [&] {
        return std::any_of(screen.maps.begin(), screen.maps.end(), [&](auto& m) { return m.pid == process.pid(); });
    });
    for (const auto& m : screen.maps)
        if (m.pid == process.pid()) {
            start.mapped = m.at - started;
            break;
        }
    start.painted = screen.settle(quietMs) - started;
    start.memory = memoryOf(process.pid());
    return start;
}

// How much the process tree ran while nothing was asked of it.
struct Idle {
    double seconds = 0, cpuPercent = 0;
    long ticks = 0;
    int damages = 0;
    Memory memory;
    std::vector<std::pair<long, std::string>> wakers; // times woken, thread
};
Idle measureIdle(ScreenWatch& screen, pid_t pid, int seconds) {
    Idle idle;
    screen.settle(3000);
    const auto before = threadUse(pid);
    const int damagesBefore = screen.damages;
    const double from = nowMs();
    screen.pump(from + seconds * 1000.0);
    const auto after = threadUse(pid);
    for (const auto& [id, use] : after) {
        const auto was = before.find(id);
        const long ticks = use.ticks - (was == before.end() ? 0 : was->second.ticks);
        const long runs = use.runs - (was == before.end() ? 0 : was->second.runs);
        idle.ticks += ticks;
        if (runs > 0)
            idle.wakers.push_back({runs, use.name + " " + std::to_string(id.second) + " (" + std::to_string(ticks) + " ticks)"});
    }
    std::sort(idle.wakers.rbegin(), idle.wakers.rend());
    idle.seconds = (nowMs() - from) / 1000;
    idle.cpuPercent = 100.0 * double(idle.ticks) / double(sysconf(_SC_CLK_TCK)) / idle.seconds;
    idle.damages = screen.damages - damagesBefore;
    idle.memory = memoryOf(pid);
    return idle;
}

void printIdle(const char* who, const Idle& idle) {
    std::printf("%s idle for %.0f s: %.2f %% of one processor (%ld ticks), %d changes on the screen, resident %.0f MiB "
                "(Pss %.0f MiB). Threads scheduled (times woken):",
                who, idle.seconds, idle.cpuPercent, idle.ticks, idle.damages, idle.memory.rss, idle.memory.pss);
    for (std::size_t i = 0; i < idle.wakers.size() && i < 8; ++i)
        std::printf("%s %s ×%ld", i ? "," : "", idle.wakers[i].second.c_str(), idle.wakers[i].first);
    std::printf("\n\n");
}

void clickAt(ScreenWatch& screen, std::pair<int, int> at) {
    Display* d = screen.display();
    XTestFakeMotionEvent(d, -1, at.first, at.second, CurrentTime);
    XSync(d, False);
    screen.settle(300, 5000);
}

void press(ScreenWatch& screen, unsigned button) {
    Display* d = screen.display();
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XFlush(d);
}

void chord(ScreenWatch& screen, std::initializer_list<KeySym> held, KeySym key) {
    Display* d = screen.display();
    for (KeySym sym : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
    for (KeySym sym : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
    XFlush(d);
}

void printRow(const char* what, const std::vector<double>& quillory, const std::vector<double>& peer, const char* goal) {
    const double q = median(quillory), p = median(peer);
    if (peer.empty())
        std::printf("| %s | %.0f ms (%s) | | | %s |\n", what, q, join(quillory).c_str(), goal);
    else
        std::printf("| %s | %.0f ms (%s) | %.0f ms (%s) | %.2f | %s |\n", what, q, join(quillory).c_str(), p,
                    join(peer).c_str(), q / p, goal);
}

} // namespace

int main(int argc, char** argv) {
    int starts = 5, repeats = 5, idleSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--starts") starts = std::atoi(argv[i + 1]);
        if (option == "--repeats") repeats = std::atoi(argv[i + 1]);
        if (option == "--idle") idleSeconds = std::atoi(argv[i + 1]);
    }
    ScreenWatch screen;
    if (!screen.ready()) {
        std::fprintf(stderr, "needs a display with the DAMAGE and XInput 2 extensions (run it in run-in-desktop)\n");
        return 1;
    }
    char scratch[] = "/tmp/quillory-windows-bench-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    const fs::path work = scratch;
    const fs::path logs = work / "logs";
    fs::create_directories(logs);
    const fs::path templateHome = makeHome(work / "template");
    const std::string page = fs::canonical(QUILLORY_PEER_PAGE).string();
    auto homeFor = [&](int run) {
        const auto home = work / ("home-" + std::to_string(run));
        fs::copy(templateHome, home, fs::copy_options::recursive);
        return home;
    };
    auto startQuillory = [&](const fs::path& home) {
        return std::make_unique<Process>(std::vector<std::string>{QUILLORY_EXECUTABLE},
                                         std::map<std::string, std::string>{{"QUILLORY_HOME", home.string()}}, logs);
    };
    auto startPeer = [&] {
        return std::make_unique<Process>(std::vector<std::string>{QUILLORY_PEER_EXECUTABLE, page},
                                         std::map<std::string, std::string>{}, logs);
    };
    const double quiet = 1500;

    // Once each, untimed: the first start seals the plain store, and both programs' files are in the page cache.
    {
        auto first = startQuillory(templateHome);
        coldStart(screen, *first, nowMs(), quiet);
        first->stop();
        auto peer = startPeer();
        coldStart(screen, *peer, nowMs(), quiet);
        peer->stop();
        screen.settle(500);
    }

    std::vector<double> qMapped, qPainted, pMapped, pPainted, qRss, qPss, pRss, pPss;
    for (int run = 0; run < starts; ++run) {
        const auto home = homeFor(run);
        for (int which = 0; which < 2; ++which) {
            const double started = nowMs();
            screen.trace = std::getenv("QUILLORY_BENCH_TRACE") != nullptr;
            screen.traceFrom = started;
            if (screen.trace) std::fprintf(stderr, "start of %s\n", which ? "the minimal window" : "Quillory");
            auto process = which ? startPeer() : startQuillory(home);
            const Start start = coldStart(screen, *process, started, quiet);
            (which ? pMapped : qMapped).push_back(start.mapped);
            (which ? pPainted : qPainted).push_back(start.painted);
            (which ? pRss : qRss).push_back(start.memory.rss);
            (which ? pPss : qPss).push_back(start.memory.pss);
            screen.trace = false;
            process->stop();
            screen.settle(500);
        }
    }

    // One long session for the rest.
    Accessible accessible;
    const auto home = homeFor(starts);
    auto program = startQuillory(home);
    coldStart(screen, *program, nowMs(), quiet);
    const pid_t pid = program->pid();

    std::vector<double> selectLong, selectShort, selectLongFirst;
    AtspiAccessible* longRow = nullptr;
    AtspiAccessible* shortRow = nullptr;
    for (int attempt = 0; attempt < 100 && !(longRow && shortRow); ++attempt) {
        if (!longRow) longRow = accessible.find(pid, longMacro);
        if (!shortRow) shortRow = accessible.find(pid, shortMacro);
        if (!(longRow && shortRow)) screen.pump(nowMs() + 100);
    }
    const auto longAt = longRow ? Accessible::centre(longRow) : std::nullopt;
    const auto shortAt = shortRow ? Accessible::centre(shortRow) : std::nullopt;
    if (!longAt || !shortAt) std::fprintf(stderr, "the macro list's rows were not found on the accessibility bus\n");
    // QUILLORY_BENCH_PERF=FILE profiles the program and its web processes while the macros are selected.
    std::unique_ptr<Process> profiler;
    if (const char* file = std::getenv("QUILLORY_BENCH_PERF")) {
        std::string pids;
        for (pid_t p : processTree(pid)) pids += (pids.empty() ? "" : ",") + std::to_string(p);
        profiler = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/perf", "record", "-F", "2000", "-g", "-o", file,
                                                                      "-p", pids},
                                             std::map<std::string, std::string>{}, logs);
        screen.pump(nowMs() + 1000);
    }
    for (int i = 0; longAt && shortAt && i < repeats; ++i) {
        for (const auto& [at, times] : {std::pair{*shortAt, &selectShort}, std::pair{*longAt, &selectLong}}) {
            clickAt(screen, at);
            const int before = screen.damages;
            const double pressed = nowMs();
            screen.trace = std::getenv("QUILLORY_BENCH_TRACE") != nullptr;
            screen.traceFrom = pressed;
            if (screen.trace) std::fprintf(stderr, "select the %s macro\n", times == &selectLong ? "long" : "short");
            press(screen, 1);
            // A press that changed nothing on the screen (the row was not where it was) counts as no figure.
            if (!screen.pump(pressed + 5000, [&] { return screen.damages != before; })) continue;
            const double first = screen.lastDamage - pressed;
            times->push_back(screen.settle(1000) - pressed);
            screen.trace = false;
            if (times == &selectLong) selectLongFirst.push_back(first);
        }
    }

    if (profiler) profiler->stop();

    // Run: the macro that types one key, selected, then its Run button pressed.
    std::vector<double> runToKey;
    AtspiAccessible* runRow = accessible.find(pid, runMacro);
    if (auto at = runRow ? Accessible::centre(runRow) : std::nullopt) {
        clickAt(screen, *at);
        press(screen, 1);
        screen.settle(1000);
        AtspiAccessible* run = nullptr;
        for (int attempt = 0; attempt < 50 && !run; ++attempt)
            if (!(run = accessible.find(pid, "Run", ATSPI_ROLE_PUSH_BUTTON))) screen.pump(nowMs() + 100);
        const auto runAt = run ? Accessible::centre(run) : std::nullopt;
        if (!runAt) std::fprintf(stderr, "the Run button was not found on the accessibility bus\n");
        for (int i = 0; runAt && i < repeats; ++i) {
            clickAt(screen, *runAt);
            const std::size_t keys = screen.rawKeys.size();
            const double pressed = nowMs();
            press(screen, 1);
            if (screen.pump(pressed + 5000, [&] { return screen.rawKeys.size() > keys; }))
                runToKey.push_back(screen.rawKeys[keys] - pressed);
            screen.settle(1000);
        }
    } else {
        std::fprintf(stderr, "the macro to run was not found on the accessibility bus\n");
    }

    // Idle with the main window open.
    const Idle idle = measureIdle(screen, pid, idleSeconds);

    // The quick launcher, with the main window closed.
    std::vector<double> launcherMapped, launcherFocused;
    for (Window w : screen.clientsOf(pid)) screen.close(w);
    screen.settle(1000);
    for (int i = 0; i < repeats; ++i) {
        const std::size_t maps = screen.maps.size(), actives = screen.actives.size();
        const double pressed = nowMs();
        chord(screen, {XK_Super_L, XK_Alt_L}, XK_space);
        auto mappedAt = [&]() -> std::optional<double> {
            for (std::size_t m = maps; m < screen.maps.size(); ++m)
                if (screen.maps[m].pid == pid) return screen.maps[m].at;
            return std::nullopt;
        };
        auto focusedAt = [&]() -> std::optional<double> {
            for (std::size_t a = actives; a < screen.actives.size(); ++a)
                if (screen.actives[a].pid == pid) return screen.actives[a].at;
            return std::nullopt;
        };
        screen.pump(pressed + 5000, [&] { return mappedAt() && focusedAt(); });
        if (auto m = mappedAt()) launcherMapped.push_back(*m - pressed);
        if (auto f = focusedAt()) launcherFocused.push_back(std::max(*f, mappedAt().value_or(*f)) - pressed);
        screen.settle(500);
        chord(screen, {}, XK_Escape);
        screen.settle(800);
    }
    program->stop();
    screen.settle(500);
    auto peer = startPeer();
    coldStart(screen, *peer, nowMs(), quiet);
    const Idle peerIdle = measureIdle(screen, peer->pid(), idleSeconds);
    peer->stop();

    std::printf("Cold starts (median of %d, each figure from the process's start; every run in ms):\n\n", starts);
    std::printf("| figure | Quillory | minimal GTK + WebKitGTK window | ratio | goal |\n|---|---|---|---|---|\n");
    printRow("first window mapped", qMapped, pMapped, "");
    printRow("last paint of the start", qPainted, pPainted, "≤ 1.2");
    std::printf("| resident memory after the start (MiB, the process and its WebKit processes) | %.0f (%s) | %.0f (%s) | %.2f | ≤ 1.5 |\n",
                median(qRss), join(qRss).c_str(), median(pRss), join(pRss).c_str(), median(qRss) / median(pRss));
    std::printf("| proportional memory after the start (MiB, Pss) | %.0f | %.0f | %.2f | |\n", median(qPss),
                median(pPss), median(qPss) / median(pPss));
    std::printf("\nIn one session (median of %d):\n\n| figure | Quillory | | | goal |\n|---|---|---|---|---|\n", repeats);
    printRow("a 1,000-step macro selected: first change on the screen", selectLongFirst, {}, "");
    printRow("a 1,000-step macro selected: last paint of header and editor", selectLong, {}, "≤ 50 ms");
    printRow("a 3-step macro selected: last paint", selectShort, {}, "");
    printRow("Run pressed to the first posted key (the first step has no pause)", runToKey, {}, "≤ 50 ms");
    printRow("quick launcher's hotkey to its window mapped", launcherMapped, {}, "");
    printRow("quick launcher's hotkey to its window mapped and focused", launcherFocused, {}, "≤ 50 ms");
    std::printf("\n");
    printIdle("Quillory with its main window open,", idle);
    printIdle("The minimal window,", peerIdle);
    std::error_code ignored;
    if (std::getenv("QUILLORY_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", work.c_str());
    else fs::remove_all(work, ignored);
    return 0;
}
