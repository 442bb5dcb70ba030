/*
 * Fills the text-processing configuration from the three configuration units. Every value goes
 * through the string read, which looks the key up and logs a miss; the bool read converts what
 * that one found. load_cfg_vars hands the units over before the first lookup, chains the reads so
 * that a miss ends them, and leaves the shared keys to the base class at the end.
 */
#include "engine/text/textproc/module/cfghelper_textproc.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace textproc {

// deeper has no effect on the lookup: it only picks the name in the log line, "reg_cfg_var2" for
// keys of a child section and "reg_cfg_var1" for those directly in "param" or "node".
bool cfghelper_textproc::read(const char* section, const char* key, std::string* out, bool deeper) {
  if (find_cfg_var(key, section, out)) return true;
  log_error("textproc::cfghelper::%s cannot find cfg \"%s\" - \"%s\"", deeper ? "reg_cfg_var2" : "reg_cfg_var1",
            section, key);
  return false;
}

bool cfghelper_textproc::read(const char* section, const char* key, bool* out, bool deeper) {
  std::string text;
  // A miss leaves *out as it was, and the string read has already logged it.
  if (!read(section, key, &text, deeper)) return false;
  *out = scom::str_to_bool(text.c_str());
  return true;
}

int cfghelper_textproc::load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) {
  set_units(global, module, common);
  // A required key belongs inside this chain, with a backslash between parent and child section.
  // The && skips all reads after a miss, so a failed load logs one key of this list.
  const bool ok = read("param", "engine_type", &engine_type, false) &&
                  read("param", "parser_type", &parser_type, false) &&
                  read("param", "is_md5_check", &is_md5_check, false) &&
                  read("param", "is_save_std_paper", &is_save_std_paper, false) &&
                  read("param\\pt_necessary_node", "pt_content", &pt_content, true) &&
                  read("param\\pt_necessary_node", "pt_choice", &pt_choice, true) &&
                  read("param\\pt_necessary_node", "pt_select", &pt_select, true) &&
                  read("param\\pt_necessary_node", "pt_word", &pt_word, true) &&
                  read("param\\pt_necessary_node", "pt_topic", &pt_topic, true) &&
                  read("param\\pt_map", "pt_user", &pt_user, true) &&
                  read("param\\pt_map", "pt_engine", &pt_engine, true) &&
                  read("node", "max_widechar_percent", &max_widechar_percent, false) &&
                  read("node", "max_unknown_percent", &max_unknown_percent, false) &&
                  read("node\\word", "is_styma_on", &word_styma_on, true) &&
                  read("node\\content", "is_styma_on", &content_styma_on, true) &&
                  read("node\\content", "is_comma_split_sent", &is_comma_split_sent, true) &&
                  read("node\\choice", "is_styma_on", &choice_styma_on, true) &&
                  read("node\\topic", "is_styma_on", &topic_styma_on, true) &&
                  read("node\\vocabulary", "is_need_syll", &is_need_syll, true) &&
                  read("node\\content_cn", "is_triphone", &is_triphone, true) &&
                  read("node\\content_cn", "dict_res", &dict_res, true) &&
                  read("node\\content_cn", "pinyin_res", &pinyin_res, true);
  if (!ok) return scom::ret_code(scom::ec::invalid_config);
  return cfghelper_global::load_cfg_vars(global, module, common);
}

}  // namespace textproc
