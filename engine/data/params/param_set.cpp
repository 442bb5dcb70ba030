#include "engine/data/params/param_set.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace {

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  scom::trim_blank(s);
  return s;
}

bool all_digits(const std::string& s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The pieces of text between the separators (empty pieces kept; an empty text gives one).
std::vector<std::string> cut(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = text.find(sep, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// A range part: opening '[' or '(' and closing ']' or ')'.
bool is_range_text(const std::string& s) {
  return s.size() >= 2 && (s.front() == '[' || s.front() == '(') && (s.back() == ']' || s.back() == ')');
}

// The two bounds of a range part, trimmed; false unless there are exactly two.
bool range_bounds(const std::string& part, std::string* lower, std::string* upper) {
  std::vector<std::string> b;
  scom::split_str(",", part.substr(1, part.size() - 2).c_str(), &b, true, false);
  if (b.size() != 2) return false;
  *lower = b[0];
  *upper = b[1];
  return true;
}

long long as_int(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 0); }
float as_float(const std::string& s) { return static_cast<float>(std::strtod(s.c_str(), nullptr)); }

template <class T>
bool in_range(T v, T lo, T hi, bool lo_open, bool hi_open) {
  bool above = lo_open ? v > lo : v >= lo;
  bool below = hi_open ? v < hi : v <= hi;
  return above && below;
}

}  // namespace

bool is_valid_string(const char* text) {
  if (!text) return false;
  std::string s = trimmed(text);
  return !s.empty() && s.size() <= 260;
}

bool is_valid_int(const char* text) {
  if (!text) return false;
  std::string s = trimmed(text);
  bool neg = !s.empty() && s[0] == '-';
  std::string d = neg ? s.substr(1) : s;
  if (d.empty() || d.size() > 8 || !all_digits(d)) return false;
  if (d.size() > 1 && d[0] == '0') return false;
  if (neg && d == "0") return false;
  return true;
}

bool is_valid_float(const char* text) {
  if (!text) return false;
  std::string s = trimmed(text);
  bool neg = !s.empty() && s[0] == '-';
  std::string rest = neg ? s.substr(1) : s;
  if (rest.empty() || rest == ".") return false;
  std::vector<std::string> parts = cut(rest, '.');
  if (parts.size() > 2) return false;
  const std::string& whole = parts[0];
  bool has_fraction = parts.size() == 2;
  if (whole.size() > 5 || !all_digits(whole)) return false;
  if (whole.size() > 1 && whole[0] == '0') return false;
  if (whole.empty() && !has_fraction) return false;
  if (has_fraction && (parts[1].size() > 3 || !all_digits(parts[1]))) return false;
  if (neg && std::strtol(whole.c_str(), nullptr, 10) == 0) {
    // Negative zero is refused; the fraction is read as C reads an integer (a leading 0 means
    // octal, so "08" and "09" read as 0).
    if (!has_fraction || std::strtol(parts[1].c_str(), nullptr, 0) == 0) return false;
  }
  return true;
}

bool is_valid_value(int type, const char* text) {
  switch (type) {
    case k_param_string: return is_valid_string(text);
    case k_param_int: return is_valid_int(text);
    case k_param_float: return is_valid_float(text);
    default: return false;
  }
}

bool valuerule_unit_base::check(std::string) const { return false; }

bool valuerule_unit_point::check(std::string value) const {
  switch (type_) {
    case k_param_string: return trimmed(value.c_str()) == trimmed(point_.c_str());
    case k_param_int: return as_int(value) == as_int(point_);
    case k_param_float: return as_float(value) == as_float(point_);
    default: return false;
  }
}

bool valuerule_unit_interval::check(std::string value) const {
  switch (type_) {
    case k_param_int:
      return in_range(as_int(value), as_int(lower_), as_int(upper_), lower_open_, upper_open_);
    case k_param_float:
      return in_range(as_float(value), as_float(lower_), as_float(upper_), lower_open_, upper_open_);
    case k_param_string: {
      std::string v = trimmed(value.c_str());
      int lo = scom::str_compare(v.c_str(), trimmed(lower_.c_str()).c_str());
      int hi = scom::str_compare(v.c_str(), trimmed(upper_.c_str()).c_str());
      bool above = lower_open_ ? lo > 0 : lo >= 0;
      bool below = upper_open_ ? hi < 0 : hi <= 0;
      return above && below;
    }
    default: return false;
  }
}

int parse_rules(const char* text, value_rules* rules, int type) {
  if (!rules) return scom::ret_code(scom::ec::invalid_arg);
  rules->clear();
  if (!text) return 0;
  auto fail = [rules] {
    rules->clear();
    return scom::ret_code(scom::ec::invalid_config);
  };
  std::vector<std::string> parts;
  scom::split_str("|", trimmed(text).c_str(), &parts, true, false);
  if (parts.empty()) return fail();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty()) continue;
    if (is_range_text(part)) {
      std::string lower, upper;
      if (i == 0 || !range_bounds(part, &lower, &upper)) return fail();
      if (!is_valid_value(type, lower.c_str()) || !is_valid_value(type, upper.c_str())) return fail();
      rules->push_back(std::make_unique<valuerule_unit_interval>(type, lower, upper, part.front() == '(',
                                                                 part.back() == ')'));
    } else {
      if (!is_valid_value(type, part.c_str())) return fail();
      rules->push_back(std::make_unique<valuerule_unit_point>(type, part));
    }
  }
  return 0;
}

