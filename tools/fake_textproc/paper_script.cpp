// The text-processing stand-in's instance and its paper script.
#include "tools/fake_textproc/paper_script.h"

#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/text.h"

namespace fake_tp {

namespace {

// The result holds at least one field, even for an empty line, so build_paper may read f[0]
// unchecked. Empty fields are kept: a word line with two tabs before 5 gives "word", "" and "5".
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

// Only a backslash followed by n is replaced. Other backslashes are copied as they stand, so two
// backslashes and an n give one backslash and a line feed.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> list_of(const std::string& s) {
  std::vector<std::string> out;
  scom::split_str("|", s.c_str(), &out, true, true);
  return out;
}

int failure(const char* step) {
  auto it = current().failures.find(step);
  return it == current().failures.end() ? 0 : it->second;
}

}  // namespace

script& current() {
  static script s;
  return s;
}

// Works in two passes: the root's name is needed before any child can be made, so a root line may
// stand anywhere and the last one with a name wins. The second pass hangs each element below the
// latest node or sentence.
int build_paper(paper_info_mgr_i* tree, heap_mgr* heap, const std::string& text,
                std::vector<std::unique_ptr<seri::str_arr>>* arrays) {
  std::vector<std::string> lines;
  scom::split_str("\n", text.c_str(), &lines, false, true);
  std::string root_name = "paper";
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields_of(line);
    if (f[0] == "root" && f.size() > 1) root_name = f[1];
  }
  DOMElement* root = nullptr;
  if (tree->create_root(root_name.c_str(), &root, nullptr) != 0 || !root) return 6;
  DOMElement* node = nullptr;
  DOMElement* sentence = nullptr;
  auto array_on = [&](DOMElement* at, const char* name, const std::string& items) {
    // Each array has its own allocation, so the address given to the node stays good while the
    // vector grows. The caller must keep the vector as long as the tree is in use.
    arrays->push_back(std::make_unique<seri::str_arr>());
    arrays->back()->items = list_of(items);
    return put_private_object(heap, at, name, arrays->back().get());
  };
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields_of(line);
    const std::string arg = f.size() > 1 ? unescape(f[1]) : "";
    if (f[0] == "root") continue;
    if (f[0] == "node") {
      // The current sentence is not reset here, so a word line goes below the new node only after
      // a sentence line of its own.
      node = tree->create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
      if (!node) return 6;
      put_private_attr_text(heap, node, "node_name", arg.c_str());
      if (f.size() > 2) put_private_attr_text(heap, node, "content", unescape(f[2]).c_str());
    } else if (f[0] == "sentence" && node) {
      if (!(sentence = tree->create_child(node, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1))) return 6;
    } else if (f[0] == "word" && sentence) {
      DOMElement* word = tree->create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
      if (!word) return 6;
      put_private_attr_text(heap, word, "content", arg.c_str());
      if (f.size() > 2) put_private_value(heap, word, "property", scom::str_to_int(f[2].c_str()), 0x101);
    } else if (f[0] == "sil" && sentence) {
      DOMElement* sil = tree->create_child(sentence, -1, "word", paper_info_mgr_i::kind_sil, 1, 1);
      if (!sil) return 6;
      put_private_attr_text(heap, sil, "content", "sil");
    } else if (f[0] == "part" && node) {
      DOMElement* part = tree->create_child(node, -1, "part", paper_info_mgr_i::kind_paper, 1, 1);
      if (!part || array_on(part, "keywords", arg) != 0) return 6;
    } else if ((f[0] == "sent_arr" || f[0] == "word_arr") && node) {
      if (array_on(node, f[0].c_str(), arg) != 0) return 6;
    } else {
      // Known elements land here too when their parent has not come yet, such as a word before the
      // first sentence. What was built so far stays in the tree.
      return 6;
    }
  }
  return 0;
}

instance::instance() { set_name("textproc"); }

instance::~instance() { drop_tree(); }

// Runs from the destructor, from fini and before each new tree; the null check makes repeats
// harmless and keeps live_trees balanced. The arrays go last because the tree's nodes were given
// their addresses.
void instance::drop_tree() {
  if (!tree_) return;
  scom::data_mngr_release("paper_info_mgr", tree_);
  tree_ = nullptr;
  --current().live_trees;
  arrays_.clear();
}

int instance::init() {
  if (const int rc = failure("init")) return rc;
  return module_base::init();
}

int instance::fini() {
  drop_tree();
  return module_base::fini();
}

int instance::ready() {
  if (const int rc = failure("ready")) return rc;
  // Answers success without reaching the base class, so the caller sees no error from an instance
  // that was never made ready.
  if (current().never_ready) return 0;
  return module_base::ready();
}

int instance::first_run(int) {
  script& s = current();
  // Counted before the scripted failure, so failed runs are included.
  ++s.runs;
  if (const int rc = failure("first_run")) return rc;
  auto* data = static_cast<eva_data_mgr_i*>(data_);
  DOMElement* item = data ? data->current_item() : nullptr;
  DOMElement* paper = item ? data->find_by_path("NODE_PAPER", item) : nullptr;
  // A missing data manager, item or paper node all end here, with the tree of the previous run
  // still held.
  if (!paper) return 6;
  void* text = nullptr;
  // A size that stays negative records an empty text. Otherwise the text is taken by its size, not
  // up to a NUL.
  s.seen_size = -1;
  get_content_ptr(data, paper, &text);
  get_ref_attr(data, paper, "content_size", &s.seen_size, nullptr);
  s.seen_text = text && s.seen_size >= 0 ? std::string(static_cast<const char*>(text), static_cast<std::size_t>(s.seen_size))
                                         : std::string();
  drop_tree();
  tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  if (!tree_) return 6;
  ++s.live_trees;
  // On failure the tree is still held and counted in live_trees until the next drop_tree, and the
  // verdicts below are not set.
  if (const int rc = build_paper(tree_, &heap_, s.paper, &arrays_)) return rc;
  if (const int rc = data->set_paper_info(paper, tree_)) return rc;
  if (!s.parser_type.empty()) set_param("parser_type", s.parser_type.c_str());
  set_param("lm_train", s.lm_train.c_str());
  return 0;
}

// A null out_length skips the size check; 63 answers 36, while 64 goes on to the base class.
int instance::get_param(const char* key, char* out, int* out_length) {
  if (const int rc = failure("get_param")) return rc;
  // As the module: a value buffer below 64 bytes is 36.
  if (out_length && *out_length < 64) return 36;
  return module_base::get_param(key, out, out_length);
}

}  // namespace fake_tp
