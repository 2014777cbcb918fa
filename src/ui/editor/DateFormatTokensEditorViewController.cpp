#include "ui/editor/DateFormatTokensEditorViewController.h"

#include "core/Json.h"
#include "core/UniqueID.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <iterator>
#include <memory>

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
    if (!mainObjects_) return;
    objectWillChange.send();
    mainObjects_ = tokenObjects(dateFormat_);
}

platform::ViewNode DateFormatTokensEditorViewController::tokenField(std::string id, int tag,
                                                                    const std::vector<DateFormatTokenObject>& objects) {
    auto content = std::make_shared<platform::TokenFieldContent>();
    for (const auto& object : objects) {
        const auto shown = displayString(object);
        content->items.push_back({shown ? *shown : std::get<std::string>(object), style(object) == DateFormatTokenStyle::squared});
    }
    content->editable = tag == mainFieldTag;
    // Indices name the objects of this render, which the handlers keep.
    content->copy = [objects](const std::vector<std::size_t>& indices) {
        std::vector<DateFormatTokenObject> selected;
        for (const auto i : indices)
            if (i < objects.size()) selected.push_back(objects[i]);
        return writeRepresentedObjects(selected);
    };
    content->paste = [this, tag](std::size_t index, const std::string& text) {
        auto added = shouldAddObjects(tag, readFromPasteboard(text));
        if (added.empty() || !mainObjects_) return false;
        auto current = *mainObjects_;
        const auto at = current.begin() + static_cast<std::ptrdiff_t>(std::min(index, current.size()));
        current.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        controlTextDidChange(std::move(current));
        return true;
    };
    if (tag == mainFieldTag) {
        content->edited = [this, objects](const std::vector<platform::TokenFieldEdit>& edits) {
            std::vector<DateFormatTokenObject> edited;
            for (const auto& edit : edits) {
                if (const auto* kept = std::get_if<std::size_t>(&edit)) {
                    if (*kept < objects.size()) edited.push_back(objects[*kept]);
                } else {
                    edited.emplace_back(std::get<std::string>(edit));
                }
            }
            controlTextDidChange(std::move(edited));
        };
    }
    if (hasMenu(tag))
        content->menu = [this, objects](std::size_t index) {
            return index < objects.size() ? menuFor(objects[index]) : std::nullopt;
        };
    platform::ViewNode field{.kind = platform::ViewKind::tokenField, .id = std::move(id)};
    field.attrs.tag = tag;
    field.tokenField = std::move(content);
    return field;
}

platform::ViewNode DateFormatTokensEditorViewController::render() {
    using platform::ViewKind;
    using platform::ViewNode;
    if (!mainObjects_) buildViews();
    auto text = [](std::string id, std::string title, double width, double leading = 0) {
        ViewNode label{.kind = ViewKind::text, .id = std::move(id)};
        label.attrs.text = std::move(title);
        label.attrs.frame.width = width;
        label.attrs.padding.leading = leading;
        label.attrs.alignment = platform::Alignment::leading;
        return label;
    };
    auto sized = [](ViewNode node, double width, std::optional<double> height = std::nullopt) {
        node.attrs.frame.width = width;
        node.attrs.frame.height = height;
        return node;
    };
    auto row = [](std::string id, std::vector<ViewNode> children) {
        ViewNode stack{.kind = ViewKind::hstack, .id = std::move(id), .children = std::move(children)};
        stack.attrs.frame.width = 324;
        stack.attrs.frame.height = 24;
        stack.attrs.alignment = platform::Alignment::top;
        return stack;
    };

    ViewNode main = tokenField("mainTokenField", mainFieldTag, *mainObjects_);
    main.attrs.frame.maxWidth = platform::Frame::infinity;
    main.attrs.focused = true;
    ViewNode help = text("prototypeHelpLabel", "Drag date elements to create a custom format", 332, 4);
    help.attrs.font = platform::FontSpec{"Helvetica Neue", 12};
    help.attrs.padding.top = 12;

    ViewNode section{.kind = ViewKind::vstack, .id = "prototypeSectionContainer"};
    section.attrs.background = "wellBackground";
    section.attrs.cornerRadius = 4;
    section.attrs.frame.width = 332;
    section.attrs.frame.height = 58;
    section.attrs.padding.top = 8;
    section.attrs.padding.leading = 8;
    section.attrs.alignment = platform::Alignment::topLeading;
    section.children.push_back(row("firstRowTokenFieldsView",
                                   {text("weekdayFieldLabel", "Day of week", 95), sized(tokenField("weekdayTokenField", prototypeFieldTag, prototypes_[0]), 95),
                                    text("monthFieldLabel", "Month", 55, 12), sized(tokenField("monthTokenField", prototypeFieldTag, prototypes_[1]), 95)}));
    section.children.push_back(row("secondRowTokenFieldsView",
                                   {text("dayFieldLabel", "Day of month", 95), sized(tokenField("dayTokenField", prototypeFieldTag, prototypes_[2]), 95),
                                    text("yearFieldLabel", "Year", 55, 12), sized(tokenField("yearTokenField", prototypeFieldTag, prototypes_[3]), 95)}));

    ViewNode container{.kind = ViewKind::vstack, .id = "containerView", .children = {std::move(main), std::move(help), std::move(section)}};
    container.attrs.alignment = platform::Alignment::leading;
    container.attrs.frame.height = 120;
    container.attrs.frame.maxWidth = platform::Frame::infinity;  // from the root's leading to its trailing inset
    ViewNode root{.kind = ViewKind::vstack, .id = "dateFormatTokensEditor", .children = {std::move(container)}};
    root.attrs.frame.width = 500;
    root.attrs.frame.height = 140;
    root.attrs.alignment = platform::Alignment::topLeading;
    root.attrs.padding = {16, 12, 0, 12};
    root.attrs.endEditingClick = endEditingClick_;
    root.on.tap = [this](const platform::TapEvent& click) { mouseDown(click.event.location); };
    return root;
}

void DateFormatTokensEditorViewController::mouseDown(Point location) {
    // The toolkit knows which field has the focus and where it is: the next render asks it to end the editing.
    objectWillChange.send();
    endEditingClick_ = {endEditingClick_.count + 1, location};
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
    objectWillChange.send();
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
    objectWillChange.send();
    for (auto& object : *mainObjects_) {
        const auto* existing = std::get_if<IdentifiableDateFormatPart>(&object);
        if (existing && existing->id == token->id) object = freshToken(replacement);
    }
    updateDateFormatFromTokens();
}

} // namespace quillory
