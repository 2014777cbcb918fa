#include "input/Event.h"

namespace quillory {

std::string Event::description(const LocaleSettings& locale) const {
    // Appended piece by piece: a final reduction describes every event once per stage.
    std::string text = "<" + typeName();
    text += eventDescriptionSeparator;
    text += "timestamp=";
    text += locale.format(timestamp(), "y-MM-dd H:m:ss.SSSS");
    text += eventDescriptionSeparator;
    bool first = true;
    for (const auto& [name, value] : properties()) {
        if (!first) text += eventDescriptionSeparator;
        first = false;
        text += name;
        text += '=';
        text += value;
    }
    text += '>';
    return text;
}

} // namespace quillory
