#include "platform/sim/DesktopFixture.h"

#include "platform/sim/SimDesktop.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <initializer_list>
#include <map>

namespace quillory::sim {

namespace json = boost::json;
using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace {

// Propagates a failed step.
#define TRY(expr)                                                                                                              \
    do {                                                                                                                       \
        if (auto r_ = (expr); !r_) return std::unexpected(r_.error());                                                         \
    } while (false)

template <class T>
using Result = std::expected<T, FixtureError>;

FixtureError fail(const std::string& path, std::string message) { return {path, std::move(message)}; }

std::string at(const std::string& path, std::string_view key) { return path.empty() ? std::string(key) : path + "." + std::string(key); }
std::string at(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

Result<const json::object*> object(const json::value& v, const std::string& path, std::initializer_list<std::string_view> keys,
                                   bool allowAXKeys = false) {
    auto* o = v.if_object();
    if (!o) return std::unexpected(fail(path, "expected an object"));
    for (auto& [key, value] : *o) {
        bool known = allowAXKeys && key.starts_with("AX");
        for (auto k : keys) known = known || key == k;
        if (!known) return std::unexpected(fail(at(path, key), "unknown key"));
    }
    return o;
}

Result<const json::array*> array(const json::value& v, const std::string& path) {
    if (auto* a = v.if_array()) return a;
    return std::unexpected(fail(path, "expected an array"));
}

Result<std::string> text(const json::value& v, const std::string& path) {
    if (auto* s = v.if_string()) return std::string(*s);
    return std::unexpected(fail(path, "expected a string"));
}

Result<bool> boolean(const json::value& v, const std::string& path) {
    if (auto* b = v.if_bool()) return *b;
    return std::unexpected(fail(path, "expected true or false"));
}

Result<double> number(const json::value& v, const std::string& path) {
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    if (v.is_double()) return v.get_double();
    return std::unexpected(fail(path, "expected a number"));
}

Result<std::int64_t> integer(const json::value& v, const std::string& path) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.get_uint64());
    return std::unexpected(fail(path, "expected an integer"));
}

Result<std::pair<double, double>> pair(const json::value& v, const std::string& path) {
    auto* a = v.if_array();
    if (!a || a->size() != 2) return std::unexpected(fail(path, "expected [a, b]"));
    auto first = number((*a)[0], path);
    if (!first) return std::unexpected(first.error());
    auto second = number((*a)[1], path);
    if (!second) return std::unexpected(second.error());
    return std::pair{*first, *second};
}

Result<Rect> rect(const json::value& v, const std::string& path) {
    auto* a = v.if_array();
    if (!a || a->size() != 2) return std::unexpected(fail(path, "expected [[x, y], [w, h]]"));
    auto origin = pair((*a)[0], path);
    if (!origin) return std::unexpected(origin.error());
    auto size = pair((*a)[1], path);
    if (!size) return std::unexpected(size.error());
    return Rect{{origin->first, origin->second}, {size->first, size->second}};
}

Result<Duration> milliseconds(const json::value& v, const std::string& path) {
    auto ms = integer(v, path);
    if (!ms) return std::unexpected(ms.error());
    // Stored numbers are untrusted: keep delays within a day.
    constexpr std::int64_t day = 86'400'000;
    return std::chrono::milliseconds(std::clamp<std::int64_t>(*ms, 0, day));
}

std::optional<AXError> errorNamed(std::string_view name) {
    for (int i = 0; i <= static_cast<int>(AXError::notEnoughPrecision); ++i)
        if (platform::name(static_cast<AXError>(i)) == name) return static_cast<AXError>(i);
    return std::nullopt;
}

platform::PlistValue plistOf(const json::value& v) {
    if (v.is_bool()) return v.get_bool();
    if (v.is_int64()) return v.get_int64();
    // Numbers past the signed range saturate rather than wrap.
    if (v.is_uint64()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get_uint64(), std::numeric_limits<std::int64_t>::max()));
    if (v.is_double()) return v.get_double();
    if (v.is_string()) return std::string(v.get_string());
    if (v.is_array()) {
        platform::PlistArray out;
        for (auto& e : v.get_array()) out.push_back(plistOf(e));
        return out;
    }
    if (v.is_object()) {
        platform::PlistDictionary out;
        for (auto& [k, e] : v.get_object()) out.emplace_back(std::string(k), plistOf(e));
        return out;
    }
    return std::string();
}

