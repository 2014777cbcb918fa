#include "ui/editor/ClickTargetMenus.h"

#include "core/Text.h"
#include "elements/ListElementIdentifier.h"
#include "ui/editor/MenuItems.h"
#include "elements/AccessibilityRole.h"
#include "elements/ToggleableWordPair.h"

#include <algorithm>

namespace quillory {
namespace {

using platform::Menu;
using platform::MenuItem;

constexpr std::string_view returnSymbol = "\u23CE";
constexpr std::string_view ellipsis = "\u2026";
constexpr std::size_t longestElementTitle = 49;

// Neighbours as the menus list them: above, below, left of, right of.
int edgeRank(Edge edge) {
    switch (edge) {
    case Edge::bottom: return 0;
    case Edge::top: return 1;
    case Edge::trailing: return 2;
    case Edge::leading: return 3;
    }
    return 4;
}

template <class Neighbor>
std::vector<Neighbor> inNeighborOrder(std::vector<Neighbor> neighbors) {
    std::ranges::stable_sort(neighbors, {}, [](const Neighbor& n) { return edgeRank(n.edge); });
    return neighbors;
}

// A target description fit for one menu line: line breaks shown as ⏎, and cut after 49 characters.
std::string elementItemTitle(std::string_view description) {
    std::string shown;
    for (const auto& character : text::graphemes(text::trimmed(description))) {
        const bool lineBreak = character == "\n" || character == "\r" || character == "\r\n";
        shown += lineBreak ? std::string(returnSymbol) : character;
    }
    if (const auto characters = text::graphemes(shown); characters.size() > longestElementTitle) {
        shown.clear();
        for (std::size_t i = 0; i < longestElementTitle; ++i) shown += characters[i];
        shown += ellipsis;
    }
    return text::trimmed(shown);
}

std::string rolePhrase(const std::optional<ElementClickTarget>& target) {
    if (!target) return "";
    switch (target->accessibilityRole) {
    case AccessibilityRole::button:
    case AccessibilityRole::menuButton:
    case AccessibilityRole::checkBox:
    case AccessibilityRole::radioButton:
    case AccessibilityRole::popUpButton: return "the button";
    case AccessibilityRole::textField: return "the text field";
    case AccessibilityRole::textArea: return "the text area";
    case AccessibilityRole::staticText: return "the text";
    default: return "";
    }
}

} // namespace

Menu systemClickTargetMenu(const std::shared_ptr<SystemClickAction>& step, const ClickTargetMenuServices& services) {
    Menu menu{.title = "Alternatives"};
    const auto& strategy = step->clickTargetStrategy();
    const auto select = [services](const MenuItem& sender) { systemClickActionMenuItemSelected(&sender, services); };
    const auto payload = [&](SystemClickActionTask task) { return std::any(SystemClickActionMenuAction{step, std::move(task)}); };
    const auto& target = step->elementClickTarget();

    if (!strategy.is<ClickTargetStrategy::WindowRelative>() && target) {
        if (rawValue(target->accessibilityRole) != "AXTextArea" && toggleableWordPair(target->attributeIdentifier.value)) {
            if (const auto description = target->toggleableWordDescription())
                menu.items.push_back(choiceItem(text::trimmed(*description), strategy.is<ClickTargetStrategy::ToggleableWordElement>(),
                                            payload({SystemClickActionTask::UseToggleableWordElementStrategy{}}), select));
        }
        menu.items.push_back(choiceItem(elementItemTitle(target->targetDescription()), strategy.is<ClickTargetStrategy::Element>(),
                                    payload({SystemClickActionTask::UseElementStrategy{}}), select));
    }
    if (!step->neighboringElements().empty()) {
        menu.items.push_back(separatorItem());
        const auto phrase = rolePhrase(target);
        for (const auto& neighbor : inNeighborOrder(step->neighboringElements())) {
            const auto description = neighbor.relativePositionDescription();
            const auto title = text::trimmed(phrase.empty() ? description : phrase + " " + description);
            const bool ticked = strategy.neighbor() && rawValue(strategy.neighbor()->edge) == rawValue(neighbor.edge);
            menu.items.push_back(choiceItem(title, ticked, payload({SystemClickActionTask::UseNeighborRelativeStrategy{neighbor}}), select));
        }
        menu.items.push_back(separatorItem());
    }
    menu.items.push_back(choiceItem("At point...", strategy.is<ClickTargetStrategy::WindowRelative>(),
                                payload({SystemClickActionTask::UseCoordinateStrategy{}}), select));
    return menu;
}

Menu browserClickTargetMenu(const std::shared_ptr<BrowserClickAction>& step, const ClickTargetMenuServices& services) {
    Menu menu{.title = "Alternatives"};
    const auto& strategy = step->browserClickTargetStrategy();
    const auto select = [services](const MenuItem& sender) { browserClickActionMenuItemSelected(&sender, services); };
    const auto payload = [&](BrowserClickActionTask task) { return std::any(BrowserClickActionMenuAction{step, std::move(task)}); };
    const auto& handle = step->handle();

    if (handle && !handle->identifyingNodeType() &&
        toggleableWordPair(handle->ariaLabel() ? *handle->ariaLabel() : handle->textContent())) {
        if (const auto description = handle->toggleableWordDescription())
            menu.items.push_back(choiceItem(*description, strategy.is<BrowserClickTargetStrategy::ToggleableWordElement>(),
                                        payload({BrowserClickActionTask::UseToggleableWordElementStrategy{}}), select));
    }
    if (handle) {
        menu.items.push_back(choiceItem(text::trimmed(handle->elementDescription(true, true)), strategy.is<BrowserClickTargetStrategy::Element>(),
                                    payload({BrowserClickActionTask::UseElementStrategy{}}), select));
        if (step->hasDistinctFullTextDescription())
            menu.items.push_back(choiceItem(text::trimmed(handle->elementDescription(true, false)),
                                        strategy.is<BrowserClickTargetStrategy::ElementFullText>(),
                                        payload({BrowserClickActionTask::UseElementFullTextStrategy{}}), select));
    }
    if (const auto& neighbors = step->neighboringElements(); neighbors && !neighbors->empty()) {
        menu.items.push_back(separatorItem());
        const auto noun = handle ? BrowserElementHandle::elementNoun(handle->nodeName()).value_or("text") : std::string("text");
        for (const auto& neighbor : inNeighborOrder(*neighbors)) {
            const bool ticked = strategy.neighbor() && rawValue(strategy.neighbor()->edge) == rawValue(neighbor.edge);
            menu.items.push_back(choiceItem("the " + noun + " " + neighbor.relativePositionDescription(), ticked,
                                        payload({BrowserClickActionTask::UseNeighborRelativeStrategy{neighbor}}), select));
        }
    }
    if (step->listAncestorHandle()) {
        menu.items.push_back(separatorItem());
        menu.items.push_back(choiceItem("the first item in the list", step->isTargetingFirstListItem(),
                                    payload({BrowserClickActionTask::UseListElementStrategy{ListElementIdentifier::first()}}), select));
        menu.items.push_back(choiceItem("the last item in the list", step->isTargetingLastListItem(),
                                    payload({BrowserClickActionTask::UseListElementStrategy{ListElementIdentifier::last()}}), select));
    }
    menu.items.push_back(separatorItem());
    menu.items.push_back(choiceItem("At point...", false, payload({BrowserClickActionTask::UseCoordinateStrategy{}}), select));
    return menu;
}

void systemClickActionMenuItemSelected(const MenuItem* sender, const ClickTargetMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<SystemClickActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    const auto strategy = std::visit(
        [](const auto& task) {
            using T = std::decay_t<decltype(task)>;
            if constexpr (std::is_same_v<T, SystemClickActionTask::UseNeighborRelativeStrategy>)
                return ClickTargetStrategy::neighborRelative(task.neighbor);
            else if constexpr (std::is_same_v<T, SystemClickActionTask::UseToggleableWordElementStrategy>)
                return ClickTargetStrategy::toggleableWordElement();
            else if constexpr (std::is_same_v<T, SystemClickActionTask::UseElementStrategy>)
                return ClickTargetStrategy::element();
            else
                return ClickTargetStrategy::windowRelative();
        },
        chosen->task.kind);
    chosen->action->setClickTargetStrategy(strategy, services.edits);
    if (services.renderActions) services.renderActions();
}

void browserClickActionMenuItemSelected(const MenuItem* sender, const ClickTargetMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<BrowserClickActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    auto& step = *chosen->action;
    bool changed = true;
    std::visit(
        [&](const auto& task) {
            using T = std::decay_t<decltype(task)>;
            if constexpr (std::is_same_v<T, BrowserClickActionTask::UseNeighborRelativeStrategy>) {
                step.setBrowserClickTargetStrategy(BrowserClickTargetStrategy::neighborRelative(task.neighbor));
            } else if constexpr (std::is_same_v<T, BrowserClickActionTask::UseListElementStrategy>) {
                step.setBrowserClickTargetStrategy(BrowserClickTargetStrategy::listElement());
                step.setListElementIdentifier(task.identifier);
            } else if constexpr (std::is_same_v<T, BrowserClickActionTask::UseToggleableWordElementStrategy>) {
                step.setBrowserClickTargetStrategy(BrowserClickTargetStrategy::toggleableWordElement());
            } else if constexpr (std::is_same_v<T, BrowserClickActionTask::UseElementStrategy>) {
                step.setBrowserClickTargetStrategy(BrowserClickTargetStrategy::element());
            } else if constexpr (std::is_same_v<T, BrowserClickActionTask::UseElementFullTextStrategy>) {
                step.setBrowserClickTargetStrategy(BrowserClickTargetStrategy::elementFullText());
            } else {
                changed = false;
                if (services.onConvertToSystemClickAction) services.onConvertToSystemClickAction(step.id(), step.originatingBrowser());
            }
        },
        chosen->task.kind);
    if (changed && services.save) services.save();
    if (services.renderActions) services.renderActions();
}

} // namespace quillory
