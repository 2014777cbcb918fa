#pragma once

namespace quillory {

// The store's saving as the model sees it: takes a snapshot and writes it in the background. Failures are
// the store's to log; the caller never hears of them.
class MacroSaver {
public:
    virtual ~MacroSaver() = default;
    virtual void save() = 0;
};

} // namespace quillory
