#include "engine/framework/cfg_keys.h"

#include <strings.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "engine/framework/text.h"

namespace {

// The shortest text that reads back as exactly v.
std::string exact_text(double v) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

std::string number_text(double v) {
  char text[32];
  // A whole bound in all its digits (a count's limit), else the shortest form.
  std::snprintf(text, sizeof text, v == std::trunc(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
  return text;
}

// The field's value as a line shows it.
std::string value_text(const cfg_field& field) {
  return std::visit(
      [](auto* value) -> std::string {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) return "\"" + *value + "\"";
        else if constexpr (std::is_same_v<T, bool>) return *value ? "true" : "false";
        else if constexpr (std::is_same_v<T, double>) return exact_text(*value);
        else if constexpr (std::is_same_v<T, float>) return number_text(*value);
        else return std::to_string(*value);
      },
      field);
}

// The field as a number: false for a text that is not one (or not a whole one when whole).
bool number_of(const cfg_field& field, bool whole, double* number) {
  return std::visit(
      [number, whole](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (whole) {
            std::int64_t n = 0;
            if (!cfg_whole_number(*value, &n)) return false;
            *number = static_cast<double>(n);
            return true;
          }
          char* end = nullptr;
          *number = std::strtod(value->c_str(), &end);
          return !value->empty() && end && *end == '\0' && std::isfinite(*number);
        } else {
          *number = static_cast<double>(*value);
          return true;
        }
      },
      field);
}

// The pieces of text between separators, each trimmed of spaces; empty pieces are kept.
std::vector<std::string> pieces_of(const std::string& text, char separator) {
  std::vector<std::string> out;
  for (std::size_t from = 0;;) {
    std::size_t at = text.find(separator, from);
    const std::size_t end = at == std::string::npos ? text.size() : at;
    std::size_t b = from, e = end;
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    out.push_back(text.substr(b, e - b));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// Whether every number of a numbers rule's text keeps it.
bool numbers_kept(const cfg_rule& rule, const std::string& text) {
  const std::vector<std::string> parts = pieces_of(text, '|');
  if (parts.size() == 1 && parts[0].empty()) return !rule.required;
  for (const std::string& part : parts) {
    const std::vector<std::string> items = rule.sets ? pieces_of(part, ',') : std::vector<std::string>{part};
    for (const std::string& item : items) {
      std::string copy = item;
      double n = 0;
      if (!number_of(cfg_field(&copy), rule.whole, &n) || n < rule.low || n > rule.high) return false;
    }
  }
  return true;
}

std::string numbers_rule_text(const cfg_rule& rule) {
  std::string out = rule.sets ? "numbers separated by \",\" in parts separated by \"|\"" : "numbers separated by \"|\"";
  out += rule.whole ? ", each a whole number" : ", each a number";
  if (std::isinf(rule.high) && !std::isinf(rule.low)) out += " " + number_text(rule.low) + " or more";
  else if (!std::isinf(rule.high)) out += " from " + number_text(rule.low) + " to " + number_text(rule.high);
  return rule.required ? out : out + ", or empty";
}

// Why the value breaks the rule, or "".
std::string breach(const cfg_rule& rule, const cfg_field& field) {
  if (const auto* f = std::get_if<float*>(&field); f && !std::isfinite(**f)) return "a finite number";
  if (const auto* d = std::get_if<double*>(&field); d && !std::isfinite(**d)) return "a finite number";
  double n = 0;
  switch (rule.what) {
    case cfg_rule::kind::any:
      return std::string();
    case cfg_rule::kind::at_least:
      if (number_of(field, rule.whole, &n) && n >= rule.low) return std::string();
      return (rule.whole ? "a whole number, " : "") + number_text(rule.low) + " or more";
    case cfg_rule::kind::within:
      if (number_of(field, rule.whole, &n) && n >= rule.low && n <= rule.high) return std::string();
      return (rule.whole ? "a whole number " : "") + std::string("from ") + number_text(rule.low) + " to " + number_text(rule.high);
    case cfg_rule::kind::not_empty: {
      const auto* t = std::get_if<std::string*>(&field);
      return t && (*t)->empty() ? "a name, not empty" : std::string();
    }
    case cfg_rule::kind::one_of: {
      const auto* t = std::get_if<std::string*>(&field);
      if (!t) return std::string();
      auto known = [&rule](const std::string& name) {
        for (const std::string& n : rule.names)
          if (name == n) return true;
        return false;
      };
      bool kept = true;
      if (rule.list) {
        for (const std::string& name : cfg_list_names(**t)) kept = kept && known(name);
      } else {
        kept = known(**t);
      }
      if (kept) return std::string();
      std::string names;
      for (const std::string& name : rule.names) names += (names.empty() ? "" : ", ") + (name.empty() ? "\"\"" : name);
      return (rule.list ? "names separated by \"|\", each one of " : "one of ") + names;
    }
    case cfg_rule::kind::free_text:
      return std::string();
    case cfg_rule::kind::plain_name: {
      const auto* t = std::get_if<std::string*>(&field);
      if (!t) return std::string();
      auto path = [](const std::string& name) {
        return name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
      };
      if (rule.list) {
        for (const std::string& name : cfg_list_names(**t))
          if (path(name)) return "names separated by \"|\", each without \"/\", \"\\\" or \"..\"";
        return std::string();
      }
      const std::string& name = **t;
      if (!path(name) && !(rule.required && name.empty())) return std::string();
      return std::string("a name without \"/\", \"\\\" or \"..\"") + (rule.required ? ", not empty" : ", or empty");
    }
    case cfg_rule::kind::numbers: {
      const auto* t = std::get_if<std::string*>(&field);
      if (!t || numbers_kept(rule, **t)) return std::string();
      return numbers_rule_text(rule);
    }
  }
  return std::string();
}

}  // namespace

std::vector<std::string> cfg_list_names(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t from = 0; from <= list.size();) {
    std::size_t bar = list.find('|', from);
    if (bar == std::string::npos) bar = list.size();
    std::size_t b = from, e = bar;
    while (b < e && list[b] == ' ') ++b;
    while (e > b && list[e - 1] == ' ') --e;
    if (e > b) names.push_back(list.substr(b, e - b));
    from = bar + 1;
  }
  return names;
}

bool cfg_whole_number(const std::string& text, std::int64_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, *value);
  return first != last && ec == std::errc() && end == last;
}

