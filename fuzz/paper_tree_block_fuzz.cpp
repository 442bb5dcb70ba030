// Binary blocks from outside (instance snapshots, stored results) read as a paper information tree
// and as an evaluation tree whose paper trees are rebuilt from their bytes on request; what is
// read is walked, written again as a block and as result XML, and cleared.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"

namespace {

void write_again(data_mgr_impl& tree) {
  std::int32_t size = 0;
  if (tree.get_tree_serial_size(&size) == 0 && size > 0) {
    std::vector<char> again(static_cast<std::size_t>(size));
    tree.serialize_tree(again.data(), &size);
  }
  tree.get_xml_size(0, nullptr);
}

void walk_paper(paper_info_mgr_i& paper) {
  DOMElement* root = paper.get_root();
  if (!root) return;
  for (int kind = 0; kind < paper_info_mgr_i::k_kinds; ++kind) {
    const int n = paper.count_descendants(root, nullptr, kind);
    std::vector<DOMElement*> nodes(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
    const int listed = paper.list_descendants(root, nodes.data(), static_cast<int>(nodes.size()), nullptr, kind);
    for (int i = 0; i < listed; ++i) {
      paper.prev_of_kind(nodes[static_cast<std::size_t>(i)], kind, root);
      paper.next_of_kind(nodes[static_cast<std::size_t>(i)], kind, nullptr);
      paper.level_of(nodes[static_cast<std::size_t>(i)]);
    }
  }
  paper.last_at_depth(root, 2, paper_info_mgr_i::kind_paper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  const char* block = reinterpret_cast<const char*>(data);
  const std::int32_t length = static_cast<std::int32_t>(size);

  paper_info_mgr paper;
  if (paper.load_tree(block, length) == 0) {
    walk_paper(paper);
    write_again(paper);
    if (DOMElement* first = paper.get_root() ? paper.first_child(paper.get_root()) : nullptr) paper.remove_node(first);
    write_again(paper);
  }
  paper.clear();

  eva_data_mgr eval;
  if (eval.load_tree(block, length) == 0 && eval.get_root()) {
    // Every node's paper tree, rebuilt from its bytes where it has one.
    std::vector<DOMElement*> todo{eval.get_root()};
    while (!todo.empty()) {
      DOMElement* node = todo.back();
      todo.pop_back();
      if (paper_info_mgr_i* info = eval.get_paper_info(node)) walk_paper(*info);
      for (DOMElement* c = eval.first_child(node); c; c = eval.next_sibling(c)) todo.push_back(c);
    }
    for (int i = 0; i <= eval.item_count(); ++i) eval.select_item(i);
    write_again(eval);
  }
  eval.reset();
  return 0;
}
