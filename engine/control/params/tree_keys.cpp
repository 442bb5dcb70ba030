#include "engine/control/params/tree_keys.h"

void tree_list_keys::register_keys(cfg_keys k) {
  k.add("value", &value, "the categories' names, separated by '|'").not_empty();
}

void tree_module_keys::register_keys(cfg_keys k) {
  k.add_optional("value", &value, value, "the modules that run, separated by '|'");
}

void tree_param_keys::register_keys(cfg_keys k) {
  k.add_optional("value_type", &value_type, value_type, "the parameter's type (string, int, float …)").not_empty();
  k.add("value", &value, "the parameter's value and its allowed values, separated by '|'");
}