bool rules_accept(const value_rules& rules, const char* value) {
  if (!value) return false;
  for (const auto& r : rules)
    if (is_valid_value(r->value_type(), value) && r->check(value)) return true;
  return false;
}

std::string rules_default(const value_rules& rules) {
  if (rules.empty()) return {};
  const valuerule_unit_base* first = rules.front().get();
  return first->is_point() ? static_cast<const valuerule_unit_point*>(first)->point_text() : std::string();
}

void clone_rules(const value_rules& source, value_rules* target) {
  target->clear();
  for (const auto& r : source) target->emplace_back(r->clone());
}

param_entry::param_entry(const param_entry& other)
    : name_(other.name_), type_(other.type_), values_(other.values_), default_(other.default_),
      value_(other.value_) {
  clone_rules(other.rules_, &rules_);
}

param_entry& param_entry::operator=(const param_entry& other) {
  if (this != &other) copy_param_def(other, this);
  return *this;
}

void copy_param_def(const param_entry& source, param_entry* target) {
  if (!target || target == &source) return;
  param_entry copy(source);
  *target = std::move(copy);
}

const char* param_type_name(int type) {
  switch (type) {
    case k_param_string: return "string";
    case k_param_int: return "int";
    case k_param_float: return "float";
    default: return nullptr;
  }
}

int param_entry::define(const char* type_name, const char* values, const char* name) {
  if (!is_valid_string(name)) return scom::ret_code(scom::ec::invalid_config);
  int type;
  std::string t = type_name ? type_name : "";
  if (t == "int") {
    type = k_param_int;
  } else if (t == "float") {
    type = k_param_float;
  } else if (t == "string") {
    type = k_param_string;
  } else {
    return scom::ret_code(scom::ec::invalid_config);
  }
  name_ = trimmed(name);
  type_ = type;
  values_ = values ? values : "";
  int rc = parse_rules(values, &rules_, type_);
  if (rc != 0) return rc;
  default_ = rules_default(rules_);
  value_ = default_;
  return 0;
}

int param_entry::set_value(const char* value) {
  if (!is_valid_value(type_, value) || !rules_accept(rules_, value))
    return scom::ret_code(scom::ec::invalid_arg);
  value_ = trimmed(value);
  return 0;
}

int param_entry::get_value(std::string* out) const {
  if (type_ < k_param_string || type_ > k_param_float) {
    if (out) out->clear();
    return scom::ret_code(scom::ec::param_type_missing);
  }
  if (out) *out = value_;
  return 0;
}

param_set::~param_set() = default;

int param_set::find_param(const char* name, param_entry** entry) {
  auto it = name ? params_.find(name) : params_.end();
  if (it == params_.end()) return scom::ret_code(scom::ec::param_type_missing);
  if (entry) *entry = &it->second;
  return 0;
}

int param_set::set_param(const char* name, const char* value) {
  param_entry* e = nullptr;
  int rc = find_param(name, &e);
  if (rc != 0) return rc;
  std::string v = trimmed(value);
  if (v == "default") return 0;
  return e->set_value(v.c_str());
}

int param_set::set_param_linked(const char* name, const char* value, cfgunit* unit) {
  int rc = set_param(name, value);
  std::string v = trimmed(value);
  if (rc != 0 || v == "default") return rc;
  return apply_param_links(v.c_str(), unit, this, name);
}

int param_set::add_param(const char* name, const char* type_name, const char* values) {
  param_entry e;
  int rc = e.define(type_name, values, name);
  if (rc != 0) return rc;
  std::string key = e.name();
  params_[key] = std::move(e);
  return 0;
}
