/*
 * Makes two passes over a registry against a single unit: the first fills the fields and stops at
 * a required key that is absent, the second checks the values once all of them are in place.
 */
#include "engine/framework/cfg_read_unit.h"

#include <type_traits>
#include <variant>

#include "engine/framework/cfghelper.h"

std::string cfg_read_unit(cfgunit* unit, const cfg_registry& registry) {
  for (const cfg_key& k : registry.keys) {
    if (k.elsewhere) continue;
    const char* section = k.section.empty() ? nullptr : k.section.c_str();
    const bool found = std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          // The fallback goes in before the read, so an optional number whose key is written with
          // an empty value also ends with its default.
          if (k.optional) *field = std::get<T>(k.fallback);
          return cfg_read_var(section, k.name.c_str(), unit, field);
        },
        k.field);
    if (!found && !k.optional) return k.name + ": missing";
  }
  for (const cfg_key& k : registry.keys) {
    if (k.elsewhere) continue;
    // A key checked on its text is checked on what the unit writes; a default on its value.
    std::string text, bad;
    const char* section = k.section.empty() ? nullptr : k.section.c_str();
    if (cfg_checks_text(k) && cfg_read_var(section, k.name.c_str(), unit, &text)) bad = cfg_bad_text(k, text);
    else bad = cfg_bad_value(k, k.field);
    if (!bad.empty()) return bad;
  }
  return std::string();
}
