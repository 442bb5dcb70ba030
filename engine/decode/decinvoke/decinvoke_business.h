#pragma once
// The decoding flow: the working core of one decoding module object. Its init has the factory
// produce the sub-modules of sub_module\value ("|"-separated, in that order), hands them the
// shared record and initialises them; every later phase walks them in list order and stops at
// the first non-zero answer with the line "decinvoke::business::<phase> <name> execute failed!".
// Only ready asks the first sub-module alone (no sub-module at all answers 0: nothing to wait
// for).
//
// After a successful first_run the newest recognition tree is hung under flow_msg\rec_paper_name
// of the current item; after a successful final_run the result tree (the last one with a
// "sentence" node, else the last), the decoder-library tree and the re-split tree are hung under
// their configured nodes, each given a root when it has none, with their text forms ("rec_mlf",
// "split_info") when flow_msg\is_output_str is set.
//
// The flow owns the shared record and, through the factory, the sub-modules. Attribute values
// it writes come from the evaluation tree's registry (the module's value heap only when the tree
// has none), so no node points into a pool the module empties. One thread at a time; no lock.
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace decinvoke {

class decinvoke_business {
 public:
  decinvoke_business();
  // A flow over another factory (tests script their sub-modules through it).
  explicit decinvoke_business(std::unique_ptr<decinvoke_submod_factory> factory);
  ~decinvoke_business();
  decinvoke_business(const decinvoke_business&) = delete;
  decinvoke_business& operator=(const decinvoke_business&) = delete;

  // submod_register, the record handed over, every init: the first failing init's code, else
  // the production's (0, or -1 when a name made nothing; the sub-modules made before it are
  // initialised all the same).
  int init();
  int fini();
  int reset();
  int clear();
  int ready();
  int run(int pass);
  int first_run(int pass);
  int final_run(int pass);
  int submod_register();
  // Replaces the seven references of the record (made when missing).
  int copy_refs(const submod_refs& refs);

  submod_data* data();
  decinvoke_submod_factory& factory() { return *factory_; }
  paper_info_mgr_i* newest_tree() const { return newest_; }

  // The text form of a recognition tree: per "word" node, a filler or silence word ("fil",
  // "sil", "filv", "silv") as its content and its own attribute line, another word (unless its
  // "dp_message" is unreadable or 16, deleted) as its content and one line per "phone" below
  // it; then ".\n". A line: "%d\t%d\t%s\t%f\t%f\t%f\t%f\n" of beg_pos, end_pos, content, gwpp,
  // nat_likelihood, chi_likelihood, eng_likelihood (absent values as 0 or empty).
  static std::string tree_text(paper_info_mgr_i* tree);

 private:
  template <class Step>
  int walk(const char* phase, Step step);
  // Hangs tree under the node at path below item (made with 1, 1, 0 when missing).
  int hang(const char* path, DOMElement* item, paper_info_mgr_i* tree);
  // Gives tree a root named name with "tree_type" = type when it has none: 0 or the code.
  int ensure_root(paper_info_mgr_i* tree, const std::string& name, int type);
  // The name of the test paper's root (flow_msg\rec_paper_name when the item has no paper).
  std::string paper_root_name();
  heap_mgr* value_heap();

  std::unique_ptr<submod_data> data_;
  std::unique_ptr<decinvoke_submod_factory> factory_;
  paper_info_mgr_i* newest_ = nullptr;
};

}  // namespace decinvoke
