// Decoding what the browser side posts: a body becomes a BrowserMessage, an event message's record, and the
// record's debug text. Every step must end in a value or an error, never a crash.

#include "browser/BrowserMessage.h"
#include "core/LocaleSettings.h"
#include "core/ManualRunLoop.h"

#include <cstdint>
#include <string_view>

namespace {

struct Harness {
    quillory::ManualRunLoop loop;
    quillory::LocaleSettings locale;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    int namedBrowsers = 0;
    auto message = quillory::decodeBrowserMessage(body, harness.loop, [&](quillory::ExtensionSupportedBrowser) {
        ++namedBrowsers;
    });
    if (!message) return 0;
    if (const auto* event = std::get_if<quillory::BrowserEventMessage>(&*message)) {
        if (!event->browserEvent) __builtin_trap();
        (void)event->browserEvent->description(harness.locale);
    }
    if (namedBrowsers > 1) __builtin_trap();
    return 0;
}
