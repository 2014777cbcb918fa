#include "elements/AccessibilityWindow.h"

namespace quillory {

json::Object AccessibilityWindow::toJson() const {
    return json::ObjectWriter()
        .addIfPresent("title", title)
        .addIfPresent("document", document)
        .add("frame", frame)
        .add("id", id)
        .take();
}

json::Result<AccessibilityWindow> AccessibilityWindow::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    AccessibilityWindow window;
    window.title = r.lenient<std::string>("title");
    window.document = r.lenient<std::string>("document");
    window.frame = r.required<Rect>("frame");
    window.id = r.required<std::int64_t>("id");
    return r.finish([&] { return std::move(window); });
}

} // namespace quillory
