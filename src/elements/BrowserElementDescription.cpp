// The phrases that name a web page element to the user.
#include "elements/BrowserElementHandle.h"

#include "elements/ElementText.h"
#include "elements/ToggleableWordPair.h"
#include "model/Localized.h"
#include "core/Text.h"

namespace quillory {
namespace {

std::string firstLineIf(bool firstLineOnly, std::string cleaned) {
    if (!firstLineOnly) return cleaned;
    const auto at = cleaned.find("\u23CE");
    if (at != std::string::npos) cleaned.erase(at);
    return cleaned;
}

bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

} // namespace

std::optional<std::string> BrowserElementHandle::elementNoun(std::string_view tagName) {
    if (tagName == "A") return localized("link");
    if (tagName == "IMG") return localized("image");
    if (tagName == "SPAN") return localized("text");
    if (tagName == "UL" || tagName == "OL") return localized("list");
    if (tagName == "BUTTON") return localized("button");
    if (tagName == "LI") return localized("item");
    if (tagName == "TEXTAREA") return localized("text area");
    return std::nullopt;
}

std::string BrowserElementHandle::inputNoun() const {
    if (f_.nodeName != "INPUT") return "";
    if (!f_.type) return "input";
    const std::string& t = *f_.type;
    if (t == "button" || t == "file" || t == "radio") return localized("button");
    if (t == "submit") return localized("Submit button");
    if (t == "checkbox") return localized("checkbox");
    for (std::string_view field : {"date", "email", "datetime-local", "month", "number", "password", "search", "tel",
                                   "text", "time", "url"})
        if (t == field) return localized("field");
    return localized("input");
}

std::string BrowserElementHandle::elementDescription(bool quoted, bool firstLineOnly) const {
    const std::string the = localized("the ");
    const auto nounOrTagName = [this] {
        return elementNoun(f_.nodeName).value_or(text::lowercased(f_.nodeName));
    };
    const std::string text =
        firstLineIf(firstLineOnly, cleanedBrowserElementText(f_.userVisibleTextContent.value_or(f_.textContent)));

    std::string phrase;
    const auto* byLabel =
        f_.identifyingNodeType ? std::get_if<IdentifyingNodeType::InputIdentifiedByLabel>(&f_.identifyingNodeType->kind)
                               : nullptr;
    if (byLabel && byLabel->label) {
        std::optional<std::string> x = firstLineIf(firstLineOnly, cleanedBrowserElementText(byLabel->label->textContent()));
        if (x->empty()) x = hasText(f_.placeholder) ? f_.placeholder : std::nullopt;
        std::string noun;
        if (f_.nodeName == "INPUT")
            noun = inputNoun();
        else if (f_.nodeName == "TEXTAREA")
            noun = "text area";
        else
            noun = nounOrTagName();
        phrase = x ? the + quotedIf(quoted, *x) + " " + noun : the + noun;
    } else if (f_.pageAreaPortion > 0.5) {
        phrase = localized("the background of the page");
    } else if (hasText(f_.ariaLabel)) {
        phrase = quotedIf(quoted, cleanedBrowserElementText(*f_.ariaLabel));
    } else if (!text.empty()) {
        phrase = quotedIf(quoted, text);
    } else {
        const std::optional<std::string>& p = f_.placeholder ? f_.placeholder : f_.ariaLabel;
        if (f_.nodeName == "TEXTAREA")
            phrase = p ? the + quotedIf(quoted, *p) + " " + localized("text area") : the + *elementNoun("TEXTAREA");
        else if (f_.nodeName == "INPUT")
            phrase = p ? the + quotedIf(quoted, *p) + " " + inputNoun() : the + inputNoun();
        else
            phrase = the + nounOrTagName();
    }
    return collapsedWhiteSpace(phrase);
}

std::optional<std::string> BrowserElementHandle::toggleableWordDescription() const {
    if (f_.identifyingNodeType) return std::nullopt;
    const std::string& label = f_.ariaLabel ? *f_.ariaLabel : f_.textContent;
    const auto pair = toggleableWordPair(label);
    if (!pair) return std::nullopt;
    return toggleableWordLabel(*pair, cleanedBrowserElementText(label));
}

} // namespace quillory
