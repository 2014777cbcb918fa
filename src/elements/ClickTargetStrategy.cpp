#include "elements/ClickTargetStrategy.h"

#include "elements/ClickStrategyCoding.h"

#include <array>

namespace quillory {
namespace {

constexpr std::array<std::string_view, 5> caseNames{"neighborRelative", "element", "toggleableWordElement",
                                                    "screenRelative", "windowRelative"};

} // namespace

ClickTargetStrategy ClickTargetStrategy::plainCaseAt(std::size_t variantIndex) {
    switch (variantIndex) {
    case 1: return element();
    case 2: return toggleableWordElement();
    case 3: return screenRelative();
    default: return windowRelative();
    }
}

std::string_view ClickTargetStrategy::caseName() const { return caseNames[kind.index()]; }

bool operator==(const ClickTargetStrategy& a, const ClickTargetStrategy& b) { return clickstrategy::equal(a, b); }

json::Object ClickTargetStrategy::toJson() const { return clickstrategy::encode(*this, caseNames); }

json::Result<ClickTargetStrategy> ClickTargetStrategy::fromJson(const json::Value& v) {
    return clickstrategy::decode<ClickTargetStrategy>(v, caseNames);
}

std::string_view rawValue(MenuItemClickTargetStrategy strategy) {
    return strategy == MenuItemClickTargetStrategy::exactMatch ? "exactMatch" : "toggleableWordSuffix";
}

} // namespace quillory

namespace quillory::json {

Result<MenuItemClickTargetStrategy> Codec<MenuItemClickTargetStrategy>::decode(const Value& v) {
    auto text = Codec<std::string>::decode(v);
    if (!text) return std::unexpected(text.error());
    for (auto s : {MenuItemClickTargetStrategy::exactMatch, MenuItemClickTargetStrategy::toggleableWordSuffix})
        if (rawValue(s) == *text) return s;
    return std::unexpected(invalid("invalid MenuItemClickTargetStrategy: " + *text));
}

Value Codec<MenuItemClickTargetStrategy>::encode(MenuItemClickTargetStrategy strategy) {
    return Codec<std::string>::encode(rawValue(strategy));
}

} // namespace quillory::json
