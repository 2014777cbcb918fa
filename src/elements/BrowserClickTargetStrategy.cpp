#include "elements/BrowserClickTargetStrategy.h"

#include "elements/ClickStrategyCoding.h"

#include <array>

namespace quillory {
namespace {

constexpr std::array<std::string_view, 5> caseNames{"neighborRelative", "element", "elementFullText",
                                                    "toggleableWordElement", "listElement"};

} // namespace

BrowserClickTargetStrategy BrowserClickTargetStrategy::plainCaseAt(std::size_t variantIndex) {
    switch (variantIndex) {
    case 1: return element();
    case 2: return elementFullText();
    case 3: return toggleableWordElement();
    default: return listElement();
    }
}

std::string_view BrowserClickTargetStrategy::caseName() const { return caseNames[kind.index()]; }

bool operator==(const BrowserClickTargetStrategy& a, const BrowserClickTargetStrategy& b) {
    return clickstrategy::equal(a, b);
}

json::Object BrowserClickTargetStrategy::toJson() const { return clickstrategy::encode(*this, caseNames); }

json::Result<BrowserClickTargetStrategy> BrowserClickTargetStrategy::fromJson(const json::Value& v) {
    return clickstrategy::decode<BrowserClickTargetStrategy>(v, caseNames);
}

} // namespace quillory