std::string cfg_value_text(const cfg_field& field) { return value_text(field); }

void cfg_set_from_text(const cfg_field& field, const std::string& text) {
  std::visit(
      [&text](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          *value = text;
        } else if (text.empty()) {
          return;
        } else if constexpr (std::is_same_v<T, int>) {
          *value = static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
        } else if constexpr (std::is_same_v<T, float>) {
          *value = static_cast<float>(std::strtod(text.c_str(), nullptr));
        } else if constexpr (std::is_same_v<T, double>) {
          *value = std::strtod(text.c_str(), nullptr);
        } else if constexpr (std::is_same_v<T, bool>) {
          *value = scom::str_to_bool(text.c_str());
        } else {
          T n = 0;
          const char* last = text.data() + text.size();
          if (const auto [end, ec] = std::from_chars(text.data(), last, n); ec == std::errc() && end == last) *value = n;
        }
      },
      field);
}

bool cfg_checks_text(const cfg_key& key) {
  if (key.elsewhere) return false;
  return std::holds_alternative<double*>(key.field) || std::holds_alternative<std::int64_t*>(key.field) ||
         std::holds_alternative<std::size_t*>(key.field) ||
         (std::holds_alternative<int*>(key.field) && key.rule.whole);
}

std::string cfg_bad_text(const cfg_key& key, const std::string& text) {
  // The text goes through the key's rule as a text would (a number's bounds hold for it, and it
  // must be a number: whole under whole()); a count must be whole whatever its rule says.
  std::string copy = text;
  const cfg_field as_text(&copy);
  cfg_rule rule = key.rule;
  rule.whole = rule.whole || !std::holds_alternative<double*>(key.field);
  const bool whole = rule.whole;
  std::string why = breach(rule, as_text);
  double n = 0;
  if (why.empty() && !number_of(as_text, whole, &n)) why = whole ? "a whole number" : "a number";
  return why.empty() ? why : key.name + " = " + value_text(as_text) + ": " + why;
}

