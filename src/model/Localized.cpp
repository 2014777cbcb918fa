#include "model/Localized.h"

namespace quillory {
namespace {
const Localizer englishOnly;
const Localizer* current = &englishOnly;
} // namespace

std::string localized(std::string_view key, std::string_view comment) { return current->text(key, comment); }

void useLocalizer(const Localizer& localizer) { current = &localizer; }

void useEnglishTexts() { current = &englishOnly; }

} // namespace quillory