class Loader {
public:
    explicit Loader(SimDesktop& desk) : desk_(desk), ax_(desk.accessibility()) {}

    Result<void> load(const json::value& fixture) {
        auto root = object(fixture, "", {"screens", "keyboardLayout", "accessibilityTrusted", "apps", "frontmost", "pasteboard",
                                         "defaults", "programs", "dock", "mouse", "modifierFlags", "fontFamilies"});
        if (!root) return std::unexpected(root.error());
        auto& o = **root;
        if (auto* v = o.if_contains("screens"); v) TRY(screens(*v, "screens"));
        if (auto* v = o.if_contains("keyboardLayout")) {
            auto name = text(*v, "keyboardLayout");
            if (!name) return std::unexpected(name.error());
            if (!desk_.keyboardLayout().setLayout(*name)) return std::unexpected(fail("keyboardLayout", "unknown layout \"" + *name + "\""));
        }
        if (auto* v = o.if_contains("accessibilityTrusted")) {
            auto trusted = boolean(*v, "accessibilityTrusted");
            if (!trusted) return std::unexpected(trusted.error());
            ax_.setTrusted(*trusted);
        }
        if (auto* v = o.if_contains("apps")) TRY(apps(*v, "apps"));
        if (auto* v = o.if_contains("dock")) TRY(dock(*v, "dock"));
        TRY(resolveReferences());
        desk_.model().zOrder = windowOrder_;
        if (auto* v = o.if_contains("frontmost")) {
            auto id = text(*v, "frontmost");
            if (!id) return std::unexpected(id.error());
            auto app = desk_.findApp(*id);
            if (!app || !app->isRunning()) return std::unexpected(fail("frontmost", "no running app \"" + *id + "\""));
            desk_.setFrontmost(*id);
        }
        if (auto* v = o.if_contains("pasteboard")) TRY(pasteboard(*v, "pasteboard"));
        if (auto* v = o.if_contains("mouse")) {
            auto p = pair(*v, "mouse");
            if (!p) return std::unexpected(p.error());
            desk_.model().pointer = {p->first, p->second};
        }
        if (auto* v = o.if_contains("modifierFlags")) {
            auto flags = integer(*v, "modifierFlags");
            if (!flags) return std::unexpected(flags.error());
            desk_.model().heldFlags = static_cast<std::uint64_t>(*flags);
        }
        if (auto* v = o.if_contains("defaults")) TRY(defaults(*v, "defaults"));
        if (auto* v = o.if_contains("programs")) TRY(programs(*v, "programs"));
        if (auto* v = o.if_contains("fontFamilies")) TRY(fontFamilies(*v, "fontFamilies"));
        return {};
    }

private:
    Result<void> screens(const json::value& v, const std::string& path) {
        auto list = array(v, path);
        if (!list) return std::unexpected(list.error());
        std::vector<SimScreen> out;
        for (std::size_t i = 0; i < (*list)->size(); ++i) {
            auto p = at(path, i);
            auto o = object((**list)[i], p, {"frame", "visibleFrame"});
            if (!o) return std::unexpected(o.error());
            SimScreen screen;
            if (auto* f = (*o)->if_contains("frame")) {
                auto r = rect(*f, at(p, "frame"));
                if (!r) return std::unexpected(r.error());
                screen.frame = *r;
            } else {
                screen.frame = SimScreens::defaultScreen().frame;
            }
            screen.visibleFrame = screen.frame;
            if (auto* f = (*o)->if_contains("visibleFrame")) {
                auto r = rect(*f, at(p, "visibleFrame"));
                if (!r) return std::unexpected(r.error());
                screen.visibleFrame = *r;
            }
            out.push_back(screen);
        }
        desk_.screens().setScreens(std::move(out));
        return {};
    }

