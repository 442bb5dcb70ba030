#include "engine/framework/cfghelper.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace {

const std::string* find_item(const cfg_item_list& items, const char* name) {
  if (!name) return nullptr;
  for (const auto& [k, v] : items)
    if (strcasecmp(k.c_str(), name) == 0) return &v;
  return nullptr;
}

cfgunit* unit_at(const char* path, cfgunit* unit) {
  if (!unit) return nullptr;
  return path ? unit->find_child(path) : unit;
}

template <class T, class F>
bool read_typed(const char* path, const char* name, cfgunit* unit, T* target, F convert) {
  cfgunit* u = unit_at(path, unit);
  cfg_item_list items;
  if (!u || cfg_collect_items(u, &items) != 0) return false;
  return convert(items, name, target) == 0;
}

}  // namespace

int cfg_collect_items(cfgunit* unit, cfg_item_list* items) {
  if (!unit || !items || unit->item_count() == 0) return -1;
  for (int i = 0; i < unit->item_count(); ++i) {
    const cfg_item* it = unit->item_at(i);
    if (it) items->emplace_back(it->key, it->has_value ? it->value : std::string());
  }
  return 0;
}

int cfg_item_text(const cfg_item_list& items, const char* name, std::string* text) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && text) *text = *v;
  return 0;
}

int cfg_item_int(const cfg_item_list& items, const char* name, int* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && value) *value = static_cast<int>(std::strtol(v->c_str(), nullptr, 0));
  return 0;
}

int cfg_item_float(const cfg_item_list& items, const char* name, float* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && value) *value = static_cast<float>(std::strtod(v->c_str(), nullptr));
  return 0;
}

int cfg_item_bool(const cfg_item_list& items, const char* name, bool* value) {
  const std::string* v = find_item(items, name);
  if (!v) return -1;
  if (!v->empty() && value) *value = scom::str_to_bool(v->c_str());
  return 0;
}

bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::string* target) {
  // A text target takes an empty value too.
  return read_typed(path, name, unit, target, [](const cfg_item_list& items, const char* n, std::string* t) {
    const std::string* v = find_item(items, n);
    if (!v) return -1;
    if (t) *t = *v;
    return 0;
  });
}

bool cfg_read_var(const char* path, const char* name, cfgunit* unit, int* target) {
  return read_typed(path, name, unit, target, cfg_item_int);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, float* target) {
  return read_typed(path, name, unit, target, cfg_item_float);
}
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, bool* target) {
  return read_typed(path, name, unit, target, cfg_item_bool);
}

// ---- shared variables --------------------------------------------------------------------------------

void cfghelper_global::set_units(cfgunit* a, cfgunit* b, cfgunit* c) {
  unit_a = a;
  unit_b = b;
  unit_c = c;
}

template <class T>
bool cfghelper_global::read_in_units(const char* section, const char* key, T* dest) {
  for (cfgunit* u : {unit_c, unit_b, unit_a})
    if (u && cfg_read_var(section, key, u, dest)) return true;
  return false;
}

// The module readers read every value type.
template bool cfghelper_global::read_in_units(const char*, const char*, std::string*);
template bool cfghelper_global::read_in_units(const char*, const char*, int*);
template bool cfghelper_global::read_in_units(const char*, const char*, float*);
template bool cfghelper_global::read_in_units(const char*, const char*, bool*);

bool cfghelper_global::find_cfg_var(const char* key, const char* section, std::string* dest) {
  return read_in_units(section, key, dest);
}

int cfghelper_global::missing(const char* section, const char* key) {
  if (scom::module_logger())
    log_error("%s::cfghelper::%s cannot find cfg \"%s\" - \"%s\"", module_name.c_str(),
              section && std::strchr(section, '\\') ? "reg_cfg_var2" : "reg_cfg_var1", section, key);
  return scom::ret_code(scom::ec::invalid_config);
}

int cfghelper_global::read_required(std::span<const key_row> rows, bool reset_numbers, bool clear_texts) {
  for (const key_row& row : rows) {
    const bool found = std::visit(
        [&](auto* dest) {
          using T = std::remove_pointer_t<decltype(dest)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (clear_texts) dest->clear();
          } else if (reset_numbers) {
            *dest = T{};
          }
          return read_in_units(row.section, row.key, dest);
        },
        row.dest);
    if (!found) return missing(row.section, row.key);
  }
  return 0;
}

namespace {

// One shared variable: its section, name and where it lives in a record.
template <class R>
struct var_def {
  const char* key;
  std::string R::*text;
  bool R::*flag;
};

}  // namespace

int cfghelper_global::load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c) {
  set_units(a, b, c);
  const var_def<res_vars> res_table[] = {
      {"package", &res_vars::package, nullptr},
      {"hmm_res", &res_vars::hmm_res, nullptr},
      {"hmm_res_study_part", &res_vars::hmm_res_study_part, nullptr},
      {"is_calc_edit_dist", nullptr, &res_vars::is_calc_edit_dist},
      {"hmm_dict", &res_vars::hmm_dict, nullptr},
  };
  const var_def<flow_vars> flow_table[] = {
      {"ac_ftr_name", &flow_vars::ac_ftr_name, nullptr},
      {"rec_paper_name", &flow_vars::rec_paper_name, nullptr},
      {"user_model_name", &flow_vars::user_model_name, nullptr},
      {"resplit_rec_paper_name", &flow_vars::resplit_rec_paper_name, nullptr},
      {"is_output_str", nullptr, &flow_vars::is_output_str},
  };
  auto run = [&](const char* section, auto& record, auto& sections, const auto& table) -> int {
    for (const auto& v : table) {
      bool found;
      if (v.flag) {
        record.*v.flag = false;
        found = read_in_units(section, v.key, &(record.*v.flag));
      } else {
        found = read_in_units(section, v.key, &(record.*v.text));
      }
      if (sections.empty()) {
        if (!found) return missing(section, v.key);
        continue;
      }
      for (auto& [name, rec] : sections) {
        bool again;
        if (v.flag) {
          rec.*v.flag = record.*v.flag;
          again = read_in_units(name.c_str(), v.key, &(rec.*v.flag));
        } else {
          rec.*v.text = record.*v.text;
          again = read_in_units(name.c_str(), v.key, &(rec.*v.text));
        }
        if (!again && !found) return missing(name.c_str(), v.key);
      }
    }
    return 0;
  };
  int r = run("res", res, res_sections, res_table);
  if (r != 0) return r;
  return run("flow_msg", flow, flow_sections, flow_table);
}

// ---- the instance's variables ------------------------------------------------------------------------

int cfghelper_isu::load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c) {
  set_units(a, b, c);
  struct var {
    const char* section;
    const char* key;
    std::string* field;
  } table[] = {
      {"param", "number_forecast", &number_forecast},
      {"param", "unsupport_word", &unsupport_word},
      {"param", "pt_user", &pt_user},
      {"param", "pt_engine", &pt_engine},
      {"resource", "embed_dict", &embed_dict},
      {"resource", "customer_dict", &customer_dict},
      {"resource", "word_replace_res", &word_replace_res},
      {"resource", "word_replace_dict", &word_replace_dict},
      {"resource", "hmmset_complex_res", &hmmset_complex_res},
      {"resource", "trvd_dict_res", &trvd_dict_res},
      {"resource", "trvd_lexnet_res", &trvd_lexnet_res},
  };
  for (const var& v : table) {
    v.field->clear();
    if (!find_cfg_var(v.key, v.section, v.field)) return missing(v.section, v.key);
  }
  return cfghelper_global::load_cfg_vars(a, b, c);
}
