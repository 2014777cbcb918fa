#include "elements/ListElementIdentifier.h"

#include "core/Localizer.h"
#include "model/Localized.h"

#include <string>

namespace quillory {

std::string ListElementIdentifier::userVisibleDescription(const LocaleSettings& locale) const {
    if (is<First>()) return localized("first");
    if (is<Last>()) return localized("last");
    if (auto* n = std::get_if<NthFromFirst>(&kind)) return ordinalString(n->n, locale);
    return Localizer::fill(localized("%@ from last"), ordinalString(std::get<NthFromLast>(kind).n, locale));
}

json::Object ListElementIdentifier::toJson() const {
    json::ObjectWriter w;
    if (auto* n = std::get_if<NthFromFirst>(&kind))
        w.add("type", "nthFromFirst").add("index", n->n);
    else if (auto* m = std::get_if<NthFromLast>(&kind))
        w.add("type", "nthFromLast").add("index", m->n);
    else
        w.add("type", is<First>() ? "first" : "last");
    return w.take();
}

json::Result<ListElementIdentifier> ListElementIdentifier::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    const auto type = r.required<std::string>("type");
    if (!r.ok()) return std::unexpected(*r.error());
    if (type == "first") return first();
    if (type == "last") return last();
    if (type == "nthFromFirst" || type == "nthFromLast") {
        const auto index = r.required<std::int64_t>("index");
        return r.finish([&] { return type == "nthFromFirst" ? nthFromFirst(index) : nthFromLast(index); });
    }
    return std::unexpected(json::JsonError{"type", "Unrecognized list element identifier type: " + type});
}

std::string ordinalString(std::int64_t n, const LocaleSettings& locale) {
    if (auto words = locale.ordinal(n); words && !words->empty()) return *words;
    return std::to_string(n);
}

} // namespace quillory
