#pragma once

#include "core/Published.h"
#include "model/Action.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <utility>

namespace quillory {

// The key and active modifiers every keystroke kind keeps: published on the step, each change stamped on it.
class KeystrokeFields : public KeystrokeAction {
public:
    KeyboardKey key() const override { return key_; }
    void setKey(KeyboardKey key) override {
        noteChange();
        key_ = key;
    }
    ModifierSet activeModifiers() const override { return activeModifiers_; }
    void setActiveModifiers(ModifierSet modifiers) override {
        noteChange();
        activeModifiers_ = std::move(modifiers);
    }

protected:
    KeystrokeFields(ObservableObject& owner, KeyboardKey key, ModifierSet activeModifiers)
        : key_(owner, key), activeModifiers_(owner, std::move(activeModifiers)) {}

    Published<KeyboardKey> key_;
    Published<ModifierSet> activeModifiers_;
};

} // namespace quillory
