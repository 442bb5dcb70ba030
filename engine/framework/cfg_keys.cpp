#include "engine/framework/cfg_keys.h"

#include <strings.h>

#include <cassert>

bool cfg_registry::names(const cfg_key& k, const std::string& name) {
  if (k.elsewhere && !k.name.empty() && k.name.back() == '*')
    return strncasecmp(k.name.c_str(), name.c_str(), k.name.size() - 1) == 0;
  return strcasecmp(k.name.c_str(), name.c_str()) == 0;
}

const cfg_key* cfg_registry::find(const std::string& section, const std::string& name) const {
  for (const cfg_key& k : keys)
    if (strcasecmp(k.section.c_str(), section.c_str()) == 0 && names(k, name)) return &k;
  return nullptr;
}

cfg_keys cfg_keys::in(const std::string& section) const {
  // A group's records hold plain keys: its items' sections could not be told apart otherwise.
  assert(group_ < 0);
  cfg_keys view = *this;
  view.section_ = section_.empty() ? section : section_ + "\\" + section;
  return view;
}

cfg_keys cfg_keys::key_suffix(const std::string& suffix) const {
  cfg_keys view = *this;
  view.suffix_ = suffix;
  return view;
}

cfg_keys cfg_keys::with_reset(cfg_reset rule) const {
  cfg_keys view = *this;
  view.reset_ = rule;
  return view;
}

void cfg_keys::note(const char* key, const char* meaning) const {
  push(key, cfg_field(static_cast<std::string*>(nullptr)), meaning, false, cfg_value(), true);
}

void cfg_keys::push(const char* key, cfg_field field, const char* meaning, bool optional, cfg_value fallback,
                    bool elsewhere) const {
  cfg_key k;
  k.section = section_;
  k.name = std::string(key) + suffix_;
  k.field = field;
  k.meaning = meaning;
  k.reset = reset_;
  k.optional = optional;
  k.fallback = std::move(fallback);
  k.elsewhere = elsewhere;
  k.group = group_;
  if (group_ >= 0 && !elsewhere)
    for (const cfg_key& other : registry_->keys)
      if (other.group == group_ && !other.elsewhere) ++k.place;
  // A key is registered once in its section.
  assert(!registry_->find(k.section, k.name));
  registry_->keys.push_back(std::move(k));
}
