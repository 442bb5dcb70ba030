#pragma once
// Tests only: the text-processing module's stand-in instance. Its first run builds a scripted
// standard paper as the paper-information tree of the current item's NODE_PAPER node and sets the
// scripted "parser_type" and "lm_train" verdicts; steps can be told to fail and the instance can
// be kept from becoming ready. The script is process-wide (fake_tp::current()); the library
// exposes it through the fake_textproc_* C exports.
//
// Paper script: one element per line, fields separated by TAB ("\n" inside a field is a line
// feed):
//   root  NAME                 the root's name (default "paper")
//   node  NAME  CONTENT        a "node" with "node_name" and "content"
//   sentence                   a "sentence" below the last node
//   word  TEXT  [PROPERTY]     a paper word below the last sentence ("content", "property")
//   sil                        a silence node below the last sentence
//   part  P1|P2                a "part" below the last node with the "keywords" string array
//   sent_arr A|B, word_arr A|B string arrays on the last node
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/text/textproc/seri_arrays.h"

class paper_info_mgr_i;

namespace fake_tp {

struct script {
  std::string paper;
  std::string parser_type;  // empty: the value the caller set stays
  std::string lm_train = "lm_training_on";
  std::map<std::string, int> failures;  // "init", "ready", "first_run", "get_param" -> code
  bool never_ready = false;
  // What the last run saw.
  std::string seen_text;
  int seen_size = -1;
  int runs = 0;
  int live_trees = 0;
};
script& current();

class instance : public pexa::module_base {
 public:
  instance();
  ~instance() override;
  int init() override;
  int fini() override;
  int ready() override;
  int first_run(int amount) override;
  int get_param(const char* key, char* out, int* out_length) override;

 private:
  void drop_tree();

  paper_info_mgr_i* tree_ = nullptr;
  heap_mgr heap_;
  std::vector<std::unique_ptr<seri::str_arr>> arrays_;
};

// Builds the script's paper into tree (a new root) with values from heap; arrays are kept in
// arrays. 0, or 6 for a line the script does not know.
int build_paper(paper_info_mgr_i* tree, heap_mgr* heap, const std::string& text,
                std::vector<std::unique_ptr<seri::str_arr>>* arrays);

}  // namespace fake_tp
