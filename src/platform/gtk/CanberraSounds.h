#pragma once

#include "platform/Sounds.h"

#include <mutex>
#include <optional>
#include <string_view>

struct ca_context;

namespace quillory::gtk {

// The program's named sounds as event sounds of the freedesktop sound theme, through libcanberra: "Bottle" is
// the theme's "complete". Without a sound server or device `play` reports false, at once. Thread-safe.
class CanberraSounds final : public platform::Sounds {
public:
    CanberraSounds();
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    bool play(std::string_view name) override;

    // The theme's event sound for one of the program's sound names; none for a name it does not know.
    static std::optional<std::string_view> eventId(std::string_view name);

private:
    std::mutex mutex_;
    ca_context* context_ = nullptr;
};

} // namespace quillory::gtk
