#include "input/Event.h"

namespace quillory {

std::string Event::description(const LocaleSettings& locale) const {
    std::string text = "<" + typeName();
    text += eventDescriptionSeparator;
    text += "timestamp=" + locale.format(timestamp(), "y-MM-dd H:m:ss.SSSS");
    text += eventDescriptionSeparator;
    bool first = true;
    for (const auto& [name, value] : properties()) {
        if (!first) text += eventDescriptionSeparator;
        first = false;
        text += name + "=" + value;
    }
    return text + ">";
}

} // namespace quillory
