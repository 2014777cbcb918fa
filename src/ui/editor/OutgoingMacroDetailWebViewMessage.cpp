#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"

namespace quillory {

std::string messageText(const json::Object& message) {
    std::string text = json::serialize(json::Value(message));
    // Both are allowed raw in JSON strings but end a line in older JavaScript.
    std::size_t at = text.find('\xE2');
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find('\xE2', at + 1)) {
        if (at + 2 >= text.size() || text[at + 1] != '\x80' || (text[at + 2] != '\xA8' && text[at + 2] != '\xA9'))
            continue;
        out.append(text, from, at - from);
        out += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        from = at + 3;
        at += 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string onMessageFromAppCall(std::string_view messageText) {
    std::string source = "window.onMessageFromApp(";
    source.reserve(source.size() + messageText.size() + 1);
    source += messageText;
    source += ')';
    return source;
}

json::Object EnterActionEditModeMessage::toJson() const {
    return json::ObjectWriter().add("type", std::string(type)).add("actionID", actionID).take();
}

json::Object ReportAppleScriptCompilationResults::toJson() const {
    json::ObjectWriter writer;
    writer.add("type", std::string(type)).add("actionID", actionID);
    writer.addIfPresent("richTextHTML", richTextHTML).addIfPresent("errorMessage", errorMessage);
    if (errorRange) {
        json::Array range;
        range.emplace_back(static_cast<std::uint64_t>(errorRange->location));
        range.emplace_back(static_cast<std::uint64_t>(errorRange->length));
        writer.addValue("errorRange", json::Value(std::move(range)));
    }
    return writer.take();
}

json::Object KeystrokeMonitoringStoppedMessage::toJson() const {
    return json::ObjectWriter().add("type", std::string(type)).add("actionID", actionID).take();
}

json::Object ReportUpdatedKeystrokeMessage::toJson() const {
    return json::ObjectWriter()
        .add("type", std::string(type))
        .addIfPresent("keyString", keyString)
        .add("modifiers", modifiers)
        .take();
}

json::Object CacheAppScopeIconImageMessage::toJson() const {
    return json::ObjectWriter()
        .add("type", std::string(type))
        .add("scopeType", scopeType)
        .add("identifier", identifier)
        .add("imageURLString", imageURLString)
        .take();
}

std::string htmlDocument(std::string_view text) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><pre>";
    for (char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c;
        }
    }
    html += "</pre></body></html>";
    return html;
}

} // namespace quillory
