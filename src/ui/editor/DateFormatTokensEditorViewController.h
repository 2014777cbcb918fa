#pragma once

#include "core/Clock.h"
#include "core/Published.h"
#include "core/LocaleSettings.h"
#include "model/DateFormat.h"
#include "platform/Menus.h"
#include "platform/ViewTree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

// A date-part token: its id tells two tokens of the same field apart, and is never reused.
struct IdentifiableDateFormatPart {
    std::int64_t id = 0;
    DateFormatPart dateFormatPart;
};

// What a token field holds: date-part tokens, and literal text typed between them.
using DateFormatTokenObject = std::variant<IdentifiableDateFormatPart, std::string>;

enum class DateFormatTokenStyle { squared, none };

// The editor of an insert-date step's custom format: the main token field holds the format, four prototype fields
// offer one token per group of date fields to drag in, and each token offers its group's other forms. Every change
// leaves through `onChange`; the editor never touches the step. A host that observes the editor renders it again
// after every change of its fields. Main queue only.
class DateFormatTokensEditorViewController : public ObservableObject {
public:
    // The field's tag: the main field is 1, the four prototype fields 0.
    static constexpr int mainFieldTag = 1;
    static constexpr int prototypeFieldTag = 0;

    DateFormatTokensEditorViewController(DateFormat dateFormat, std::function<void(const DateFormat&)> onChange,
                                         const Clock& clock, const LocaleSettings& locale);

    const DateFormat& dateFormat() const { return dateFormat_; }
    // Refills the main field without reporting a change. Before the views exist it only stores the format.
    void setDateFormat(DateFormat format);
    // Makes the fields from the stored format.
    void buildViews();
    bool viewsBuilt() const { return mainObjects_.has_value(); }
    // The editor's views: the main token field, the help label and the prototype section. Builds the fields first
    // when they are not built yet.
    platform::ViewNode render();

    const std::vector<DateFormatTokenObject>& mainObjects() const;
    // The prototype fields' tokens, in the order weekday, month, day, year.
    const std::vector<DateFormatTokenObject>& prototypeObjects(std::size_t field) const { return prototypes_.at(field); }

    // Token-field delegate.
    std::optional<std::string> displayString(const DateFormatTokenObject& object) const;
    static DateFormatTokenStyle style(const DateFormatTokenObject& object);
    static bool hasMenu(int fieldTag) { return fieldTag == mainFieldTag; }
    std::optional<platform::Menu> menuFor(const DateFormatTokenObject& object);
    static std::vector<DateFormatTokenObject> shouldAddObjects(int fieldTag, std::vector<DateFormatTokenObject> objects);
    // The objects as the JSON text of a format, for the pasteboard's plain text; fresh tokens back from it.
    static std::string writeRepresentedObjects(const std::vector<DateFormatTokenObject>& objects);
    std::vector<DateFormatTokenObject> readFromPasteboard(const std::optional<std::string>& plainText) const;

    // The main field's objects after an edit.
    void controlTextDidChange(std::vector<DateFormatTokenObject> objects);
    void tokenAlternativeMenuItemSelected(const platform::MenuItem& item);

    std::vector<DateFormatTokenObject> tokenObjects(const DateFormat& format) const;

    // A click on the editor, at `location` on the screen: when it fell outside the field being edited, that field
    // stops being edited. Nothing of the format changes.
    void mouseDown(Point location);

private:
    void updateDateFormatFromTokens();
    platform::ViewNode tokenField(std::string id, int tag, const std::vector<DateFormatTokenObject>& objects);

    DateFormat dateFormat_;
    std::function<void(const DateFormat&)> onChange_;
    const Clock& clock_;
    const LocaleSettings& locale_;
    platform::Attributes::EndEditingClick endEditingClick_;
    std::optional<std::vector<DateFormatTokenObject>> mainObjects_;
    std::vector<std::vector<DateFormatTokenObject>> prototypes_;
};

} // namespace quillory
