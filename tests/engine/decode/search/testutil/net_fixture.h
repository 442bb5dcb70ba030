#pragma once
// Tests only: small paper trees of the standard form (root, "node" with "node_name", "part",
// "sentence", "word" with "content", "symbol" and "replace_symbol"), a module log in a scratch
// folder, and the checks every built graph must pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/search/build_triphone_net.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/text/textproc/seri_arrays.h"
#include "tests/platform/win/testutil/scratch.h"

namespace net_test {

struct word_text {
  std::string content;
  std::vector<std::string> symbols;
  std::vector<std::string> replace = {};
};
using sentence_text = std::vector<word_text>;

class paper {
 public:
  explicit paper(const char* root_name = "read_sentence") { tree.create_root(root_name, &root, nullptr); }
  // A "node" below the root with the node_name given.
  DOMElement* node(const char* node_name = "content") {
    DOMElement* n = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&heap, n, "node_name", node_name);
    return n;
  }
  DOMElement* part(DOMElement* node) { return tree.create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1); }
  DOMElement* sentence(DOMElement* part, const sentence_text& words) {
    DOMElement* s = tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    for (const word_text& w : words) word(s, w);
    return s;
  }
  DOMElement* word(DOMElement* sentence, const word_text& w) {
    DOMElement* e = tree.create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&heap, e, "content", w.content.c_str());
    if (!w.symbols.empty()) list(e, "symbol", w.symbols);
    if (!w.replace.empty()) list(e, "replace_symbol", w.replace);
    return e;
  }
  // One content node holding one part with the sentences.
  DOMElement* text(const std::vector<sentence_text>& sentences, const char* node_name = "content") {
    DOMElement* n = node(node_name);
    DOMElement* p = part(n);
    for (const sentence_text& s : sentences) sentence(p, s);
    return n;
  }

  paper_info_mgr tree;
  heap_mgr heap;
  DOMElement* root = nullptr;

 private:
  void list(DOMElement* e, const char* name, const std::vector<std::string>& items) {
    arrays_.push_back(std::make_unique<seri::str_arr>());
    arrays_.back()->items = items;
    put_private_record(&heap, e, name, arrays_.back().get(), 0, 0x11,
                       static_cast<std::int32_t>(sizeof(seri::str_arr)), true);
  }
  std::vector<std::unique_ptr<seri::str_arr>> arrays_;
};

// The library's log in a scratch folder, every level; text() closes it and reads it.
class module_log {
 public:
  module_log() : dir_("/tmp/vek-netlog-XXXXXX") {
    const std::string settings = dir_ / "log.ini";
    file_ = dir_ / "search.log";
    testutil::WriteText(settings, "[logger]\nfile = " + file_ + "\nlevel = 255\nflush = 1\n");
    Log_Cfg_T base(file_.c_str(), "Logging");
    log_cfg_read_section(&base, settings.c_str(), "logger");
  }
  ~module_log() { log_release(); }
  std::string text() {
    log_release();
    return testutil::ReadText(file_);
  }

 private:
  testutil::ScratchDir dir_;
  std::string file_;
};

// A builder whose sentences get readings (or other changes) before their edge phones are taken.
template <class Base>
class scripted : public Base {
 public:
  void CollectEdgePhones(TSentenceEntry* s) override {
    if (edit) edit(s);
    Base::CollectEdgePhones(s);
  }
  std::function<void(TSentenceEntry*)> edit;
};

inline std::string name_of(const build_node* n) { return n ? n->name : "(null)"; }

// The names of a node's predecessors, in list order.
inline std::vector<std::string> pred_names(const build_node* n) {
  std::vector<std::string> out;
  for (int i = 0; n && i < n->pred_count; ++i) out.push_back(name_of(n->preds[i]));
  return out;
}

// The inner nodes with that name.
inline std::vector<const build_node*> named(const CBuildNetNode& b, const std::string& name) {
  std::vector<const build_node*> out;
  for (int i = 0; i < b.node_count(); ++i)
    if (name == b.nodes()[i].name) out.push_back(&b.nodes()[i]);
  return out;
}

// The fill ended at the counted total, every inner node has a name, every predecessor is a node
// of the graph and every arc has its weight.
inline void expect_complete(const CBuildNetNode& b) {
  EXPECT_EQ(b.cursor(), b.node_count());
  std::set<const build_node*> known{b.start_node(), b.end_node()};
  for (int i = 0; i < b.node_count(); ++i) known.insert(&b.nodes()[i]);
  auto check = [&](const build_node& n) {
    EXPECT_GE(n.pred_count, 0);
    if (n.pred_count > 0) {
      ASSERT_NE(n.preds, nullptr) << n.name;
      ASSERT_NE(n.weights, nullptr) << n.name;
    }
    for (int j = 0; j < n.pred_count; ++j) EXPECT_TRUE(known.count(n.preds[j])) << n.name << " pred " << j;
  };
  for (int i = 0; i < b.node_count(); ++i) {
    EXPECT_STRNE(b.nodes()[i].name, "") << "inner node " << i << " of " << b.node_count() << " is empty";
    check(b.nodes()[i]);
  }
  ASSERT_NE(b.end_node(), nullptr);
  EXPECT_STREQ(b.end_node()->name, "end");
  check(*b.end_node());
}

}  // namespace net_test
