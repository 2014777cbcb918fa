#include "ui/editor/DateFormatTokensEditorViewController.h"

#include "core/Json.h"
#include "core/UniqueID.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace quillory {
namespace {

std::optional<DateFormatField> fieldOf(const IdentifiableDateFormatPart& token) {
    const auto* field = std::get_if<DateFormatPart::DateField>(&token.dateFormatPart.value);
    return field ? std::optional(field->field) : std::nullopt;
}

std::optional<DateFormatField> fieldOf(const DateFormatTokenObject& object) {
    const auto* token = std::get_if<IdentifiableDateFormatPart>(&object);
    return token ? fieldOf(*token) : std::nullopt;
}

DateFormat formatOf(const std::vector<DateFormatTokenObject>& objects) {
    DateFormat format;
    for (const auto& object : objects) {
        if (const auto* token = std::get_if<IdentifiableDateFormatPart>(&object))
            format.parts.push_back(token->dateFormatPart);
        else
            format.parts.push_back(DateFormatPart::rawString(std::get<std::string>(object)));
    }
    return format;
}

IdentifiableDateFormatPart freshToken(DateFormatField field) { return {nextUniqueID(), DateFormatPart::dateField(field)}; }

} // namespace

DateFormatTokensEditorViewController::DateFormatTokensEditorViewController(DateFormat dateFormat,
                                                                           std::function<void(const DateFormat&)> onChange,
                                                                           const Clock& clock, const LocaleSettings& locale)
    : dateFormat_(std::move(dateFormat)), onChange_(std::move(onChange)), clock_(clock), locale_(locale) {}

void DateFormatTokensEditorViewController::buildViews() {
    mainObjects_ = tokenObjects(dateFormat_);
    prototypes_.clear();
    for (const auto field : {DateFormatField::weekdayFull, DateFormatField::monthFull, DateFormatField::dayOrdinal, DateFormatField::year})
        prototypes_.push_back({freshToken(field)});
}

const std::vector<DateFormatTokenObject>& DateFormatTokensEditorViewController::mainObjects() const {
    static const std::vector<DateFormatTokenObject> none;
    return mainObjects_ ? *mainObjects_ : none;
}

void DateFormatTokensEditorViewController::setDateFormat(DateFormat format) {
    dateFormat_ = std::move(format);
    // An undo may set the format once the popover has gone; the views show it when they are built.
    if (mainObjects_) mainObjects_ = tokenObjects(dateFormat_);
}

std::vector<DateFormatTokenObject> DateFormatTokensEditorViewController::tokenObjects(const DateFormat& format) const {
    std::vector<DateFormatTokenObject> objects;
    for (const auto& part : format.parts) {
        if (const auto* literal = std::get_if<DateFormatPart::RawString>(&part.value))
            objects.emplace_back(literal->text);
        else
            objects.emplace_back(IdentifiableDateFormatPart{nextUniqueID(), part});
    }
    return objects;
}

std::optional<std::string> DateFormatTokensEditorViewController::displayString(const DateFormatTokenObject& object) const {
    const auto* token = std::get_if<IdentifiableDateFormatPart>(&object);
    if (!token) return std::nullopt;
    return token->dateFormatPart.textFor(clock_.wallNow(), locale_);
}

DateFormatTokenStyle DateFormatTokensEditorViewController::style(const DateFormatTokenObject& object) {
    return std::holds_alternative<IdentifiableDateFormatPart>(object) ? DateFormatTokenStyle::squared : DateFormatTokenStyle::none;
}

std::optional<platform::Menu> DateFormatTokensEditorViewController::menuFor(const DateFormatTokenObject& object) {
    const auto field = fieldOf(object);
    if (!field) return std::nullopt;
    platform::Menu menu{.title = "Alternatives"};
    const auto now = clock_.wallNow();
    const auto forms = alternatives(*field);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        platform::MenuItem item;
        item.title = textFor(forms[i], now, locale_);
        const bool padded = forms[i] == DateFormatField::monthNumberZeroPadded || forms[i] == DateFormatField::dayZeroPadded;
        if (padded && !item.title.starts_with('0')) item.title += " (leading 0)";
        item.tag = static_cast<int>(i);
        item.representedObject = std::get<IdentifiableDateFormatPart>(object);
        item.state = forms[i] == *field ? platform::CheckState::on : platform::CheckState::off;
        item.onSelect = [this](const platform::MenuItem& chosen) { tokenAlternativeMenuItemSelected(chosen); };
        menu.items.push_back(std::move(item));
    }
    return menu;
}

std::vector<DateFormatTokenObject> DateFormatTokensEditorViewController::shouldAddObjects(int fieldTag,
                                                                                          std::vector<DateFormatTokenObject> objects) {
    if (fieldTag != mainFieldTag) return {};
    return objects;
}

std::string DateFormatTokensEditorViewController::writeRepresentedObjects(const std::vector<DateFormatTokenObject>& objects) {
    return boost::json::serialize(formatOf(objects).toJson());
}

std::vector<DateFormatTokenObject> DateFormatTokensEditorViewController::readFromPasteboard(const std::optional<std::string>& plainText) const {
    if (!plainText) return {};
    boost::system::error_code error;
    const auto parsed = boost::json::parse(*plainText, error);
    if (error) return {};
    const auto format = DateFormat::fromJson(parsed);
    if (!format) return {};
    return tokenObjects(*format);
}

void DateFormatTokensEditorViewController::controlTextDidChange(std::vector<DateFormatTokenObject> objects) {
    mainObjects_ = std::move(objects);
    updateDateFormatFromTokens();
}

void DateFormatTokensEditorViewController::updateDateFormatFromTokens() {
    if (!mainObjects_) return;
    dateFormat_ = formatOf(*mainObjects_);
    if (onChange_) onChange_(dateFormat_);
}

void DateFormatTokensEditorViewController::tokenAlternativeMenuItemSelected(const platform::MenuItem& item) {
    const auto* token = std::any_cast<IdentifiableDateFormatPart>(&item.representedObject);
    if (!token || !mainObjects_) return;
    const auto field = fieldOf(*token);
    if (!field) return;
    const auto forms = alternatives(*field);
    if (item.tag < 0 || static_cast<std::size_t>(item.tag) >= forms.size()) return;
    const auto replacement = forms[static_cast<std::size_t>(item.tag)];
    for (auto& object : *mainObjects_) {
        const auto* existing = std::get_if<IdentifiableDateFormatPart>(&object);
        if (existing && existing->id == token->id) object = freshToken(replacement);
    }
    updateDateFormatFromTokens();
}

} // namespace quillory
