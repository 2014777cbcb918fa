#pragma once

// User-visible texts are looked up by their English text. Without a
// translation the English text is the result.

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillory {

class Localizer {
public:
    // A translation of `key` from the named table ("" is the main table), or none.
    using Lookup = std::function<std::optional<std::string>(std::string_view table, std::string_view key)>;

    Localizer() = default;
    explicit Localizer(Lookup lookup) : lookup_(std::move(lookup)) {}

    // The comment tells translators what the text is for; lookups ignore it.
    std::string text(std::string_view key, std::string_view comment, std::string_view table = "") const;

    // Fills %@, %d, %ld and %lld (and %u, %lu, %llu) with the arguments in
    // order, or by position as in %2$@; %% is a percent sign. A placeholder
    // without an argument stays as written, and an argument's own text is
    // never filled again.
    template <class... Args> static std::string fill(std::string_view format, const Args&... args) {
        const std::string texts[] = {fmt::format("{}", args)..., std::string()};
        return fillTexts(format, std::span<const std::string>(texts, sizeof...(Args)));
    }
    static std::string fillTexts(std::string_view format, std::span<const std::string> arguments);

private:
    Lookup lookup_;
};

} // namespace quillory
