#pragma once
// Typed reading of configuration variables, and the readers of the variables every module shares
// (cfghelper_global) and of the instance's own (cfghelper_isu).
#include <map>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

class cfghelper_global {
 public:
  struct res_vars {  // record A
    std::string package, hmm_res, hmm_res_study_part;
    bool is_calc_edit_dist = false;
    std::string hmm_dict;
  };
  struct flow_vars {  // record B
    std::string ac_ftr_name, rec_paper_name, user_model_name, resplit_rec_paper_name;
    bool is_output_str = false;
  };

  cfghelper_global() = default;
  virtual ~cfghelper_global() = default;
  // Reads every shared variable from its section, in unit C, then B, then A. 0, or 0x17 after
  // logging the first missing one.
  virtual int load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c);
  void set_units(cfgunit* a, cfgunit* b, cfgunit* c);
  // The variable section\key from unit C, B or A (the first that has it).
  bool find_cfg_var(const char* key, const char* section, std::string* dest);

  // One required key of a module's own table: its section, key and destination.
  struct key_row {
    const char* section;
    const char* key;
    std::variant<std::string*, float*, bool*> dest;
  };

  res_vars res;
  std::map<std::string, res_vars> res_sections;
  flow_vars flow;
  std::map<std::string, flow_vars> flow_sections;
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
  // Reads the rows in order from the set units: 0, or 23 after the line of the first missing one
  // (the later rows are not read). With reset_numbers a float or bool is zeroed before its read,
  // with clear_texts a text is emptied; otherwise a found key whose value text is empty leaves the
  // field as it was.
  int read_required(std::span<const key_row> rows, bool reset_numbers, bool clear_texts);
};

// The instance's configuration variables: eleven texts that must all be present.
class cfghelper_isu : public cfghelper_global {
 public:
  int load_cfg_vars(cfgunit* a, cfgunit* b, cfgunit* c) override;

  std::string number_forecast, unsupport_word, pt_user, pt_engine;
  std::string embed_dict, customer_dict, word_replace_res, word_replace_dict;
  std::string hmmset_complex_res, trvd_dict_res, trvd_lexnet_res;
};
