#include "elements/BrowserElementHandle.h"

#include "core/Text.h"

#include <algorithm>

namespace quillory {
namespace {

constexpr std::size_t storedTextLength = 250;

bool isAscii(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Node names and input types are ASCII nearly always, and ASCII folds alike either way; anything else goes
// through the full case mapping, under which a non-ASCII letter may fold to an ASCII one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b))
        return std::ranges::equal(a, b, [](char x, char y) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return lower(x) == lower(y);
        });
    return text::lowercased(a) == text::lowercased(b);
}

json::Value textOrEmpty(const std::optional<std::string>& s) { return json::encode(s.value_or("")); }

} // namespace

// --- BrowserElementNeighborStructure ------------------------------------------

BrowserElementNeighborStructure::BrowserElementNeighborStructure(
    std::string nodeName_, std::optional<std::string> textContent_, bool isTarget_,
    std::optional<std::string> ariaLabel_, std::optional<std::vector<BrowserElementNeighborStructurePtr>> children_)
    : nodeName(std::move(nodeName_)), textContent(std::move(textContent_)), isTarget(isTarget_),
      ariaLabel(std::move(ariaLabel_)), children(std::move(children_)) {}

json::Object BrowserElementNeighborStructure::toJson() const {
    json::ObjectWriter w;
    w.add("nodeName", nodeName).addIfPresent("textContent", textContent).add("isTarget", isTarget);
    w.addIfPresent("ariaLabel", ariaLabel);
    if (children)
        w.addValue("children", json::encodeArray(*children, [](const auto& child) { return json::Value(child->toJson()); }));
    return w.take();
}

json::Result<BrowserElementNeighborStructurePtr> BrowserElementNeighborStructure::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    auto nodeName = r.required<std::string>("nodeName");
    auto textContent = r.ifPresent<std::string>("textContent");
    auto isTarget = r.required<bool>("isTarget");
    auto ariaLabel = r.ifPresent<std::string>("ariaLabel");
    auto children = r.ifPresent("children", [](const json::Value& list) {
        return json::decodeArray(list, BrowserElementNeighborStructure::fromJson);
    });
    return r.finish([&] {
        return std::make_shared<const BrowserElementNeighborStructure>(std::move(nodeName), std::move(textContent),
                                                                       isTarget, std::move(ariaLabel),
                                                                       std::move(children));
    });
}

json::Object BrowserElementNeighborStructure::dictionaryRepresentation() const {
    json::ObjectWriter w;
    w.add("nodeName", nodeName).addValue("textContent", textOrEmpty(textContent)).add("isTarget", isTarget);
    w.addValue("ariaLabel", textOrEmpty(ariaLabel));
    if (children)
        w.addValue("children", json::encodeArray(*children, [](const auto& child) {
                       return json::Value(child->dictionaryRepresentation());
                   }));
    else
        w.add("children", "");
    return w.take();
}

// --- BrowserElementHandle ------------------------------------------------------

BrowserElementHandle::BrowserElementHandle(Fields fields) : f_(std::move(fields)) {
    if (equalsIgnoringCase(f_.nodeName, "INPUT") && f_.type && equalsIgnoringCase(*f_.type, "password"))
        f_.value.reset();
}

BrowserElementHandlePtr BrowserElementHandle::copy() const { return make(f_); }

json::Object BrowserElementHandle::toJson() const {
    json::ObjectWriter w;
    w.add("nodeName", f_.nodeName)
        .add("textContent", text::graphemePrefix(f_.textContent, storedTextLength))
        .addOrNull("userVisibleTextContent", f_.userVisibleTextContent)
        .addOrNull("placeholder", f_.placeholder)
        .addOrNull("type", f_.type)
        .addOrNull("href", f_.href)
        .addOrNull("value", f_.value)
        .addOrNull("name", f_.name)
        .addOrNull("ariaLabel", f_.ariaLabel);
    if (f_.identifyingNodeType) {
        w.add("identifyingNodeTypeString", f_.identifyingNodeType->typeString());
        if (auto payload = f_.identifyingNodeType->payloadHandle())
            w.addValue("identifyingNodeHandle", json::Value(payload->toJson()));
    }
    const auto structure = [](const BrowserElementNeighborStructurePtr& s) {
        return s ? json::Value(s->toJson()) : json::Value(nullptr);
    };
    w.addValue("parentStructure", structure(f_.parentStructure))
        .addValue("grandparentStructure", structure(f_.grandparentStructure))
        .addOrNull("nodeAdditionTriggeringActionID", f_.nodeAdditionTriggeringActionID)
        .add("pageAreaPortion", f_.pageAreaPortion)
        .addOrNull("uniqueRole", f_.uniqueRole)
        .add("uniqueClasses", f_.uniqueClasses);
    return w.take();
}

