#include "actions/MenuBarItemSelectAction.h"

#include "actions/MenuPath.h"
#include "actions/StepDescription.h"
#include "core/Localizer.h"
#include "core/Text.h"
#include "elements/Redaction.h"
#include "elements/ToggleableWordPair.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
namespace {

// "Click", or "click" inside a sentence; with modifiers their key names lead ("Alt+click"), capitalised anywhere.
std::string clickWording(const ModifierSet& modifiers, bool insideSentence) {
    if (modifiers.empty()) return insideSentence ? localized("click") : localized("Click");
    return Localizer::fill(localized("%@+click"), displayWords(std::nullopt, modifiers));
}

std::string handleDebugText(const TopLevelMenuBarItemHandle& handle) {
    std::optional<std::string> identifier;
    if (const auto& a = handle.attributeIdentifier)
        identifier = fmt::format("AttributeIdentifier(attribute: \"{}\", value: \"{}\")", a->attribute,
                                 attributeTextForDebug(a->attribute, a->value));
    return fmt::format("TopLevelMenuBarItemHandle(attributeIdentifier: {}, isExtra: {})",
                       optionalDescription(identifier), handle.isExtra);
}

} // namespace

MenuBarItemSelectAction::MenuBarItemSelectAction(TopLevelMenuBarItemHandle topLevelMenuBarItemHandle,
                                                 std::vector<std::string> menuItemPath,
                                                 MenuItemClickTargetStrategy clickTargetStrategy,
                                                 ModifierSet activeModifiers, std::uint64_t waitTime,
                                                 std::optional<AccessibilityApp> app, std::string ownBundleIdentifier)
    : StepKindBase(waitTime),
      topLevelMenuBarItemHandle_(std::move(topLevelMenuBarItemHandle)),
      menuItemPath_(std::move(menuItemPath)),
      clickTargetStrategy_(*this, clickTargetStrategy),
      activeModifiers_(std::move(activeModifiers)),
      app_(std::move(app)),
      ownBundleIdentifier_(std::move(ownBundleIdentifier)) {}

json::Result<std::shared_ptr<MenuBarItemSelectAction>> MenuBarItemSelectAction::fromJson(
    const json::Object& object, std::string ownBundleIdentifier) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto handle = r.required<TopLevelMenuBarItemHandle>("topLevelMenuBarItemHandle");
    auto path = r.required<std::vector<std::string>>("menuItemPath");
    auto strategy = r.required<MenuItemClickTargetStrategy>("clickTargetStrategy");
    auto activeModifiers = r.required<ModifierSet>("activeModifiers");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<MenuBarItemSelectAction>(std::move(handle), std::move(path), strategy,
                                                              std::move(activeModifiers), waitTime, std::move(app),
                                                              std::move(ownBundleIdentifier));
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

json::Object MenuBarItemSelectAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("topLevelMenuBarItemHandle", topLevelMenuBarItemHandle_)
        .add("menuItemPath", menuItemPath_)
        .add("clickTargetStrategy", clickTargetStrategy())
        .add("activeModifiers", activeModifiers_)
        .add("waitTime", waitTime())
        .addOrNull("app", app_)
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::shared_ptr<Action> MenuBarItemSelectAction::copy() const {
    auto step = std::make_shared<MenuBarItemSelectAction>(topLevelMenuBarItemHandle_, menuItemPath_,
                                                          clickTargetStrategy(), activeModifiers_, waitTime(), app_,
                                                          ownBundleIdentifier_);
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

bool MenuBarItemSelectAction::isAppleMenu() const {
    const auto& identifier = topLevelMenuBarItemHandle_.attributeIdentifier;
    return identifier && identifier->attribute == "AXTitle" && identifier->value == "Apple" &&
           !topLevelMenuBarItemHandle_.isExtra;
}

AppScope MenuBarItemSelectAction::scope() const {
    if (isAppleMenu()) return AppScope::app(AccessibilityApp::appleMenuBar(ownBundleIdentifier_));
    return appRuleScope(app_);
}

std::string MenuBarItemSelectAction::title() const {
    const std::string wording = clickWording(activeModifiers_, false);
    const auto& identifier = topLevelMenuBarItemHandle_.attributeIdentifier;
    if (identifier && !identifier->value.empty()) {
        std::vector<std::string> titles{identifier->value};
        titles.insert(titles.end(), menuItemPath_.begin(), menuItemPath_.end());
        return wording + " " + joinedMenuPath(titles);
    }
    if (!app_) return wording + " " + joinedMenuPath(menuItemPath_);
    return Localizer::fill(localized("In the \"%@\" menu bar item, %@ %@"), app_->userVisibleName(),
                           clickWording(activeModifiers_, true), joinedMenuPath(menuItemPath_));
}

std::string MenuBarItemSelectAction::toggleableWordLastMenuItemPathElement() const {
    if (menuItemPath_.empty()) return {};
    const std::string& last = menuItemPath_.back();
    const std::optional<ToggleableWordPair> pair = toggleableWordPair(last);
    return pair ? toggleableWordLabel(*pair, last) : std::string();
}

std::string MenuBarItemSelectAction::description() const {
    return fmt::format("<MenuBarItemSelectAction \n\t topLevelMenuBarItemHandle={} \n\t path='{}' \n\t "
                       "clickTargetStrategy={} \n\t activeModifiers={} \n\t waitTime={}>",
                       handleDebugText(topLevelMenuBarItemHandle_), joinedMenuPath(menuItemPath_),
                       rawValue(clickTargetStrategy()), modifierSetDebugText(activeModifiers_), waitTime());
}

} // namespace quillory
