#pragma once
// The text-processing module's configuration: every key is required. Keys of the sections "param"
// and "node" and of their child sections, then the keys every module shares.
#include <string>

#include "engine/framework/cfghelper.h"

namespace textproc {

class cfghelper_textproc : public cfghelper_global {
 public:
  cfghelper_textproc() { module_name = "textproc"; }
  // Reads the keys in their order from the common, module or global unit (the first that has the
  // key); 0, or 23 after the log line at the first missing key (later keys keep their values).
  int load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) override;

  std::string engine_type, parser_type;
  bool is_md5_check = false, is_save_std_paper = false;
  std::string pt_content, pt_choice, pt_select, pt_word, pt_topic;  // "param\pt_necessary_node"
  std::string pt_user, pt_engine;                                   // "param\pt_map"
  std::string max_widechar_percent, max_unknown_percent;            // "node"
  bool word_styma_on = false;                                       // "node\word"
  bool content_styma_on = false;                                    // "node\content"
  std::string is_comma_split_sent;
  bool choice_styma_on = false, topic_styma_on = false;  // "node\choice", "node\topic"
  bool is_need_syll = false;                             // "node\vocabulary"
  bool is_triphone = false;                              // "node\content_cn"
  std::string dict_res, pinyin_res;

 private:
  bool read(const char* section, const char* key, std::string* out, bool deeper);
  bool read(const char* section, const char* key, bool* out, bool deeper);
};

}  // namespace textproc
