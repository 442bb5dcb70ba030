#pragma once
// Tests only: reading the standard paper tree a text-processing module wrote (element nodes by
// name, children at a level, texts, ints and lists of an element), running one element parser on
// its own, and a small dictionary in the module's package.
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/text/textproc/module/node_parser.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/text_proc.h"
#include "engine/text/textproc/module/tree_values.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace textproc_test {

// Puts paper on the world's NODE_PAPER and runs the module on it: ready's or first_run's code.
inline int run_paper(world& w, textproc::text_proc& m, const std::string& paper) {
  w.put_paper(paper);
  if (const int rc = m.ready()) return rc;
  return m.first_run(0);
}

// The module's error record: type, sub_type, index, extra, node_name, error_text.
inline std::tuple<int, int, int, int, std::string, std::string> record_of(textproc::text_proc& m) {
  const textproc::paper_error_info* e = m.context().error_info();
  return {e->type, e->sub_type, e->index, e->extra, e->node_name, e->error_text};
}

inline std::string text_of(DOMElement* e, const char* name) {
  std::string text;
  read_node_text(name, &text, e);
  return text;
}
inline bool has_value(DOMElement* e, const char* name) { return find_private_attr(name, e) != nullptr; }
// An int (or unsigned) value; -1 when absent.
inline int int_of(DOMElement* e, const char* name) {
  int v = -1;
  return get_private_value(name, e, &v) == 0 ? v : -1;
}
inline bool bool_of(DOMElement* e, const char* name) {
  bool v = false;
  get_private_value(name, e, &v);
  return v;
}
inline std::vector<std::string> list_of(DOMElement* e, const char* name) {
  seri::str_arr a;
  textproc::get_heap_str_arr(nullptr, e, name, &a);
  return a.items;
}

class paper_reader {
 public:
  explicit paper_reader(paper_info_mgr_i* mgr) : t_(mgr) {}
  DOMElement* root() const { return t_.root(); }
  DOMElement* element(const char* name) const { return t_.find_by_attr(t_.root(), "node", "node_name", name); }
  // The elements of level below at, in document order.
  std::vector<DOMElement*> below(DOMElement* at, const char* level) const {
    std::vector<DOMElement*> out;
    if (!at) return out;
    for (DOMElement* e = t_.first_descendant(at, level); e; e = t_.next_of_kind(e, at)) out.push_back(e);
    return out;
  }
  std::vector<std::string> contents(DOMElement* at, const char* level) const {
    std::vector<std::string> out;
    for (DOMElement* e : below(at, level)) out.push_back(text_of(e, "content"));
    return out;
  }
  // The word below at whose content is text (the first one).
  DOMElement* word(DOMElement* at, const std::string& text) const {
    for (DOMElement* e : below(at, "word"))
      if (text_of(e, "content") == text) return e;
    return nullptr;
  }

 private:
  textproc::tree::paper_tree t_;
};

// Runs one parser of the module's context and tree on text (the tree gets root when it has none):
// init, process and fini; the first failing code.
inline int run_parser(textproc::text_proc& m, textproc::node_parser_base& parser, const char* name,
                      const std::string& text, const char* root = "read_sentence") {
  if (!m.paper_info()->get_root()) {
    DOMElement* r = nullptr;
    m.paper_info()->create_root(root, &r, m.context().attr_pools());
  }
  parser.set_paper_info(m.paper_info());
  parser.set_parser(&m.context());
  parser.set_name(name);
  parser.set_content(text);
  if (const int rc = parser.init()) return rc;
  if (const int rc = parser.process()) return rc;
  return parser.fini();
}

// A small-resource dictionary ("word|entry" lines) put into the module's package under name
// while it lives.
class package_dictionary {
 public:
  package_dictionary(textproc::text_proc& m, const char* name, const std::string& lines, int type = 4)
      : pack_(static_cast<fake_res::pack*>(m.context().res_package())), name_(name) {
    int n = 0;
    for (char c : lines) n += c == '\n';
    const std::string path = dir_ / "dict.txt";
    std::ofstream(path) << "[head]\nname = " << name << "\nres_type = " << type << "\ndata_size = " << n << "\n[data]\n"
                        << lines;
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    loaded_ = dict_.load(&cfg);
    pack_->resources[name_] = &dict_;
  }
  ~package_dictionary() { pack_->resources.erase(name_); }
  package_dictionary(const package_dictionary&) = delete;
  package_dictionary& operator=(const package_dictionary&) = delete;
  int loaded() const { return loaded_; }

 private:
  testutil::ScratchDir dir_{"/tmp/vek-textproc-dict-XXXXXX"};
  sres::dict_res dict_;
  fake_res::pack* pack_;
  std::string name_;
  int loaded_ = -1;
};

// A pinyin resource ("syllable<TAB>initial<TAB>final" lines) put into the module's package under
// name while it lives.
class package_pinyin {
 public:
  package_pinyin(textproc::text_proc& m, const char* name, const std::string& lines)
      : pack_(static_cast<fake_res::pack*>(m.context().res_package())), name_(name) {
    int n = 0;
    for (char c : lines) n += c == '\n';
    const std::string path = dir_ / "pinyin.txt";
    std::ofstream(path) << "[head]\nname = " << name << "\nres_type = 6\ndata_size = " << n << "\n[data]\n" << lines;
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    loaded_ = res_.load(&cfg);
    pack_->resources[name_] = &res_;
  }
  ~package_pinyin() { pack_->resources.erase(name_); }
  package_pinyin(const package_pinyin&) = delete;
  package_pinyin& operator=(const package_pinyin&) = delete;
  int loaded() const { return loaded_; }

 private:
  testutil::ScratchDir dir_{"/tmp/vek-textproc-pinyin-XXXXXX"};
  sres::pinyin_res res_;
  fake_res::pack* pack_;
  std::string name_;
  int loaded_ = -1;
};

}  // namespace textproc_test
