#pragma once
// Typed reading of configuration variables, and the readers of the variables every module shares
// (cfghelper_global) and of the instance's own (cfghelper_isu).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/framework/cfg_keys.h"
#include "engine/framework/cfgunit.h"

using cfg_item_list = std::vector<std::pair<std::string, std::string>>;

// Appends the unit's items (key, value) in the unit's order; 0, or -1 for a null unit or one
// without items.
int cfg_collect_items(cfgunit* unit, cfg_item_list* items);
// Each: -1 when the item is missing; otherwise 0, and the value (when not empty) converted into
// the destination (integers with automatic base, floats as decimal numbers, bools by
// scom::str_to_bool). Keys compare without regard to ASCII case.
int cfg_item_text(const cfg_item_list& items, const char* name, std::string* text);
int cfg_item_int(const cfg_item_list& items, const char* name, int* value);
int cfg_item_float(const cfg_item_list& items, const char* name, float* value);
int cfg_item_bool(const cfg_item_list& items, const char* name, bool* value);

// The item name of the unit (or of its child at path) converted into target; false (target
// unchanged) when the unit, the child or the item is missing.
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::string* target);
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, int* target);
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, float* target);
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, bool* target);
// A double, a 64-bit or a size count: the value converted as cfg_set_from_text converts it.
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, double* target);
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::int64_t* target);
bool cfg_read_var(const char* path, const char* name, cfgunit* unit, std::size_t* target);

// The configuration reader every module's configuration derives from. A module registers its
// sections' keys (register_keys, see cfg_keys.h); load_cfg_vars reads them, then the keys every
// module shares (sections "res" and "flow_msg"), each from unit C, then B, then A (the first
// that holds the section and the key; a null unit is skipped). Before reading it reports every
// key that a unit holds in a registered section and that no registration names (an error line
// each, and the load goes on: "<module>::cfghelper::check_cfg_var unknown cfg ..."). A required key that no unit holds
// stops the load: one error line (see missing) and 23 "无效配置"; the keys read before it keep
// their new values, the later ones their old ones. An optional key that no unit holds keeps its
// default. Once every key is read, the values are checked against their keys' rules (validate):
// the first value a rule refuses is one error line naming the unit's section, the key, the value
// and what it must be ("<module>::cfghelper::check_cfg_value bad cfg \"<unit>\\<section>\" -
// <key> = <value>: <why>") and 23 "无效配置" (every value read stays).
class cfghelper_global {
 public:
  struct res_options {  // [res], record A
    std::string package, hmm_res, hmm_res_study_part;
    bool is_calc_edit_dist = false;
    std::string hmm_dict;
    void register_keys(cfg_keys k);
  };
  struct flow_options {  // [flow_msg], record B
    std::string ac_ftr_name, rec_paper_name, user_model_name, resplit_rec_paper_name;
    bool is_output_str = false;
    void register_keys(cfg_keys k);
  };

  cfghelper_global() = default;
  virtual ~cfghelper_global() = default;
  // Sets the units and reads every registered key (see the class head): 0, or 23.
  virtual int load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c);
  // The module's own keys in reading order; the shared sections come after them.
  virtual void register_keys(cfg_keys) {}
  // What load_cfg_vars reads, in order. The registry points into this object.
  cfg_registry registry();
  // "" when every checked value keeps its key's rule, else the first refused as
  // "\"<unit>\\<section>\" - <key> = <value>: <why>" (the unit that holds it; "(default)" for an optional
  // key's default). Checked: the keys without an owner, and those whose owner a list key
  // (cfg_check::lists_owners) names, or every key when no key lists owners. A group with items
  // has its items' values checked, one without its own.
  std::string validate(const cfg_registry& registry);
  // The value every key of the registry has after a load, one line each: "\"<unit>\\<section>\"
  // - <key> = <value>" (the unit that holds it; "(default)" for a value no unit gives), a group
  // key once for the group's section and once for each item's. Notes are left out.
  std::vector<std::string> effective(const cfg_registry& registry) const;
  // The same values one line a section, as a load writes them to the log: "[<section>] <key> =
  // <value>, ..." (a value no unit gives followed by " (default)"), sections in reading order, a
  // group's items each under their own section. A load writes the block only the first time the
  // process sees it (another instance of the same category writes nothing).
  std::vector<std::string> effective_sections(const cfg_registry& registry) const;
  // The keys the set units hold in the registry's sections (a group's item sections included)
  // that no registration names: (unit path \ section, key) pairs, units C, B, A in turn.
  std::vector<std::pair<std::string, std::string>> unknown_keys(const cfg_registry& registry) const;
  void set_units(cfgunit* a, cfgunit* b, cfgunit* c);
  // The variable section\key from unit C, B or A (the first that has it).
  bool find_cfg_var(const char* key, const char* section, std::string* dest);

  res_options res;
  std::map<std::string, res_options> res_sections;  // per-name records of group "res" (none by default)
  flow_options flow;
  std::map<std::string, flow_options> flow_sections;
  cfgunit* unit_a = nullptr;
  cfgunit* unit_b = nullptr;
  cfgunit* unit_c = nullptr;
  std::string module_name = "isu";

 protected:
  template <class T>
  bool read_in_units(const char* section, const char* key, T* dest);
  // Logs the miss (when the module log is open) and answers 23 "无效配置": the line names the
  // short module name, the section and the key, as "reg_cfg_var1" for a plain section and
  // "reg_cfg_var2" for a composed one (a path with "\\").
  int missing(const char* section, const char* key);

 private:
  void register_shared_keys(cfg_keys k);
  int read_registered(const cfg_registry& registry);
  // "<unit path>\\<section>" of the first of units C, B, A that holds the key, or "".
  std::string holder_of(const std::string& section, const std::string& key) const;
  // Every key's value after a load (notes left out): the section it is listed under, the unit
  // section that gave it ("" for a default), the key and its field.
  void each_effective(const cfg_registry& registry,
                      const std::function<void(const std::string& section, const std::string& holder,
                                               const cfg_key& key, const cfg_field& field)>& visit) const;
};

// The instance's configuration variables: eleven texts that must all be present.
class cfghelper_isu : public cfghelper_global {
 public:
  void register_keys(cfg_keys k) override;

  std::string number_forecast, unsupport_word, pt_user, pt_engine;          // [param]
  std::string embed_dict, customer_dict, word_replace_res, word_replace_dict;  // [resource]
  std::string hmmset_complex_res, trvd_dict_res, trvd_lexnet_res;
};
