#pragma once
// The decoding flow: the working core of one decoding module object, its module proxy
// (pexa::submod_proxy). Its init has the factory produce the sub-modules of sub_module\value
// ("|"-separated, in that order; a failure logged as "decinvoke::decinvoke_business::submod_register
// produce sub module failed"), hands them the shared record and initialises them; every later
// phase walks them in list order and stops at the first non-zero answer with the line
// "decinvoke::business::<phase> <name> execute failed!". Only ready asks the first sub-module
// alone (no sub-module at all answers 0: nothing to wait for). reset and clear empty the record
// after the sub-modules' steps succeeded, clear with its kept part.
//
// ready sets the record's beam flag (a new item asks for its first recognition pass; only the
// recognition passes clear it). After a successful first_run the newest recognition tree is hung under flow_msg\rec_paper_name
// of the current item; after a successful final_run the result tree (the last one with a
// "sentence" node, else the last), the decoder-library tree and the re-split tree are hung under
// their configured nodes, each given a root when it has none, with their text forms ("rec_mlf",
// "split_info") when flow_msg\is_output_str is set; the worked-data entries holding the result
// tree are marked taken over (the evaluation tree refers to it until the next item).
//
// The flow owns the shared record and, through the factory, the sub-modules. Attribute values
// it writes come from the evaluation tree's registry (the module's value heap only when the tree
// has none), so no node points into a pool the module empties. One thread at a time; no lock.
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace decinvoke {

class decinvoke_business final : public pexa::submod_proxy<submod_data, decinvoke_submod_factory> {
 public:
  decinvoke_business();
  // A flow over another factory (tests script their sub-modules through it).
  explicit decinvoke_business(std::unique_ptr<decinvoke_submod_factory> factory);
  ~decinvoke_business() override;

  int reset() override;
  int clear() override;
  int ready() override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  // Replaces the seven references of the record.
  int copy_refs(const submod_refs& refs);

  paper_info_mgr_i* newest_tree() const { return newest_; }

  // The text form of a recognition tree: per "word" node, a filler or silence word ("fil",
  // "sil", "filv", "silv") as its content and its own attribute line, another word (unless its
  // "dp_message" is unreadable or 16, deleted) as its content and one line per "phone" below
  // it; then ".\n". A line: "%d\t%d\t%s\t%f\t%f\t%f\t%f\n" of beg_pos, end_pos, content, gwpp,
  // nat_likelihood, chi_likelihood, eng_likelihood (absent values as 0 or empty).
  static std::string tree_text(paper_info_mgr_i* tree);

 private:
  cfghelper_decinvoke* configuration() override;
  const char* listed_names(const cfghelper_decinvoke& cfg) override;
  // Hangs tree under the node at path below item (made with 1, 1, 0 when missing).
  int hang(const char* path, DOMElement* item, paper_info_mgr_i* tree);
  // Gives tree a root named name with "tree_type" = type when it has none: 0 or the code.
  int ensure_root(paper_info_mgr_i* tree, const std::string& name, int type);
  // The name of the test paper's root (flow_msg\rec_paper_name when the item has no paper).
  std::string paper_root_name();
  heap_mgr* value_heap();

  paper_info_mgr_i* newest_ = nullptr;
};

}  // namespace decinvoke