    Result<void> apps(const json::value& v, const std::string& path) {
        auto list = array(v, path);
        if (!list) return std::unexpected(list.error());
        for (std::size_t i = 0; i < (*list)->size(); ++i) TRY(app((**list)[i], at(path, i)));
        return {};
    }

    Result<void> app(const json::value& v, const std::string& path) {
        auto o = object(v, path, {"bundleId", "name", "bundlePath", "policy", "running", "pid", "hidden", "launchDelayMs",
                                  "activationDelayMs", "refusesActivation", "bundleFiles", "windows", "menuBar", "children"});
        if (!o) return std::unexpected(o.error());
        auto& a = **o;
        AppSpec spec;
        bool hidden = false, refuses = false;
        for (auto& [key, value] : a) {
            auto p = at(path, key);
            if (key == "bundleId" || key == "name" || key == "bundlePath") {
                auto s = text(value, p);
                if (!s) return std::unexpected(s.error());
                if (key == "bundleId") spec.bundleId = *s;
                else if (key == "name") spec.name = *s;
                else spec.bundlePath = platform::Path(*s);
            } else if (key == "policy") {
                auto s = text(value, p);
                if (!s) return std::unexpected(s.error());
                if (*s == "regular") spec.policy = platform::ActivationPolicy::regular;
                else if (*s == "accessory") spec.policy = platform::ActivationPolicy::accessory;
                else if (*s == "prohibited") spec.policy = platform::ActivationPolicy::prohibited;
                else return std::unexpected(fail(p, "unknown policy \"" + *s + "\""));
            } else if (key == "running" || key == "hidden" || key == "refusesActivation") {
                auto b = boolean(value, p);
                if (!b) return std::unexpected(b.error());
                (key == "running" ? spec.running : key == "hidden" ? hidden : refuses) = *b;
            } else if (key == "pid") {
                auto n = integer(value, p);
                if (!n) return std::unexpected(n.error());
                if (*n <= 0 || *n > std::numeric_limits<platform::Pid>::max()) return std::unexpected(fail(p, "not a process id"));
                spec.pid = static_cast<platform::Pid>(*n);
            } else if (key == "launchDelayMs" || key == "activationDelayMs") {
                auto d = milliseconds(value, p);
                if (!d) return std::unexpected(d.error());
                (key == "launchDelayMs" ? spec.launchDelay : spec.activationDelay) = *d;
            } else if (key == "bundleFiles") {
                auto files = array(value, p);
                if (!files) return std::unexpected(files.error());
                for (std::size_t i = 0; i < (*files)->size(); ++i) {
                    auto s = text((**files)[i], at(p, i));
                    if (!s) return std::unexpected(s.error());
                    spec.bundleFiles.push_back(*s);
                }
            }
        }
        if (spec.running && spec.pid && desk_.model().appIndexByPid(spec.pid))
            return std::unexpected(fail(at(path, "pid"), "pid already taken"));
        auto app = desk_.installApp(spec);
        app.setRefusesActivation(refuses);
        desk_.model().apps[app.index()]->hidden = hidden && spec.running;
        if (auto* w = a.if_contains("windows")) {
            auto p = at(path, "windows");
            auto list = array(*w, p);
            if (!list) return std::unexpected(list.error());
            for (std::size_t i = 0; i < (*list)->size(); ++i) TRY(window(app, (**list)[i], at(p, i)));
        }
        if (auto* m = a.if_contains("menuBar")) {
            auto bar = app.menuBar();
            TRY(node(bar, app.index(), *m, at(path, "menuBar")));
        }
        if (auto* c = a.if_contains("children")) {
            auto p = at(path, "children");
            auto list = array(*c, p);
            if (!list) return std::unexpected(list.error());
            SimElement root(ax_, app.index(), app.element());
            for (std::size_t i = 0; i < (*list)->size(); ++i) {
                auto made = root.child("AXGroup");
                TRY(node(made, app.index(), (**list)[i], at(p, i)));
            }
        }
        return {};
    }

