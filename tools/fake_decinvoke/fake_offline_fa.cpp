#include "tools/fake_decinvoke/fake_offline_fa.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/framework/ret_code.h"

namespace fake_decinvoke {

namespace {

constexpr int k_kind = paper_info_mgr_i::kind_node;
constexpr std::int32_t k_flags = 0x101;  // serialised and written out
constexpr std::uint32_t k_mfcc_frame = 13 * 3 * sizeof(float);

int fail() { return scom::ret_code(scom::ec::fail); }

struct paper_sentence {
  std::vector<std::string> words;
};

// The paper's sentences with the "content" of their words, in order.
std::vector<paper_sentence> read_paper(paper_info_mgr_i* paper) {
  std::vector<paper_sentence> out;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return out;
  for (DOMElement* s = paper->first_at_level(root, "sentence", k_kind); s; s = paper->next_of_kind(s, k_kind, root)) {
    paper_sentence sentence;
    for (DOMElement* w = paper->first_at_level(s, "word", k_kind); w; w = paper->next_of_kind(w, k_kind, s)) {
      std::string content;
      get_private_attr_text("content", w, &content);
      sentence.words.push_back(content);
    }
    out.push_back(std::move(sentence));
  }
  return out;
}

int put_times(heap_mgr* heap, DOMElement* node, std::int32_t beg, std::int32_t end) {
  if (const int rc = put_heap_value(heap, "beg_pos", node, beg, k_flags)) return rc;
  if (const int rc = put_heap_value(heap, "end_pos", node, end, k_flags)) return rc;
  return put_heap_value(heap, "time_len", node, end - beg + 1, k_flags);
}

}  // namespace

fake_offline_fa::~fake_offline_fa() {
  if (tree_) scom::data_mngr_release("paper_info_mgr", tree_);
}

int fake_offline_fa::update_worked_data() {
  if (!submod_data_ || !tree_) return fail();
  submod_data_->rec_trees.push_back({name_, tree_, 1, false});
  return 0;
}

int fake_offline_fa::final_run(int) {
  decinvoke::submod_data* d = submod_data_;
  if (!d || !d->this_eva_data || !d->mfcc_buf_) return fail();
  if (!tree_) tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  if (!tree_) return fail();
  tree_->clear_paper();
  heap_mgr* heap = content_heap();

  const std::vector<paper_sentence> sentences = read_paper(d->paper_tree);
  std::size_t words = 0;
  for (const paper_sentence& s : sentences) words += s.words.size();
  const std::int64_t frames = d->mfcc_buf_->data_size() / k_mfcc_frame;

  std::string root_name = "rec_paper";
  DOMElement* paper_root = d->paper_tree ? d->paper_tree->get_root() : nullptr;
  char name[256] = {};
  if (paper_root && d->paper_tree->get_node_name(paper_root, name, sizeof name) == 0 && name[0]) root_name = name;
  DOMElement* root = nullptr;
  if (const int rc = tree_->create_root(root_name.c_str(), &root, heap)) return rc;

  std::size_t index = 0;
  auto beg_of = [&](std::size_t i) { return static_cast<std::int32_t>(static_cast<std::int64_t>(i) * frames / words); };
  for (const paper_sentence& s : sentences) {
    DOMElement* sentence = tree_->create_child(root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    if (!sentence) return fail();
    const std::size_t first = index;
    for (const std::string& text : s.words) {
      DOMElement* word = tree_->create_child(sentence, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
      if (!word) return fail();
      const std::int32_t beg = beg_of(index);
      const std::int32_t end = std::max(beg, beg_of(index + 1) - 1);
      ++index;
      if (const int rc = put_private_attr_text(heap, word, "content", text.c_str())) return rc;
      if (const int rc = put_heap_value(heap, "dp_message", word, std::int32_t{0}, k_flags)) return rc;
      if (const int rc = put_times(heap, word, beg, end)) return rc;
    }
    if (index > first) {
      if (const int rc = put_times(heap, sentence, beg_of(first), std::max(beg_of(first), beg_of(index) - 1))) return rc;
    }
  }
  return update_worked_data();
}

void install() {
  decinvoke::decinvoke_submod_factory::install_maker(
      "fa_rec_paper", [](const char* name) -> decinvoke::sub_module_i* { return new (std::nothrow) fake_offline_fa(name); });
}

}  // namespace fake_decinvoke
