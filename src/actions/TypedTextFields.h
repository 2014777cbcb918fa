#pragma once

#include "core/Published.h"
#include "model/Action.h"

#include <string>
#include <utility>
#include <vector>

namespace quillory {

// The typed pieces every text kind keeps: published on the step, each change stamped on it.
class TypedTextFields : public DateFormattableAction {
public:
    const std::vector<std::string>& keyStrings() const { return keyStrings_; }
    void setKeyStrings(std::vector<std::string> pieces) {
        noteChange();
        keyStrings_ = std::move(pieces);
    }
    // In place, announced like setKeyStrings: the recorder types into one step key by key.
    void appendKeyString(std::string piece) {
        keyStrings_.modify([&](auto& pieces) { pieces.push_back(std::move(piece)); });
    }
    void removeLastKeyString() {
        keyStrings_.modify([](auto& pieces) { pieces.pop_back(); });
    }

protected:
    TypedTextFields(ObservableObject& owner, std::vector<std::string> keyStrings)
        : keyStrings_(owner, std::move(keyStrings)) {}

    Published<std::vector<std::string>> keyStrings_;
};

} // namespace quillory
