#include "core/Localizer.h"

namespace quillory {

std::string Localizer::text(std::string_view key, std::string_view /*comment*/, std::string_view table) const {
    if (lookup_)
        if (auto translated = lookup_(table, key)) return *translated;
    return std::string(key);
}

std::string Localizer::fillTexts(std::string_view format, std::span<const std::string> arguments) {
    static constexpr std::string_view conversions[] = {"lld", "llu", "ld", "lu", "d", "u", "i", "@"};
    std::string out;
    out.reserve(format.size());
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Optional position "n$", then the conversion.
        std::size_t j = i + 1;
        std::size_t position = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && position < 1000)
            position = position * 10 + static_cast<std::size_t>(format[j++] - '0');
        bool positional = position > 0 && j < format.size() && format[j] == '$';
        if (positional)
            ++j;
        else
            j = i + 1;
        std::size_t length = 0;
        for (auto conversion : conversions)
            if (format.substr(j).starts_with(conversion)) {
                length = conversion.size();
                break;
            }
        std::size_t index = positional ? position - 1 : nextArgument;
        if (length == 0 || index >= arguments.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.append(arguments[index]);
        if (!positional) ++nextArgument;
        i = j + length;
    }
    return out;
}

} // namespace quillory
