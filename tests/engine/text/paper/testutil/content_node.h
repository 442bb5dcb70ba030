#pragma once
// Tests only: a data-tree node in a document of its own, with a registry for the values stored on
// it, and node parsers bound to it with a "content" text.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/text/paper/tree_node_parser.h"

namespace paper_test {

class content_node {
 public:
  content_node() {
    XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
    doc_ = XERCES_CPP_NAMESPACE::DOMImplementationRegistry::getDOMImplementation(u"Core")->createDocument(
        nullptr, u"root", nullptr);
    node_ = doc_->getDocumentElement();
  }
  ~content_node() { doc_->release(); }
  content_node(const content_node&) = delete;
  content_node& operator=(const content_node&) = delete;

  DOMElement* node() const { return node_; }
  heap_mgr* heap() { return &heap_; }
  // Stores text as the node's "content" and binds parser to the node under name.
  void bind(tree_node_parser_base* parser, const char* name, const std::string& text) {
    ASSERT_EQ(put_private_attr_text(&heap_, node_, "content", text.c_str()), 0);
    parser->set_name(name);
    parser->set_node(node_);
  }

 private:
  heap_mgr heap_;
  XERCES_CPP_NAMESPACE::DOMDocument* doc_ = nullptr;
  DOMElement* node_ = nullptr;
};

}  // namespace paper_test
