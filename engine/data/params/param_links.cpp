// The setting cascade: what setting one parameter changes in the instance's configuration unit and
// in its other parameters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/data/params/param_set.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace {

// Values of key and then of key + each suffix, joined with '|' (missing items add nothing).
std::string collect(cfgunit* unit, const char* key, const std::vector<std::string>& suffixes) {
  std::string all;
  auto add = [&](const std::string& k) {
    std::string v;
    if (unit->get_value(k.c_str(), &v) != 0) return;
    if (!all.empty()) all += '|';
    all += v;
  };
  add(key);
  for (const std::string& s : suffixes) add(key + s);
  return all;
}

// "0" .. "c7": the rule numbers in lower-case hexadecimal.
const std::vector<std::string>& rule_suffixes() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> r;
    char buf[8];
    for (int i = 0; i < 200; ++i) {
      std::snprintf(buf, sizeof buf, "%x", i);
      r.emplace_back(buf);
    }
    return r;
  }();
  return v;
}

const std::vector<std::string>& setting_suffixes() {
  static const std::vector<std::string> v = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  return v;
}

// Sets the item named by the target's last component in the unit at the path before it (below
// unit); a target without '\' names an item of unit itself.
int set_target(cfgunit* unit, const std::string& target, const char* value) {
  std::size_t p = target.rfind('\\');
  if (p == std::string::npos) return unit->set_value(target.c_str(), value);
  std::string path = target.substr(0, p);
  std::string item = target.substr(p + 1);
  if (item.empty()) return -1;
  return unit->set_value(item.c_str(), value, path.empty() ? nullptr : path.c_str());
}

// The child of unit named name (no path walk: a name with '\' has none).
cfgunit* named_child(cfgunit* unit, const char* name) {
  if (!unit || !name || !*name || std::strchr(name, '\\')) return nullptr;
  return unit->find_child(name);
}

int apply_rules(cfgunit* param_unit, const char* value, param_set* set, cfgunit* unit, const char* name) {
  std::string all = collect(param_unit, "rule", rule_suffixes());
  if (all.empty()) return 0;
  param_entry entry;
  param_entry* found = nullptr;
  bool known = set && set->find_param(name, &found) == 0;
  if (known) entry = *found;
  std::vector<std::string> rules;
  scom::split_str("|", all.c_str(), &rules, true, true);
  for (const std::string& r : rules) {
    std::vector<std::string> parts;
    scom::split_str(":", r.c_str(), &parts, true, false);
    if (parts.size() != 2) return -1;
    bool holds = parts[0] == value || (known && rule_condition_holds(parts[0].c_str(), value, entry));
    if (!holds) continue;
    std::vector<std::string> action;
    scom::split_str("=", parts[1].c_str(), &action, true, false);
    if (action.size() != 2) return -1;
    if (set_target(unit, action[0], action[1].c_str()) != 0) return -1;
  }
  return 0;
}

int apply_settings(cfgunit* param_unit, const char* value, cfgunit* unit) {
  std::string all = collect(param_unit, "setting", setting_suffixes());
  if (all.empty()) return 0;
  std::vector<std::string> targets;
  scom::split_str("|", all.c_str(), &targets, true, true);
  for (const std::string& t : targets)
    if (set_target(unit, t, value) != 0) return scom::ret_code(scom::ec::param_not_set);
  return 0;
}

int apply_value_unit(cfgunit* unit, cfgunit* param_unit, param_set* set, const char* value) {
  cfgunit* value_unit = named_child(param_unit, value);
  if (!value_unit) return 0;
  int n = value_unit->item_count();
  for (int i = 0; i < n; ++i) {
    const cfg_item* item = value_unit->item_at(i);
    if (!item || !item->has_value || item->value.empty()) continue;
    std::vector<std::string> pieces;
    scom::split_str("{};", item->value.c_str(), &pieces, true, true);
    if (pieces.empty()) return scom::ret_code(scom::ec::invalid_config);
    const std::string& path = item->key;
    bool is_param = path.compare(0, 6, "param\\") == 0 && path.size() > 6;
    for (const std::string& piece : pieces) {
      std::vector<std::string> kv;
      scom::split_str("=", piece.c_str(), &kv, true, true);
      if (kv.size() != 2) return scom::ret_code(scom::ec::invalid_config);
      if (unit->set_value(kv[0].c_str(), kv[1].c_str(), path.c_str()) != 0)
        return scom::ret_code(scom::ec::invalid_config);
      // Only the allowed-values item of a parameter's unit redefines the parameter.
      if (is_param && strcasecmp(kv[0].c_str(), "value") == 0) redefine_param(path.c_str(), set, kv[1].c_str());
    }
  }
  return 0;
}

}  // namespace

bool rule_condition_holds(const char* condition, const char* value, const param_entry& entry) {
  int type = entry.value_type();
  if ((type != k_param_int && type != k_param_float) || !condition || !value) return false;
  std::string c = condition;
  if (c.size() < 2 || (c.front() != '[' && c.front() != '(') || (c.back() != ']' && c.back() != ')')) return false;
  std::vector<std::string> b;
  scom::split_str(",", c.substr(1, c.size() - 2).c_str(), &b, true, false);
  if (b.size() != 2 || !is_valid_value(type, b[0].c_str()) || !is_valid_value(type, b[1].c_str())) return false;
  float lo = static_cast<float>(std::strtod(b[0].c_str(), nullptr));
  float hi = static_cast<float>(std::strtod(b[1].c_str(), nullptr));
  float v = static_cast<float>(std::strtod(value, nullptr));
  bool above = c.front() == '(' ? v > lo : v >= lo;
  bool below = c.back() == ')' ? v < hi : v <= hi;
  return above && below;
}

void redefine_param(const char* path, param_set* set, const char* values) {
  if (!path || !set) return;
  const char* sep = std::strchr(path, '\\');
  if (!sep) return;
  param_entry* e = nullptr;
  if (set->find_param(sep + 1, &e) != 0) return;
  const char* type = param_type_name(e->value_type());
  std::string name = e->name();
  (void)e->define(type, values, name.c_str());
}

int apply_param_links(const char* value, cfgunit* unit, param_set* set, const char* name) {
  if (!unit || !value || !name) return -1;
  cfgunit* params = unit->find_child("param");
  cfgunit* param_unit = named_child(params, name);
  if (!param_unit) return 0;
  int rc = apply_rules(param_unit, value, set, unit, name);
  if (rc != 0) return rc;
  rc = apply_settings(param_unit, value, unit);
  if (rc != 0) return rc;
  return apply_value_unit(unit, param_unit, set, value);
}
