// XML text from outside (papers and results) through the data manager's XML reader; a document
// that parses is imported into a data tree and written out again as result XML.
#include <cstddef>
#include <cstdint>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/data/datatrees/si_xml_parser.h"

namespace {

// Deepest document the harness imports (the DOM copy and the writer recurse over the depth).
constexpr int k_max_depth = 200;

bool shallow(DOMNode* top) {
  int depth = 0;
  for (DOMNode* n = top; n;) {
    if (n->getFirstChild()) {
      n = n->getFirstChild();
      if (++depth > k_max_depth) return false;
      continue;
    }
    while (n && n != top && !n->getNextSibling()) {
      n = n->getParentNode();
      --depth;
    }
    n = n && n != top ? n->getNextSibling() : nullptr;
  }
  return true;
}

// Every element of the copy is marked for output, so the whole copy is written.
void mark_for_output(DOMNode* top) {
  for (DOMNode* n = top; n;) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) n->setUserData(u"output", reinterpret_cast<void*>(1), nullptr);
    if (n->getFirstChild()) {
      n = n->getFirstChild();
      continue;
    }
    while (n && n != top && !n->getNextSibling()) n = n->getParentNode();
    n = n && n != top ? n->getNextSibling() : nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  si_xml_parser parser;
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser.parse_buffer(reinterpret_cast<const char*>(data), size);
  DOMElement* top = doc ? doc->getDocumentElement() : nullptr;
  if (!top || !shallow(top)) return 0;
  path_tree_mngr tree;
  DOMElement* root = nullptr;
  if (tree.create_root("fuzz", &root, nullptr) != 0) return 0;
  DOMElement* copy = tree.import_node(top, true);
  if (!copy) return 0;
  tree.insert_child(root, copy, -1);
  mark_for_output(copy);
  const int length = tree.get_xml_size(0, nullptr);
  if (length > 0) {
    char* text = new char[static_cast<std::size_t>(length)];
    tree.get_xml(text, length, 0, nullptr);
    delete[] text;
  }
  return 0;
}
