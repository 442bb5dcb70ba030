// Fuzz target: an element text of a parsed paper through the node parsers as the control module
// runs them (number replacements, the paper's vocabulary, LM text, dialogue scripts, content and
// common elements), the writer's text section, the tokeniser of sentence papers, the
// unsupported-word test and the ARPA sentence-mark exchange. The first byte picks the element.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/cfghelper.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/decdictres.h"
#include "engine/text/paper/node_factory.h"
#include "engine/text/paper/paper_driver.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const k_elements[] = {"number_replace", "vocabulary", "lmtext", "script", "content", "fsm"};
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string text = in.rest();
  const char* element = k_elements[choice % (sizeof k_elements / sizeof *k_elements)];

  {
    paper_info_mgr tree;
    heap_mgr values;
    DOMElement* root = nullptr;
    if (tree.create_root((choice & 0x80) ? "read_word" : "paper", &root, nullptr) != 0) return 0;
    for (const char* name : {"vocabulary", element}) {
      DOMElement* node = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
      put_private_attr_text(&values, node, "node_name", name);
      put_private_attr_text(&values, node, "content", text.c_str());
    }
    isu_paper_base paper;
    tree_node_factory factory;
    factory.init();
    factory.set_tree(&tree);
    factory.set_paper(&paper);
    output_forest::parse_nodes(&tree, (choice & 0x40) ? 4 : 1, &factory);
    std::vector<char> out(4096);
    std::int32_t at = 0;
    for (auto& entry : factory) entry.second->out_to_text(out.data(), static_cast<std::int32_t>(out.size()), &at);
    pxe_utility::write_vocabulary_section(&paper, out.data(), static_cast<std::int32_t>(out.size()), &(at = 0));
    pxe_utility::write_repword_section(&paper, out.data(), static_cast<std::int32_t>(out.size()), &(at = 0));
  }

  std::vector<std::string> tokens;
  output_forest::do_split(text, &tokens);

  cfghelper_isu vars;
  vars.unsupport_word = "abc|x y|";
  paper_parse_context context;
  context.vars = &vars;
  pxe_utility::check_unsupport_word(&context, text);

  std::string swapped;
  pxe_utility::swap_two_word(text.c_str(), &swapped);
  reverse_words(text);
  return 0;
}
