#pragma once
// Tests only: a path tree over a Xerces DOM document, standing in for the data-manager module's
// "path_tree_mngr", and the library start-up the tests need.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/control/params/path_tree.h"
#include "engine/framework/text.h"

namespace params_test {

namespace x = XERCES_CPP_NAMESPACE;

class xerces_env : public ::testing::Environment {
 public:
  void SetUp() override { x::XMLPlatformUtils::Initialize(); }
  void TearDown() override { x::XMLPlatformUtils::Terminate(); }
};

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class dom_path_tree : public pexa::path_tree_mngr {
 public:
  ~dom_path_tree() override { release(); }
  void reset() override {
    if (doc_) doc_->release();
    doc_ = nullptr;
  }
  void release() override { reset(); }
  int create_document(const char* root_name, DOMElement** root, void* heap) override {
    if (doc_) {
      *root = doc_->getDocumentElement();
      return 8;
    }
    x::DOMImplementation* impl = x::DOMImplementationRegistry::getDOMImplementation(u"Core");
    doc_ = impl->createDocument(nullptr, wide(root_name).c_str(), nullptr);
    *root = doc_->getDocumentElement();
    if (heap) (*root)->setUserData(u"heap_mgr", heap, nullptr);
    return 0;
  }
  DOMElement* root() override { return doc_ ? doc_->getDocumentElement() : nullptr; }
  int node_name(DOMElement* node, char* out) override {
    if (!node || !out) return 6;
    std::u16string n = node->getTagName();
    std::string s(n.begin(), n.end());
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
  }
  bool has_children(DOMElement* node) override { return node && node->hasChildNodes(); }
  DOMElement* child_at(DOMElement* node, int index) override {
    std::vector<DOMElement*> c = children(node);
    return index >= 0 && index < static_cast<int>(c.size()) ? c[index] : nullptr;
  }
  int child_count(DOMElement* node) override { return static_cast<int>(children(node).size()); }
  DOMElement* parent(DOMElement* node) override {
    if (!node) return nullptr;
    x::DOMNode* p = node->getParentNode();
    return p && p->getNodeType() == x::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(p) : nullptr;
  }
  DOMElement* create_path(const char* path, DOMElement* parent, int, int, int) override {
    return walk(path, parent, "\\/", true);
  }
  DOMElement* find_path(const char* path, DOMElement* parent) override { return walk(path, parent, "\\", false); }


 private:
  static std::vector<DOMElement*> children(DOMElement* node) {
    std::vector<DOMElement*> out;
    if (!node) return out;
    for (x::DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
      if (c->getNodeType() == x::DOMNode::ELEMENT_NODE) out.push_back(static_cast<DOMElement*>(c));
    return out;
  }
  DOMElement* walk(const char* path, DOMElement* start, const char* seps, bool create) {
    if (!path || !doc_) return nullptr;
    std::vector<std::string> parts;
    scom::split_str(seps, path, &parts, true, true);
    DOMElement* cur = start;
    std::size_t i = 0;
    if (!cur) {
      if (parts.empty() || wide(parts[0]) != std::u16string(root()->getTagName())) return nullptr;
      cur = root();
      i = 1;
    }
    if (i >= parts.size()) return create ? nullptr : cur;
    for (; i < parts.size(); ++i) {
      DOMElement* next = nullptr;
      for (DOMElement* c : children(cur))
        if (std::u16string(c->getTagName()) == wide(parts[i])) {
          next = c;
          break;
        }
      if (!next) {
        if (!create) return nullptr;
        next = doc_->createElement(wide(parts[i]).c_str());
        cur->appendChild(next);
      }
      cur = next;
    }
    return cur;
  }

  x::DOMDocument* doc_ = nullptr;
};

}  // namespace params_test
