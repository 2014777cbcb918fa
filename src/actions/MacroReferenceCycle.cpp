#include "actions/MacroReferenceCycle.h"

#include "actions/ExecuteQuilloryMacroAction.h"

#include <unordered_map>

namespace quillory {
namespace {

// Each macro is expanded once however many paths reach it, so the walk is linear in macros and references,
// where expanding once per path would grow exponentially in a dense graph. The expanded set is the walk's own:
// ids the caller already had in `visited` are still followed.
void walk(std::vector<Uuid> pending, std::set<Uuid>& visited, const MacroList& candidates) {
    std::unordered_map<Uuid, const Macro*> byID;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (*it) byID[(*it)->id()] = it->get();  // in reverse, so the first macro with an id wins
    std::set<Uuid> reached;
    while (!pending.empty()) {
        Uuid id = pending.back();
        pending.pop_back();
        if (!reached.insert(id).second) continue;
        visited.insert(id);
        auto found = byID.find(id);
        if (found == byID.end()) continue;
        auto next = referencedMacroIDs(*found->second);
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (!reached.contains(*it)) pending.push_back(*it);
    }
}

} // namespace

std::vector<Uuid> referencedMacroIDs(const Macro& macro) {
    std::vector<Uuid> ids;
    for (const auto& step : macro.actions.get())
        if (auto* run = dynamic_cast<const ExecuteQuilloryMacroAction*>(step.get()); run && run->macroID())
            ids.push_back(*run->macroID());
    return ids;
}

MacroList macrosOtherThan(const MacroList& macros, const Macro& macro) {
    MacroList out;
    for (const auto& candidate : macros)
        if (candidate && candidate->id() != macro.id()) out.push_back(candidate);
    return out;
}

void collectReferencedMacroIDs(const Uuid& id, std::set<Uuid>& visited, const MacroList& candidates) {
    walk({id}, visited, candidates);
}

bool wouldCreateMacroReferenceCycle(const Macro& chosen, const Macro& edited, const MacroList& allMacros) {
    std::set<Uuid> visited;
    // The chosen macro is left out of the candidates: reaching it again records its id and goes no further.
    auto references = referencedMacroIDs(chosen);
    walk({references.rbegin(), references.rend()}, visited, macrosOtherThan(allMacros, chosen));
    return visited.contains(edited.id());
}

} // namespace quillory