json::Result<BrowserElementHandlePtr> BrowserElementHandle::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    Fields f;
    f.nodeName = r.required<std::string>("nodeName");
    f.textContent = r.required<std::string>("textContent");
    f.userVisibleTextContent = r.lenient<std::string>("userVisibleTextContent");
    f.placeholder = r.requiredNullable<std::string>("placeholder");
    f.type = r.requiredNullable<std::string>("type");
    f.href = r.requiredNullable<std::string>("href");
    f.value = r.requiredNullable<std::string>("value");
    f.name = r.requiredNullable<std::string>("name");
    f.ariaLabel = r.lenient<std::string>("ariaLabel");
    if (auto typeString = r.lenient<std::string>("identifyingNodeTypeString"); typeString && r.ok()) {
        auto handle = r.lenient("identifyingNodeHandle", BrowserElementHandle::fromJson);
        f.identifyingNodeType = IdentifyingNodeType::make(*typeString, handle.value_or(nullptr));
        if (!f.identifyingNodeType) {
            if (IdentifyingNodeType::needsHandle(*typeString))
                r.fail("identifyingNodeHandle", "missing or unreadable handle for " + *typeString);
            else
                r.fail("identifyingNodeTypeString", "Unrecognized identifying node type: " + *typeString);
        }
    }
    const auto structure = [](const json::Value& s) { return BrowserElementNeighborStructure::fromJson(s); };
    f.parentStructure = r.lenient("parentStructure", structure).value_or(nullptr);
    f.grandparentStructure = r.lenient("grandparentStructure", structure).value_or(nullptr);
    f.nodeAdditionTriggeringActionID = r.lenient<Uuid>("nodeAdditionTriggeringActionID");
    f.pageAreaPortion = r.required<double>("pageAreaPortion");
    f.uniqueRole = r.lenient<std::string>("uniqueRole");
    f.uniqueClasses = r.required<std::vector<std::string>>("uniqueClasses");
    return r.finish([&] { return make(std::move(f)); });
}

json::Object BrowserElementHandle::dictionaryRepresentation() const {
    json::ObjectWriter w;
    w.add("nodeName", f_.nodeName)
        .add("textContent", f_.textContent)
        .addValue("placeholder", textOrEmpty(f_.placeholder))
        .addValue("type", textOrEmpty(f_.type))
        .addValue("href", textOrEmpty(f_.href))
        .addValue("value", textOrEmpty(f_.value))
        .addValue("name", textOrEmpty(f_.name))
        .addValue("ariaLabel", textOrEmpty(f_.ariaLabel));
    if (f_.identifyingNodeType) {
        w.add("identifyingNodeTypeString", f_.identifyingNodeType->typeString());
        if (auto payload = f_.identifyingNodeType->payloadHandle())
            w.addValue("identifyingNodeHandle", json::Value(payload->dictionaryRepresentation()));
        else
            w.add("identifyingNodeHandle", "");
    } else {
        w.add("identifyingNodeTypeString", "").add("identifyingNodeHandle", "");
    }
    const auto structure = [](const BrowserElementNeighborStructurePtr& s) {
        return s ? json::Value(s->dictionaryRepresentation()) : json::encode("");
    };
    w.addValue("parentStructure", structure(f_.parentStructure))
        .addValue("grandparentStructure", structure(f_.grandparentStructure))
        .addValue("nodeAdditionTriggeringActionID",
                  json::encode(f_.nodeAdditionTriggeringActionID ? f_.nodeAdditionTriggeringActionID->string() : ""))
        .add("pageAreaPortion", f_.pageAreaPortion)
        .addValue("uniqueRole", textOrEmpty(f_.uniqueRole))
        .add("uniqueClasses", f_.uniqueClasses);
    return w.take();
}

} // namespace quillory
