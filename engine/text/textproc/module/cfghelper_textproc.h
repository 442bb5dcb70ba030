#pragma once
// The text-processing module's configuration: every key is required. Keys of the sections "param"
// and "node" and of their child sections, registered below in reading order, then the keys every
// module shares; each is read from the common, module or global unit (the first that has the
// key). The first missing key stops the load: 23 after its log line (later keys keep their
// values). A bool with an empty value text is false.
#include <string>
#include <vector>

#include "engine/framework/cfghelper.h"
#include "engine/text/textproc/pt_values.h"

namespace textproc {

class cfghelper_textproc : public cfghelper_global {
 public:
  cfghelper_textproc() { module_name = "textproc"; }

  void register_keys(cfg_keys k) override {
    const cfg_keys keys = k.with_reset(cfg_reset::numbers);
    const cfg_keys param = keys.in("param");
    param.add("engine_type", &engine_type, "the engine's language (EN, or CN for Chinese papers)").one_of({"EN", "CN"});
    param.add("parser_type", &parser_type,
              "the paper type papers are read as, a category of pt_user or a paper type; empty: set later by the "
              "parameter \"parser_type\"")
        .plain_name();
    param.add("is_md5_check", &is_md5_check, "a paper must match its MD5 digest");
    param.add("is_save_std_paper", &is_save_std_paper, "the parsed paper is saved to the log folder as XML");
    const cfg_keys need = param.in("pt_necessary_node");
    need.add("pt_content", &pt_content, "the elements a content paper must hold, names separated by \"|\"")
        .plain_name();
    need.add("pt_choice", &pt_choice, "the elements a choice paper must hold").plain_name();
    need.add("pt_select", &pt_select, "the elements a selection paper must hold").plain_name();
    need.add("pt_word", &pt_word, "the elements a word paper must hold").plain_name();
    need.add("pt_topic", &pt_topic, "the elements a topic paper must hold").plain_name();
    const cfg_keys map = param.in("pt_map");
    map.add("pt_user", &pt_user, "the categories with a paper parser, separated by \"|\"").plain_name();
    map.add("pt_engine", &pt_engine, "the parser type of each category of pt_user, in the same order")
        .each_one_of(pt_type_names());
    const cfg_keys node = keys.in("node");
    node.add("max_widechar_percent", &max_widechar_percent, "the share of wide characters a paper text may hold (%)")
        .within(0, 100);
    node.add("max_unknown_percent", &max_unknown_percent, "the share of unknown characters a paper text may hold (%)")
        .within(0, 100);
    node.in("word").add("is_styma_on", &word_styma_on, "word papers: words are reduced to their stems");
    node.in("content").add("is_styma_on", &content_styma_on, "content papers: words are reduced to their stems");
    node.in("content")
        .add("is_comma_split_sent", &is_comma_split_sent, "content papers: 1 a comma ends a sentence, 0 not")
        .within(0, 1)
        .whole();
    node.in("choice").add("is_styma_on", &choice_styma_on, "choice papers: words are reduced to their stems");
    node.in("topic").add("is_styma_on", &topic_styma_on, "topic papers: words are reduced to their stems");
    node.in("vocabulary")
        .add("is_need_syll", &is_need_syll, "a vocabulary reading keeps its syllables and stress marks");
    const cfg_keys cn = node.in("content_cn");
    cn.add("is_triphone", &is_triphone, "Chinese content: pronunciations from dict_res with triphones");
    cn.add("dict_res", &dict_res, "Chinese content: the triphone dictionary (an entry)").plain_name();
    cn.add("pinyin_res", &pinyin_res, "Chinese content: the pinyin table (an entry)").plain_name();
  }

  std::string engine_type, parser_type;
  bool is_md5_check = false, is_save_std_paper = false;
  std::string pt_content, pt_choice, pt_select, pt_word, pt_topic;
  std::string pt_user, pt_engine;
  std::string max_widechar_percent, max_unknown_percent;
  bool word_styma_on = false;
  bool content_styma_on = false;
  std::string is_comma_split_sent;
  bool choice_styma_on = false, topic_styma_on = false;
  bool is_need_syll = false;
  bool is_triphone = false;
  std::string dict_res, pinyin_res;
};

}  // namespace textproc
