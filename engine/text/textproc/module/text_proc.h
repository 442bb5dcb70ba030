#pragma once
// The text-processing module ("textproc"): turns the paper of the current evaluation item into the
// standard paper tree. ready takes the paper bytes from the item's NODE_PAPER ("cont_data",
// "content_size"); first_run checks and decodes them (a binary paper behind its MD5 digest, or a
// plain GBK or marked UTF-8 text), cuts the text into tagged elements, parses them level by level
// and hangs the paper tree on NODE_PAPER as "paper_info". get_param "lm_train" tells whether the
// paper asks for language-model training.
//
// One object is driven by one thread at a time; it takes no lock.
#include <map>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/text/textproc/module/category_check.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"
#include "engine/text/textproc/module/node_factory.h"
#include "engine/text/textproc/module/parser_base.h"

class paper_info_mgr_i;
namespace sres {
class SRes_Pack;
}

namespace textproc {

// Offsets of a binary paper: the version text, the length of the binary part (where the text
// begins) and the digest at the end.
inline constexpr int k_bin_version_offset = 4;
inline constexpr int k_bin_text_offset_field = 200;
inline constexpr int k_bin_min_size = 204;
inline constexpr int k_digest_size = 16;
inline constexpr unsigned k_param_buffer = 64;

// The paper-tree root of a paper type, null for pt_auto and unknown types.
const char* root_name_of(int paper_type);

class text_proc : public pexa::module_base {
 public:
  text_proc();
  ~text_proc() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int first_run(int amount) override;
  int final_run(int) override { return 0; }
  int set_param(const char* name, const char* value) override;
  // value receives the text with its terminator; *length is the buffer size in and the text's
  // length out (at least 64 bytes are required).
  int get_param(const char* name, char* value, int* length) override;
  int clear() override;
  virtual void set_res_package(sres::SRes_Pack* package) { res_package_ = package; }

  // The steps of a run, public for their tests.
  int set_paper_type(const std::string& text);
  int init_pt_map();
  int get_paper_content();
  int check_encoding_type();
  int split_node();
  int parse_node();
  int check_category();

  parser_base& context() { return parser_; }
  node_factory* factory() { return factory_; }
  paper_info_mgr_i* paper_info() { return paper_info_; }
  int paper_type() const { return paper_type_; }
  int engine_language() const { return engine_language_; }
  int has_bom() const { return has_bom_; }
  cfghelper_textproc& config() { return config_; }

 private:
  DOMElement* paper_node();
  // The evaluation tree's pools (its root's "heap_mgr"), else the module's own.
  heap_mgr* eval_heap();
  // Steps 5 and 6 of init, again in reset.
  int take_config();
  int produce_element(const std::string& name, const std::string& text);

  parser_base parser_;
  node_factory* factory_ = nullptr;
  category_check_strategy* checker_ = nullptr;
  paper_info_mgr_i* paper_info_ = nullptr;
  sres::SRes_Pack* res_package_ = nullptr;
  const char* paper_data_ = nullptr;
  int paper_size_ = 0;
  bool md5_check_ = false;
  int has_bom_ = 0;
  int paper_type_ = 0;
  int engine_language_ = 0;
  int lm_train_state_ = 1;
  std::map<std::string, std::string> pt_map_;
  cfghelper_textproc config_;
  heap_mgr pools_;
};

class textproc_mngr final : public pexa::module_mngr_base<text_proc> {
 public:
  textproc_mngr() { init(1024); }
};

}  // namespace textproc