std::string cfg_bad_value(const cfg_key& key, const cfg_field& field) {
  if (key.elsewhere) return std::string();
  const std::string why = breach(key.rule, field);
  return why.empty() ? why : key.name + " = " + value_text(field) + ": " + why;
}

const cfg_check& cfg_check::at_least(double low) const {
  key().rule = cfg_rule{cfg_rule::kind::at_least, low, 0, {}};
  return *this;
}

const cfg_check& cfg_check::within(double low, double high) const {
  key().rule = cfg_rule{cfg_rule::kind::within, low, high, {}};
  return *this;
}

const cfg_check& cfg_check::whole() const {
  key().rule.whole = true;
  return *this;
}

const cfg_check& cfg_check::not_empty() const {
  key().rule = cfg_rule{cfg_rule::kind::not_empty, 0, 0, {}};
  return *this;
}

const cfg_check& cfg_check::one_of(std::initializer_list<const char*> names) const {
  key().rule = cfg_rule{cfg_rule::kind::one_of, 0, 0, std::vector<std::string>(names.begin(), names.end())};
  return *this;
}

const cfg_check& cfg_check::one_of(std::vector<std::string> names) const {
  key().rule = cfg_rule{cfg_rule::kind::one_of, 0, 0, std::move(names)};
  return *this;
}

const cfg_check& cfg_check::each_one_of(std::vector<std::string> names) const {
  one_of(std::move(names));
  key().rule.list = true;
  return *this;
}

const cfg_check& cfg_check::plain_name() const {
  const bool required = key().rule.what == cfg_rule::kind::not_empty;
  key().rule = cfg_rule{cfg_rule::kind::plain_name, 0, 0, {}};
  key().rule.required = required;
  return *this;
}

const cfg_check& cfg_check::each_plain_name() const {
  key().rule = cfg_rule{cfg_rule::kind::plain_name, 0, 0, {}};
  key().rule.list = true;
  return *this;
}

const cfg_check& cfg_check::numbers(double low, double high) const {
  key().rule = cfg_rule{cfg_rule::kind::numbers, low, high, {}};
  key().rule.required = true;
  return *this;
}

const cfg_check& cfg_check::or_empty() const {
  key().rule.required = false;
  return *this;
}

const cfg_check& cfg_check::sets() const {
  key().rule.sets = true;
  return *this;
}

const cfg_check& cfg_check::free_text() const {
  key().rule = cfg_rule{cfg_rule::kind::free_text, 0, 0, {}};
  return *this;
}

const cfg_check& cfg_check::lists_owners() const {
  key().lists_owners = true;
  return *this;
}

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

cfg_keys cfg_keys::owned_by(const std::string& owner) const {
  cfg_keys view = *this;
  view.owner_ = owner;
  return view;
}

void cfg_keys::note(const char* key, const char* meaning) const {
  push(key, cfg_field(static_cast<std::string*>(nullptr)), meaning, false, cfg_value(), true);
}

cfg_check cfg_keys::push(const char* key, cfg_field field, const char* meaning, bool optional, cfg_value fallback,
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
  k.owner = owner_;
  if (group_ >= 0 && !elsewhere)
    for (const cfg_key& other : registry_->keys)
      if (other.group == group_ && !other.elsewhere) ++k.place;
  // A key is registered once in its section.
  assert(!registry_->find(k.section, k.name));
  registry_->keys.push_back(std::move(k));
  return cfg_check(registry_, registry_->keys.size() - 1);
}