    Result<void> window(SimApp& app, const json::value& v, const std::string& path) {
        auto o = object(v, path, {"number", "title", "frame", "minimized", "layer", "ax"});
        if (!o) return std::unexpected(o.error());
        auto& w = **o;
        std::optional<std::int64_t> number;
        std::string title;
        Rect frame{{100, 100}, {800, 600}};
        if (auto* n = w.if_contains("number")) {
            auto value = integer(*n, at(path, "number"));
            if (!value) return std::unexpected(value.error());
            if (desk_.model().windows.contains(*value)) return std::unexpected(fail(at(path, "number"), "window number already taken"));
            number = *value;
        }
        if (auto* t = w.if_contains("title")) {
            auto value = text(*t, at(path, "title"));
            if (!value) return std::unexpected(value.error());
            title = *value;
        }
        if (auto* f = w.if_contains("frame")) {
            auto value = rect(*f, at(path, "frame"));
            if (!value) return std::unexpected(value.error());
            frame = *value;
        }
        auto element = app.addWindow(title, frame, number);
        auto number_ = *desk_.model().windowOfNode(element.element().identity());
        windowOrder_.push_back(number_);
        auto& state = desk_.model().windows.at(number_);
        if (auto* m = w.if_contains("minimized")) {
            auto value = boolean(*m, at(path, "minimized"));
            if (!value) return std::unexpected(value.error());
            state.minimized = *value;
        }
        if (auto* l = w.if_contains("layer")) {
            auto value = integer(*l, at(path, "layer"));
            if (!value) return std::unexpected(value.error());
            state.layer = static_cast<int>(std::clamp<std::int64_t>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        }
        if (auto* tree = w.if_contains("ax")) TRY(node(element, app.index(), *tree, at(path, "ax")));
        return {};
    }

    // One element: "role", "id" (for references), "actions", "children", "fail" and any "AX…" attribute.
    Result<void> node(SimElement& element, std::size_t app, const json::value& v, const std::string& path) {
        auto o = object(v, path, {"role", "id", "actions", "children", "fail"}, true);
        if (!o) return std::unexpected(o.error());
        for (auto& [key, value] : **o) {
            auto p = at(path, key);
            if (key == "role") {
                auto s = text(value, p);
                if (!s) return std::unexpected(s.error());
                element.set("AXRole", *s);
            } else if (key == "id") {
                auto s = text(value, p);
                if (!s) return std::unexpected(s.error());
                if (!ids_.emplace(*s, element.element()).second) return std::unexpected(fail(p, "id \"" + *s + "\" used twice"));
            } else if (key == "actions") {
                auto list = array(value, p);
                if (!list) return std::unexpected(list.error());
                std::vector<std::string> names;
                for (std::size_t i = 0; i < (*list)->size(); ++i) {
                    auto s = text((**list)[i], at(p, i));
                    if (!s) return std::unexpected(s.error());
                    names.push_back(*s);
                }
                element.actions(std::move(names));
            } else if (key == "children") {
                auto list = array(value, p);
                if (!list) return std::unexpected(list.error());
                for (std::size_t i = 0; i < (*list)->size(); ++i) {
                    auto child = element.child("AXUnknown");
                    TRY(node(child, app, (**list)[i], at(p, i)));
                }
            } else if (key == "fail") {
                auto failures = object(value, p, {}, true);
                if (!failures) return std::unexpected(failures.error());
                for (auto& [attribute, error] : **failures) {
                    auto s = text(error, at(p, attribute));
                    if (!s) return std::unexpected(s.error());
                    auto e = errorNamed(*s);
                    if (!e) return std::unexpected(fail(at(p, attribute), "unknown error \"" + *s + "\""));
                    element.fail(attribute, *e);
                }
            } else {
                TRY(attribute(element, key, value, p));
            }
        }
        return {};
    }

    Result<void> attribute(SimElement& element, std::string_view name, const json::value& v, const std::string& path) {
        if (v.is_string()) {
            element.set(name, std::string(v.get_string()));
        } else if (v.is_bool()) {
            element.set(name, v.get_bool());
        } else if (v.is_int64() || v.is_uint64()) {
            auto n = integer(v, path);
            if (!n) return std::unexpected(n.error());
            element.set(name, *n);
        } else if (v.is_double()) {
            element.set(name, v.get_double());
        } else if (auto* o = v.if_object()) {
            // {"url": …}, {"ref": id}
            if (auto* u = o->if_contains("url"); u && o->size() == 1) {
                auto s = text(*u, at(path, "url"));
                if (!s) return std::unexpected(s.error());
                auto parsed = boost::urls::parse_uri_reference(*s);
                if (!parsed) return std::unexpected(fail(at(path, "url"), "not a URL"));
                element.set(name, platform::Url(*parsed));
            } else if (auto* r = o->if_contains("ref"); r && o->size() == 1) {
                references_.push_back({element.element(), std::string(name), v, path});
            } else {
                return std::unexpected(fail(path, "expected {\"url\": …} or {\"ref\": …}"));
            }
        } else if (auto* a = v.if_array()) {
            if (!a->empty() && (*a)[0].is_object()) {
                references_.push_back({element.element(), std::string(name), v, path});
            } else if (!a->empty() && (*a)[0].is_array()) {
                auto r = rect(v, path);
                if (!r) return std::unexpected(r.error());
                element.set(name, *r);
            } else if (a->empty()) {
                element.set(name, std::vector<AXElement>{});
            } else {
                auto p = pair(v, path);
                if (!p) return std::unexpected(p.error());
                if (name.ends_with("Size"))
                    element.set(name, Size{p->first, p->second});
                else
                    element.set(name, Point{p->first, p->second});
            }
        } else {
            return std::unexpected(fail(path, "unsupported value"));
        }
        return {};
    }

    Result<AXElement> lookupRef(const json::value& v, const std::string& path) {
        auto o = object(v, path, {"ref"});
        if (!o) return std::unexpected(o.error());
        auto* r = (*o)->if_contains("ref");
        if (!r) return std::unexpected(fail(path, "expected {\"ref\": id}"));
        auto id = text(*r, at(path, "ref"));
        if (!id) return std::unexpected(id.error());
        auto it = ids_.find(*id);
        if (it == ids_.end()) return std::unexpected(fail(at(path, "ref"), "no element with id \"" + *id + "\""));
        return it->second;
    }

    // References may point forwards, so they are set once every element exists.
    Result<void> resolveReferences() {
        for (auto& ref : references_) {
            if (auto* a = ref.value.if_array()) {
                std::vector<AXElement> list;
                for (std::size_t i = 0; i < a->size(); ++i) {
                    auto e = lookupRef((*a)[i], at(ref.path, i));
                    if (!e) return std::unexpected(e.error());
                    list.push_back(*e);
                }
                ax_.setValue(ref.element, ref.name, std::move(list));
            } else {
                auto e = lookupRef(ref.value, ref.path);
                if (!e) return std::unexpected(e.error());
                ax_.setValue(ref.element, ref.name, *e);
            }
        }
        return {};
    }

    Result<void> dock(const json::value& v, const std::string& path) {
        auto o = object(v, path, {"autohide", "orientation", "frame", "items"});
        if (!o) return std::unexpected(o.error());
        platform::DockPreferences preferences;
        if (auto* a = (*o)->if_contains("autohide")) preferences.autohide = plistOf(*a);
        if (auto* a = (*o)->if_contains("orientation")) preferences.orientation = plistOf(*a);
        desk_.setDockPreferences(std::move(preferences));
        auto list = desk_.dockList();
        if (auto* f = (*o)->if_contains("frame")) {
            auto r = rect(*f, at(path, "frame"));
            if (!r) return std::unexpected(r.error());
            list.set("AXFrame", *r);
        }
        if (auto* items = (*o)->if_contains("items")) {
            auto p = at(path, "items");
            auto entries = array(*items, p);
            if (!entries) return std::unexpected(entries.error());
            auto dockApp = desk_.app("com.apple.dock");
            for (std::size_t i = 0; i < (*entries)->size(); ++i) {
                auto item = list.child("AXDockItem");
                item.set("AXSubrole", std::string("AXApplicationDockItem")).actions({"AXPress", "AXShowMenu"});
                TRY(node(item, dockApp.index(), (**entries)[i], at(p, i)));
            }
        }
        return {};
    }

    Result<void> defaults(const json::value& v, const std::string& path) {
        auto* entries = v.if_object();
        if (!entries) return std::unexpected(fail(path, "expected an object"));
        for (auto& [key, value] : *entries) desk_.defaults().set(key, plistOf(value));
        desk_.defaults().clearWrites(); // the seed is not a write the program made
        return {};
    }

    // {"name": {"output": text, "exitStatus": n}}: the program always answers so.
    Result<void> programs(const json::value& v, const std::string& path) {
        auto* entries = v.if_object();
        if (!entries) return std::unexpected(fail(path, "expected an object"));
        for (auto& [name, spec] : *entries) {
            auto p = at(path, name);
            auto o = object(spec, p, {"output", "exitStatus"});
            if (!o) return std::unexpected(o.error());
            platform::ProcessResult result;
            if (auto* out = (*o)->if_contains("output")) {
                auto s = text(*out, at(p, "output"));
                if (!s) return std::unexpected(s.error());
                result.output.assign(s->begin(), s->end());
            }
            if (auto* status = (*o)->if_contains("exitStatus")) {
                auto n = integer(*status, at(p, "exitStatus"));
                if (!n) return std::unexpected(n.error());
                result.exitStatus = static_cast<int>(std::clamp<std::int64_t>(*n, 0, 255));
            }
            desk_.processes().setProgram(std::string(name), result);
        }
        return {};
    }

    Result<void> fontFamilies(const json::value& v, const std::string& path) {
        auto list = array(v, path);
        if (!list) return std::unexpected(list.error());
        std::vector<std::string> families;
        for (std::size_t i = 0; i < (*list)->size(); ++i) {
            auto family = text((**list)[i], at(path, i));
            if (!family) return std::unexpected(family.error());
            families.push_back(std::move(*family));
        }
        desk_.fonts().setFamilies(std::move(families));
        return {};
    }

    Result<void> pasteboard(const json::value& v, const std::string& path) {
        auto list = array(v, path);
        if (!list) return std::unexpected(list.error());
        std::vector<platform::PasteboardItem> items;
        for (std::size_t i = 0; i < (*list)->size(); ++i) {
            auto p = at(path, i);
            auto* o = (**list)[i].if_object();
            if (!o) return std::unexpected(fail(p, "expected an object of type: text"));
            platform::PasteboardItem item;
            for (auto& [type, value] : *o) {
                auto s = text(value, at(p, type));
                if (!s) return std::unexpected(s.error());
                item.data.emplace_back(std::string(type), platform::Bytes(s->begin(), s->end()));
            }
            items.push_back(std::move(item));
        }
        desk_.pasteboard().clearContents();
        desk_.pasteboard().writeItems(std::move(items));
        return {};
    }
    struct Reference {
        AXElement element;
        std::string name;
        json::value value;
        std::string path;
    };

    SimDesktop& desk_;
    SimAccessibilityTree& ax_;
    std::map<std::string, AXElement> ids_;
    std::vector<Reference> references_;
    std::vector<std::int64_t> windowOrder_;
};

#undef TRY

} // namespace

std::expected<void, FixtureError> loadDesktopFixture(SimDesktop& desk, const json::value& fixture) {
    return Loader(desk).load(fixture);
}

} // namespace quillory::sim
