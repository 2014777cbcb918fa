#pragma once

#include "core/Uuid.h"
#include "model/Macro.h"

#include <memory>
#include <set>
#include <vector>

namespace quillory {

using MacroList = std::vector<std::shared_ptr<Macro>>;

// The targets of the macro's top-level run-macro steps, in step order, once per step; steps without a target and
// steps nested inside others add nothing.
std::vector<Uuid> referencedMacroIDs(const Macro& macro);

// The macros of the list, in order, whose id differs from the macro's.
MacroList macrosOtherThan(const MacroList& macros, const Macro& macro);

// Adds the id and every id reachable from it through the candidates' run-macro steps to `visited`. An id that
// names no candidate is recorded but not followed. The walk expands each macro once, whatever `visited` held.
void collectReferencedMacroIDs(const Uuid& id, std::set<Uuid>& visited, const MacroList& candidates);

// Whether the edited macro can be reached from the chosen one through one or more run-macro references, that is,
// whether making a step of the edited macro run the chosen one would let the two run each other forever.
bool wouldCreateMacroReferenceCycle(const Macro& chosen, const Macro& edited, const MacroList& allMacros);

} // namespace quillory
