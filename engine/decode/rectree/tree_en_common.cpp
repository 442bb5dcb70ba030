/*
 * Turns a recogniser's decoded units into a result tree of sentences, words, syllables and phones,
 * placed against the reading text (the paper). set_context loads the paper's sentence and word
 * nodes; a build then cuts the units into word records with labels, aligns those labels with the
 * paper's labels, turns the alignment into sentence records and writes them as nodes. The builds
 * differ in scope: the whole text at once, one sentence at a time, or incrementally as units
 * arrive, with a final pass that merges extra sentences and adds missing ones. One further build
 * skips the alignment and writes the one-best words and their alternatives directly. The steps
 * share a cursor into the word records and the number of the last unit already written, so records
 * must be consumed and sentences written in the order they were produced.
 */
#include "engine/decode/rectree/tree_en_common.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/sub_module_helpers.h"
#include "engine/decode/rectree/cn_cell_arr.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"

namespace decinvoke {
namespace {

// k_paper restricts a tree walk to nodes of the paper kind, while k_any is used where silence and
// filler nodes have to be met as well, such as when a whole sentence is moved.
constexpr int k_paper = paper_info_mgr_i::kind_paper;
constexpr int k_any = paper_info_mgr_i::kind_node;
// Flag sets stored along with a value. k_out is the writer's default for text and numbers, k_ser
// its default for booleans and the choice for several secondary values, and k_obj goes with whole
// objects such as text lists.
constexpr std::int32_t k_out = 0x101, k_ser = 0x001, k_obj = 0x011;
constexpr float k_replace_score = -1000.0f;
// Stands in for the score of a word that has no usable match, and for that of a sentence without
// words, when whole sentences are aligned.
constexpr float k_missing_score = -7.0f;

int fail() { return scom::ret_code(scom::ec::fail); }
int not_found() { return scom::ret_code(scom::ec::data_not_found); }

// Attribute writers over one heap.
struct writer {
  // Borrowed pointer: the writer does not free it, so short-lived writers can be made freely
  // inside each method.
  heap_mgr* heap;
  int text(DOMElement* n, const char* name, const std::string& v, std::int32_t flags = k_out) const {
    return put_heap_string(heap, v.c_str(), n, name, flags);
  }
  int i32(DOMElement* n, const char* name, std::int32_t v, std::int32_t flags = k_out) const {
    return put_heap_value(heap, name, n, v, flags);
  }
  int u32(DOMElement* n, const char* name, std::uint32_t v, std::int32_t flags = k_out) const {
    return put_heap_value(heap, name, n, v, flags);
  }
  int f32(DOMElement* n, const char* name, float v, std::int32_t flags = k_out) const {
    return put_private_value(heap_or_node(heap, n), n, name, v, flags);
  }
  int flag(DOMElement* n, const char* name, bool v, std::int32_t flags = k_ser) const {
    return put_private_value(heap_or_node(heap, n), n, name, v, flags);
  }
  // Stores a fresh list that takes over just the items of v, so the stored object does not share
  // v's own list.
  int strs(DOMElement* n, const char* name, const seri::str_arr& v) const {
    seri::str_arr copy;
    copy.items = v.items;
    return put_private_value(heap_or_node(heap, n), n, name, copy, k_obj);
  }
};

// The fallback is returned on a non-zero status even if the call has touched v, so callers get
// either a stored value or exactly their default.
std::int32_t read_i32(DOMElement* n, const char* name, std::int32_t fallback) {
  std::int32_t v = fallback;
  return get_private_value(name, n, &v) == 0 ? v : fallback;
}
// Drops the status, so a missing attribute and an empty one look alike here. Code that must tell
// them apart calls get_private_attr_text itself.
std::string read_text(DOMElement* n, const char* name) {
  std::string v;
  get_private_attr_text(name, n, &v);
  return v;
}

// A text list stored under name (a live object, or the bytes a loaded tree holds).
int read_strs(paper_info_mgr_i* mgr, DOMElement* node, const char* name, seri::str_arr* out) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return not_found();
  // Dormant data is still raw bytes and has to be unserialized; casting it to a list object would
  // read garbage. A size of zero counts as a valid empty list. With a null mgr the data is taken
  // for a live object.
  if (mgr && mgr->is_dormant(rec->data)) {
    out->items.clear();
    return rec->size > 0 ? out->unserialize(static_cast<const char*>(rec->data), rec->size) : 0;
  }
  out->items = static_cast<const seri::str_arr*>(rec->data)->items;
  return 0;
}

// Splits a label "text_s_w" at its last two "_": false when it does not split so.
bool split_label(const std::string& label, std::string* text, int* sentence, int* word) {
  // Searching from the right lets the text itself hold underscores: "a_b_2_5" splits into text
  // "a_b", sentence 2 and word 5.
  const std::size_t b = label.rfind('_');
  // A lone "_" at position 0 has to be refused before the next search, because b - 1 would wrap
  // round and find the same "_" again.
  if (b == std::string::npos || b == 0) return false;
  const std::size_t a = label.rfind('_', b - 1);
  if (a == std::string::npos) return false;
  // Accepts a string only if strtol uses all of it, so "3x" and an empty part are refused. A minus
  // sign passes, which matters because split_units labels a word without a sentence with -1.
  auto number = [](const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != 0) return false;
    *out = static_cast<int>(v);
    return true;
  };
  if (!number(label.substr(a + 1, b - a - 1), sentence) || !number(label.substr(b + 1), word)) return false;
  if (text) *text = label.substr(0, a);
  return true;
}

// Gives the word without its place, so that repeats of one word compare equal. A label that does
// not split is returned whole.
std::string text_part(const std::string& label) {
  std::string text;
  int s = 0, w = 0;
  return split_label(label, &text, &s, &w) ? text : label;
}

// Inverse of split_label. Paper words and recognised words both get their labels here, so two
// labels are equal exactly when text, sentence and place agree: "cat" as word 2 of sentence 0 is
// "cat_0_2".
std::string make_label(const std::string& content, int sentence, int word) {
  return content + "_" + std::to_string(sentence) + "_" + std::to_string(word);
}

// Runs of delimiters, and those at either end, give no empty tokens. strchr also matches the
// terminating zero, so a zero byte inside the text separates tokens too.
std::vector<std::string> split_any(const std::string& text, const char* delimiters) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    if (std::strchr(delimiters, ch)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Units with these two codes have no counterpart in the word's transcription: they are passed over
// when a transcription is matched but still written as phones.
bool inserted_phone(const decoded_unit& u) { return u.phone_dp_message == 32 || u.phone_dp_message == 64; }

// Units with such labels belong to no spoken word. split_units passes over them, and they reach
// the tree later through show_units_as_words.
bool skipped_label(const char* label) {
  return is_sil_label(label) || is_filler_label(label) || is_sp_label(label) || is_null_label(label);
}

// Closes a syllable's text: the stress mark's accent and the text after it.
int syllable_accent(std::string* text) {
  // Without a mark the text stays whole and the accent is 0. "'ae p" becomes "ae p" with accent 1
  // and ",ae p" becomes "ae p" with accent 2. The comma is looked for in what the first step left,
  // so when both are found the result is 2.
  int accent = 0;
  if (std::size_t p = text->find('\''); p != std::string::npos) {
    *text = text->substr(p + 1);
    accent = 1;
  }
  if (std::size_t p = text->find(','); p != std::string::npos) {
    *text = text->substr(p + 1);
    accent = 2;
  }
  return accent;
}

// Gives the bare phone name of a transcription token, as a missing word has no decoded unit to
// take the label from.
std::string strip_marks(const std::string& token) {
  std::string out;
  for (char ch : token)
    if (ch != '\'' && ch != ',') out += ch;
  return out;
}

bool is_sil_or_fil_word(const std::string& c) { return c == "silv" || c == "sil" || c == "filv" || c == "fil"; }
// The trailing "v" is what show_units_as_words adds to a unit without a word. merge_extra_sent
// removes it from words that end up inside a sentence instead of at its edge.
bool is_v_word(const std::string& c) { return c == "silv" || c == "filv"; }

}  // namespace

tree_en_common::tree_en_common() : dp_(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f) {}
tree_en_common::~tree_en_common() = default;

// Resets what read_paper fills. Word records, sentence records and the counters of the incremental
// build are not touched here.
int tree_en_common::clear() {
  paper_sents_.clear();
  paper_words_.clear();
  sent_first_word_.clear();
  paper_text_.clear();
  return 0;
}

int tree_en_common::set_context(rec_tree_context* context) {
  tree_base::set_context(context);
  // Node pointers into the paper tree are cached from this point on, so that tree must outlive
  // their use, and a changed paper needs set_context again.
  read_paper();
  return 0;
}

// Caches the text, sentence nodes and word nodes of the current paper. Without a context, a root
// or a text node it returns early and leaves everything empty, so later lookups are turned down by
// their range checks.
void tree_en_common::read_paper() {
  clear();
  paper_info_mgr_i* paper = context_ ? context_->paper : nullptr;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return;
  char name[256] = {};
  paper->get_node_name(root, name, sizeof name);
  // The root's name decides which node carries the text to read; root names other than the two
  // tested below use "content".
  const char* text_name = "content";
  if (std::strcmp(name, "free_choice") == 0)
    text_name = "choice";
  else if (std::strcmp(name, "read_word") == 0)
    text_name = "word";
  DOMElement* text = paper->find_by_content(root, "node", "node_name", text_name, k_paper);
  if (!text) return;
  std::string content = read_text(text, "content");
  // Line breaks become spaces and trailing blanks are cut. The cast to unsigned char in the
  // trimming loop keeps bytes above 0x7F, as in UTF-8 text, from comparing as negative and being
  // cut as well.
  for (char& ch : content)
    if (ch == '\r' || ch == '\n') ch = ' ';
  while (!content.empty() && static_cast<unsigned char>(content.back()) <= 0x20) content.pop_back();
  paper_text_ = content;
  const int sents = paper->count_descendants(text, "sentence", k_paper);
  const int words = paper->count_descendants(text, "word", k_paper);
  if (sents > 0) {
    // The vector is first sized to the expected count so that the listing has room, then cut to
    // the number actually delivered. A negative return is taken as zero instead of becoming a huge
    // size.
    paper_sents_.resize(static_cast<std::size_t>(sents));
    paper_sents_.resize(static_cast<std::size_t>(std::max(0, paper->list_descendants(text, paper_sents_.data(), sents, "sentence", k_paper))));
  }
  if (words > 0) {
    paper_words_.resize(static_cast<std::size_t>(words));
    paper_words_.resize(static_cast<std::size_t>(std::max(0, paper->list_descendants(text, paper_words_.data(), words, "word", k_paper))));
  }
  // Records for each sentence how many words precede it. With sentences of 4 and 3 words the map
  // holds 0 for the first and 4 for the second.
  int running = 0;
  for (DOMElement* s : paper_sents_) {
    sent_first_word_[s] = running;
    running += paper->count_descendants(s, "word", k_paper);
  }
}

// Null covers both a missing unit list and an index outside it. Callers that use an index from a
// word record or an alignment test the result before using it.
const decoded_unit* tree_en_common::unit(int i) const {
  if (!units_ || i < 0 || i >= static_cast<int>(units_->size())) return nullptr;
  return &(*units_)[static_cast<std::size_t>(i)];
}

// Zero when no unit list is set, so loops over the units need no null check of their own.
int tree_en_common::unit_count() const { return units_ ? static_cast<int>(units_->size()) : 0; }

// The buffer starts zeroed, so without a paper or a root the name compares as empty and the answer
// is false.
bool tree_en_common::root_is_read_word() const {
  paper_info_mgr_i* paper = context_ ? context_->paper : nullptr;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  char name[256] = {};
  if (root) paper->get_node_name(root, name, sizeof name);
  return std::strcmp(name, "read_word") == 0;
}

// Returns the existing root of the result tree or creates one, with the status in *rc. The builds
// call it again on a tree that is already there, and in that case nothing is changed.
DOMElement* tree_en_common::ensure_root(int* rc) {
  *rc = 0;
  paper_info_mgr_i* rec = context_ ? context_->rec_paper : nullptr;
  if (!rec) {
    *rc = fail();
    return nullptr;
  }
  if (DOMElement* r = rec->get_root()) return r;
  // The result root takes the paper root's name when that can be read and is not empty; otherwise
  // this default stays.
  std::string name = "rec_paper";
  paper_info_mgr_i* paper = context_->paper;
  if (DOMElement* proot = paper ? paper->get_root() : nullptr) {
    char buf[256] = {};
    if (paper->get_node_name(proot, buf, sizeof buf) == 0 && buf[0]) name = buf;
  }
  DOMElement* root = nullptr;
  const int code = rec->create_root(name.c_str(), &root, context_->heap);
  // A root that already exists is not an error here: the call goes on with the pointer create_root
  // delivered.
  if (code != 0 && code != scom::ec::already_exists.code) {
    *rc = code;
    return nullptr;
  }
  return root;
}

// Copies the attributes that spoken and missing words share. An attribute that is absent leaves
// the item's present value alone, except that content becomes empty. The transcriptions in
// "symbol" are left to the callers, because they react differently when those are missing.
void tree_en_common::fill_from_paper_word(DOMElement* word, rec_word_item* out) {
  paper_info_mgr_i* paper = context_->paper;
  out->content = read_text(word, "content");
  out->index = read_i32(word, "index", out->index);
  out->global_index = read_i32(word, "global_index", out->global_index);
  out->property = read_i32(word, "property", out->property);
  out->fuzzy_phone_count = read_i32(word, "fuzzy_phone_count", out->fuzzy_phone_count);
  out->video_beg = read_i32(word, "video_beg", out->video_beg);
  out->video_end = read_i32(word, "video_end", out->video_end);
  read_strs(paper, word, "continuas_symbol", &out->continuas_symbol);
  bool b = false;
  if (get_private_value("ignore_prev", word, &b) == 0) out->ignore_prev = b;
  if (get_private_value("ignore_next", word, &b) == 0) out->ignore_next = b;
  std::string add;
  if (get_private_attr_text("add_phone", word, &add) == 0) out->add_phone = add;
}

// Looks a word up by its place in the list of all paper words, which is the number split_units has
// from the decoder. A missing transcription is tolerated silently here.
int tree_en_common::get_word_from_paper(int global_index, rec_word_item* out) {
  if (global_index < 0 || global_index >= word_count()) return fail();
  DOMElement* word = paper_words_[static_cast<std::size_t>(global_index)];
  fill_from_paper_word(word, out);
  read_strs(context_->paper, word, "symbol", &out->symbol);
  return 0;
}

// Looks a word up by sentence and place within it, the two numbers a label carries. The adjust
// methods use it for paper words that were not spoken, for which there is no decoder record to
// start from.
int tree_en_common::get_word_from_paper(int sentence, int place, rec_word_item* out) {
  if (sentence < 0 || sentence >= sentence_count()) return not_found();
  DOMElement* s = paper_sents_[static_cast<std::size_t>(sentence)];
  DOMElement* word = context_->paper->get_descendant(s, place, "word", k_paper);
  if (!word || place < 0) return fail();
  fill_from_paper_word(word, out);
  // A word without a transcription is still a paper word: it is written with an empty syllable.
  if (read_strs(context_->paper, word, "symbol", &out->symbol) != 0)
    log_error("tree_en_common::get_word_from_paper, some attr is lost");
  return 0;
}

// Builds the reference side of the alignment: one group per sentence in paper order, even for a
// sentence without words, so a group's index equals its position. The groups carry no scores.
int tree_en_common::get_paper_labels(std::vector<label_group>* groups) {
  groups->clear();
  paper_info_mgr_i* paper = context_->paper;
  for (std::size_t s = 0; s < paper_sents_.size(); ++s) {
    label_group g;
    g.index = static_cast<int>(s);
    for (DOMElement* w = paper->first_at_level(paper_sents_[s], "word", k_paper); w;
         w = paper->next_of_kind(w, k_paper, paper_sents_[s])) {
      std::int32_t index = 0;
      // The label needs the word's index to be comparable with a recognised label, so a word
      // without one ends the call with that status instead of getting a made-up number.
      const int rc = get_private_value("index", w, &index);
      if (rc != 0) {
        log_error("online_rec::get_paper_words cannot get word_index!");
        return rc;
      }
      g.labels.push_back(make_label(read_text(w, "content"), static_cast<int>(s), index));
    }
    groups->push_back(std::move(g));
  }
  return 0;
}

// Cuts the units from first onward into complete words. Each word adds a record to rec_words_ and
// a label with its score to a group, and a group is a run of words of one sentence. Records and
// labels are added in the same order, which the adjust methods rely on when they take records one
// by one for the entries of the alignment.
int tree_en_common::split_units(int first, bool final_call, bool incremental, std::vector<label_group>* groups) {
  const int n = unit_count();
  int stop = n;
  // For units of sentences 0, 0, 1, 1 the open sentence is 1 and stop becomes 2. Two units are
  // consumed, and the next call starts at the first unit of sentence 1, which may have grown by
  // then. On the final call nothing is held back.
  if (incremental && !final_call) {
    // The sentence of the list's last unit is still open: stop at its first unit.
    int open = -1;
    for (int i = n - 1; i >= 0; --i)
      if (const auto* item = unit(i)->find_item("sentence")) {
        open = item->v[0];
        break;
      }
    if (open >= 0) {
      for (int i = first; i < n; ++i) {
        const auto* item = unit(i)->find_item("sentence");
        if (item && item->v[0] == open) {
          stop = i;
          break;
        }
      }
    }
  }
  label_group current;
  bool collecting = false;
  float sum = 0.0f;
  int word_first = first;
  for (int i = first; i < stop; ++i) {
    // Counted before the tests below, so silences, fillers and units without a word are passed for
    // good too and the next call does not meet them again.
    if (incremental) ++consumed_;
    const decoded_unit& u = *unit(i);
    if (skipped_label(u.label)) continue;
    const auto* word_item = u.find_item("word");
    if (!word_item) continue;  // a unit of no paper word
    const auto* phone_item = u.find_item("phone");
    const auto* sent_item = u.find_item("sentence");
    const int sentence = sent_item ? sent_item->v[0] : -1;
    // A non-zero first value means the unit continues a word, so its score is added. A zero, or a
    // unit without a phone item, starts a new word and discards the earlier sum.
    if (phone_item && phone_item->v[0] != 0) {
      sum += u.gwpp;
    } else {
      sum = u.gwpp;
      word_first = i;
    }
    // The word is complete once no phones are left; a unit without a phone item is complete at
    // once.
    if (phone_item && phone_item->v[2] != 0) continue;  // phones left in the word
    rec_word_item rec;
    // The second value of the word item is the place among all paper words. The first is the place
    // within the sentence and goes into the label further down.
    if (get_word_from_paper(word_item->v[1], &rec) != 0) return fail();
    rec.first_unit = word_first;
    rec.last_unit = i;
    // Mean over the word's units: gwpp values of -1, -2 and -3 on three adjacent units give -6 / 3
    // = -2.
    rec.score = sum / static_cast<float>(i - word_first + 1);
    // A change of sentence closes the group. Reading sentence 0, then 1, then 0 again gives three
    // groups, which is how a repeated sentence becomes a record of its own.
    if (collecting && current.index != sentence) {
      if (!current.labels.empty()) groups->push_back(current);
      current = label_group{};
    }
    current.index = sentence;
    collecting = true;
    current.labels.push_back(make_label(rec.content, sentence, word_item->v[0]));
    current.scores.push_back(rec.score);
    rec_words_.push_back(std::move(rec));
  }
  // The last group has no following sentence to close it, so it is handed over here.
  if (!current.labels.empty()) groups->push_back(current);
  return 0;
}

// Runs one alignment with the paper's labels as first and the recognised labels as second
// sequence, weighted by the recognised words' scores. The result stays in dp_.entries, which all
// alignments share, so a caller that needs it beyond the next one copies it.
int tree_en_common::align(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis,
                          const std::vector<float>& scores) {
  // Set on each call, so a mismatch cost that dp_ held before has no effect on the alignments made
  // here.
  dp_.mismatch_cost = k_replace_score;
  dp::align_input in;
  in.first = reference;
  in.second = hypothesis;
  in.weights = scores;
  in.mode = 0;
  return dp_.align(in);
}

// Turns the alignment of a single sentence into its record. An entry for a deleted word gets a
// record built from the paper; the other kinds take the next record from rec_words_ and move
// rec_word_pos_ on. The cursor runs on across calls, so groups must be handled in the order
// split_units made them.
int tree_en_common::adjust_sent(const std::vector<dp::align_entry>& entries, int sentence, rec_sent_item* out) {
  out->index = sentence;
  out->kind = 1;
  out->valid = true;
  bool produced = false;
  for (const dp::align_entry& e : entries) {
    std::string text;
    int s = 0, w = 0;
    // For a substitution the label is taken from other_word, for the other kinds from word. A
    // label that does not split ends the call, even where the numbers are not used afterwards.
    if (!split_label(e.kind == dp::op_substitute ? e.other_word : e.word, &text, &s, &w)) return fail();
    if (e.kind == dp::op_delete) {
      rec_word_item rec;
      // A missing word has no units, so it is pinned to a neighbour: the last unit of the word
      // just placed, else the first unit of the next record. With records over units 3-5 and 6-8
      // and the entries deleted, matched, deleted, the first is pinned to unit 3 and the second to
      // unit 5.
      std::int32_t u = 0;
      if (produced && rec_word_pos_ > 0)
        u = rec_words_[rec_word_pos_ - 1].last_unit;
      else if (rec_words_.empty())
        u = 0;
      else if (rec_word_pos_ >= rec_words_.size())
        u = rec_words_.back().last_unit;
      else
        u = rec_words_[rec_word_pos_].first_unit;
      if (const int rc = get_word_from_paper(s, w, &rec)) return rc;
      rec.first_unit = rec.last_unit = u;
      rec.dp = dp::op_delete;
      out->words.push_back(std::move(rec));
      continue;
    }
    // More entries than records would mean that alignment and word records no longer belong
    // together, so the call stops before reading past the end.
    if (rec_word_pos_ >= rec_words_.size()) return fail();
    rec_word_item rec = rec_words_[rec_word_pos_++];
    rec.dp = e.kind;
    // Holds the complete label, sentence and word numbers included, not just the text.
    if (e.kind == dp::op_substitute) rec.replace = e.other_word;
    out->words.push_back(std::move(rec));
    produced = true;
  }
  return 0;
}

// Cuts the alignment of the whole text back into sentence records, using the sentence number in
// each label. It consumes rec_words_ in the same way as adjust_sent.
int tree_en_common::adjust_rec_sents(const std::vector<dp::align_entry>& entries) {
  rec_sent_item current;
  int prev_sentence = 0;
  bool other_met = false;
  bool produced = false;
  // Files the collected words under the given sentence and starts an empty record. Resetting
  // produced makes a missing word at the start of the next sentence pin to the word that follows,
  // not to one from the sentence before.
  auto close = [&](int index) {
    current.index = index;
    current.kind = 1;
    current.valid = true;
    sent_items_.push_back(std::move(current));
    current = rec_sent_item{};
    produced = false;
  };
  for (const dp::align_entry& e : entries) {
    std::string text;
    int s = 0, w = 0;
    if (!split_label(e.kind == dp::op_substitute ? e.other_word : e.word, &text, &s, &w)) return fail();
    const bool inserted = e.kind == dp::op_insert || e.kind == dp::op_insert_weak;
    // Inserted words ahead of the first paper entry do not open a sentence. An inserted word
    // labelled for sentence 2 that comes before a match in sentence 0 stays in the record of
    // sentence 0.
    if (s != prev_sentence && (!inserted || other_met)) {
      close(prev_sentence);
      prev_sentence = s;
    }
    if (!inserted) other_met = true;
    if (e.kind == dp::op_delete) {
      if (s >= sentence_count()) return not_found();
      rec_word_item rec;
      std::int32_t u = 0;
      if (produced && rec_word_pos_ > 0)
        u = rec_words_[rec_word_pos_ - 1].last_unit;
      else if (rec_words_.empty())
        u = 0;
      else if (rec_word_pos_ >= rec_words_.size())
        u = rec_words_.back().last_unit;
      else
        u = rec_words_[rec_word_pos_].first_unit;
      if (const int rc = get_word_from_paper(s, w, &rec)) return rc;
      rec.first_unit = rec.last_unit = u;
      rec.dp = dp::op_delete;
      current.words.push_back(std::move(rec));
      continue;
    }
    if (rec_word_pos_ >= rec_words_.size()) return fail();
    rec_word_item rec = rec_words_[rec_word_pos_++];
    rec.dp = e.kind;
    if (e.kind == dp::op_substitute) rec.replace = e.other_word;
    current.words.push_back(std::move(rec));
    produced = true;
  }
  // No later entry closes the last sentence, so it is done here. With no entries at all this
  // leaves one record without words for sentence 0.
  close(prev_sentence);
  return 0;
}

// ---- writing ------------------------------------------------------------------------------------

void tree_en_common::show_units_as_words(DOMElement* sentence, int end_exclusive) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  for (int i = last_unit_ + 1; i < end_exclusive && i < unit_count(); ++i) {
    const decoded_unit& u = *unit(i);
    const int kind = is_sil_label(u.label) ? paper_info_mgr_i::kind_sil : paper_info_mgr_i::kind_fil;
    const bool has_word = u.has_word();
    std::string content = u.label;
    // Marks a unit that has no word of its own: "sil" is then written as "silv".
    if (!has_word) content += "v";
    DOMElement* w = rec->create_child(sentence, -1, "word", kind, serialize_flag(1), has_word ? 1 : 0);
    if (!w) continue;
    put.text(w, "content", content);
    put.u32(w, "beg_pos", static_cast<std::uint32_t>(u.start));
    put.u32(w, "end_pos", static_cast<std::uint32_t>(u.end));
    put.u32(w, "time_len", static_cast<std::uint32_t>(u.time_len()), k_ser);
    DOMElement* syll = rec->create_child(w, -1, "syll", kind, serialize_flag(2), 0);
    if (!syll) continue;
    put.text(syll, "content", content);
    put.u32(syll, "beg_pos", static_cast<std::uint32_t>(u.start));
    put.u32(syll, "end_pos", static_cast<std::uint32_t>(u.end));
    put.f32(syll, "gwpp", u.gwpp);
  }
}

// Writes one decoded unit as a phone node. word_code is the alignment code of the whole word,
// stored as dp_message, while phone_dp_message is the unit's own code; the two can differ.
void tree_en_common::write_phone(DOMElement* syll, const decoded_unit& u, std::int32_t word_code) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  DOMElement* p = rec->create_child(syll, -1, "phone", k_paper, serialize_flag(3), 1);
  if (!p) return;
  const std::int32_t len = u.time_len();
  put.text(p, "content", u.label);
  put.text(p, "triphone_name", u.triphone_name);
  put.text(p, "first_best", u.first_best);
  put.text(p, "first_best_noself", u.first_best_noself);
  put.u32(p, "beg_pos", static_cast<std::uint32_t>(u.start));
  put.u32(p, "end_pos", static_cast<std::uint32_t>(u.end));
  put.u32(p, "time_len", static_cast<std::uint32_t>(len), k_ser);
  // Stored per unit of length: a total of -300 over a length of 10 becomes -30. A length of zero
  // keeps the total and so avoids the division.
  put.f32(p, "likelihood", len != 0 ? u.total_likelihood / static_cast<float>(len) : u.total_likelihood);
  put.f32(p, "eng_likelihood", u.eng_likelihood);
  put.f32(p, "nat_likelihood", u.nat_likelihood);
  put.f32(p, "chi_likelihood", u.chi_likelihood);
  put.f32(p, "gwpp", u.gwpp);
  put.i32(p, "phone_dp_message", u.phone_dp_message);
  put.f32(p, "abn_sing_like", u.abn_sing_like, k_ser);
  put.f32(p, "abn_dialect_like", u.abn_dialect_like, k_ser);
  put.f32(p, "abn_speakcn_like", u.abn_speakcn_like, k_ser);
  put.f32(p, "abn_hum_like", u.abn_hum_like, k_ser);
  put.f32(p, "abn_common_like", u.abn_common_like, k_ser);
  put.i32(p, "dp_message", word_code);
}

// Shared by spoken and missing words so that both kinds of word node carry the same set of paper
// attributes.
void tree_en_common::write_paper_word_attrs(DOMElement* node, const rec_word_item& w) {
  const writer put{context_->heap};
  put.text(node, "content", w.content);
  put.i32(node, "index", w.index);
  put.i32(node, "global_index", w.global_index);
  put.i32(node, "property", w.property);
  put.i32(node, "fuzzy_phone_count", w.fuzzy_phone_count);
}

// Writes a spoken word with its syllables and phones. Units skipped since the last word go in
// first, so the children of the sentence stay in time order. On success *running_end is the end of
// the word, where a missing word after it or the end of the sentence will be placed.
int tree_en_common::write_word_with_units(DOMElement* sentence, const rec_word_item& w, std::uint32_t* running_end) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  show_units_as_words(sentence, w.first_unit);
  // Moved right after the gap has been written, so later gaps start behind this word.
  last_unit_ = w.last_unit;
  const decoded_unit* first = unit(w.first_unit);
  const decoded_unit* last = unit(w.last_unit);
  if (!first || !last) return fail();
  DOMElement* node = rec->create_child(sentence, -1, "word", k_paper, serialize_flag(1), 1);
  if (!node) return fail();
  if (const int rc = put.f32(node, "diff_like", first->diff_like)) {
    log_error("tree_maker_en::inset_sent set_ref_attr failed return error code:[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  // The first transcription whose phones the units (inserted phones left out) use in order.
  std::string chosen;
  int phones = 0;
  bool found = false;
  for (const std::string& t : w.symbol.items) {
    // Hyphens and stress marks count as separators here, so "k 'ae - t" is compared as k, ae, t.
    const std::vector<std::string> want = split_any(t, " \t-',");
    std::size_t k = 0;
    bool ok = true;
    for (int i = w.first_unit; i <= w.last_unit && ok; ++i) {
      const decoded_unit& u = *unit(i);
      if (inserted_phone(u)) continue;
      // Unit and phone must agree place by place. For "k ae t" the units k, an inserted ax, ae, t
      // fit, since the inserted one does not advance k; a missing or differing phone rules the
      // transcription out.
      if (k >= want.size() || want[k] != u.label) ok = false;
      ++k;
    }
    if (ok && k == want.size()) {
      chosen = t;
      phones = static_cast<int>(want.size());
      found = true;
      break;
    }
  }
  // Without a fitting transcription the word is still written: phone_count is 0, and its single
  // syllable is empty and has no phones, because the token loop below has nothing to run over.
  if (!found) log_error("tree_en_common::inset_sent can't find std symbol!");
  put.i32(node, "phone_count", phones);

  // The first syllable is opened before the loop, since a "-" token marks a boundary between
  // syllables and not the start of one.
  DOMElement* syll = rec->create_child(node, -1, "syll", k_paper, serialize_flag(2), 1);
  std::string syll_text;
  std::uint32_t syll_beg = static_cast<std::uint32_t>(first->start), syll_end = syll_beg;
  bool syll_has_phone = false;
  // Fills in the open syllable's attributes. That has to wait until its tokens are all collected,
  // because the accent is found in the joined text and the end in the last phone.
  auto close_syll = [&]() {
    if (!syll) return;
    std::string text = syll_text;
    const int accent = syllable_accent(&text);
    put.text(syll, "content", text);
    put.u32(syll, "beg_pos", syll_beg);
    put.u32(syll, "end_pos", syll_end);
    put.u32(syll, "time_len", syll_end - syll_beg, 0);
    put.i32(syll, "syll_accent", accent);
  };
  int k = w.first_unit;
  // Writes a phone and stretches the syllable over it: the first phone sets the start, and each
  // one moves the end. If the syllable node could not be created nothing is written, but the
  // caller's k still advances.
  auto emit = [&](const decoded_unit& u) {
    if (!syll) return;
    write_phone(syll, u, w.dp);
    if (!syll_has_phone) syll_beg = static_cast<std::uint32_t>(u.start);
    syll_has_phone = true;
    syll_end = static_cast<std::uint32_t>(u.end);
  };
  // Split at blanks only, so "-" stays a token and the stress marks stay in the text. "'ae p - ax
  // l" gives a syllable "ae p" with accent 1 and a syllable "ax l" with accent 0.
  for (const std::string& token : split_any(chosen, " \t")) {
    if (token == "-") {
      close_syll();
      syll = rec->create_child(node, -1, "syll", k_paper, serialize_flag(2), 1);
      syll_text.clear();
      syll_has_phone = false;
      continue;
    }
    while (k <= w.last_unit && inserted_phone(*unit(k))) emit(*unit(k++));
    // One unit per token, then the inserted phones behind it, so these join the syllable of the
    // phone before them and not the next one. The loop ahead of this line therefore finds inserted
    // phones just at the start of a word.
    if (k <= w.last_unit) emit(*unit(k++));
    while (k <= w.last_unit && inserted_phone(*unit(k))) emit(*unit(k++));
    if (!syll_text.empty()) syll_text += ' ';
    syll_text += token;
  }
  close_syll();

  if (w.dp == dp::op_substitute) put.text(node, "replace", w.replace);
  put.u32(node, "beg_pos", static_cast<std::uint32_t>(first->start));
  put.u32(node, "end_pos", static_cast<std::uint32_t>(last->end));
  put.i32(node, "dp_message", w.dp);
  write_paper_word_attrs(node, w);
  put.strs(node, "continuas_symbol", w.continuas_symbol);
  put.flag(node, "ignore_prev", w.ignore_prev);
  put.flag(node, "ignore_next", w.ignore_next);
  put.text(node, "add_phone", w.add_phone, k_ser);
  *running_end = static_cast<std::uint32_t>(last->end);
  return 0;
}

// Writes a paper word that was not spoken. Word, syllables and phones all start and end at
// position, and each carries the deletion code, so the word keeps its full structure without
// taking up time.
int tree_en_common::write_missing_word(DOMElement* sentence, const rec_word_item& w, std::uint32_t position) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  DOMElement* node = rec->create_child(sentence, -1, "word", k_paper, serialize_flag(1), 1);
  if (!node) return fail();
  write_paper_word_attrs(node, w);
  // Taken from the paper's stored count and not from the tokens written below.
  put.i32(node, "phone_count", w.fuzzy_phone_count);
  put.u32(node, "beg_pos", position);
  put.u32(node, "end_pos", position);
  put.i32(node, "dp_message", dp::op_delete);
  // With no pronunciation to match against, the first transcription is used. If there is none, the
  // word gets one empty syllable.
  const std::string first = w.symbol.items.empty() ? std::string() : w.symbol.items.front();
  DOMElement* syll = rec->create_child(node, -1, "syll", k_paper, serialize_flag(2), 1);
  std::string syll_text;
  auto close_syll = [&]() {
    if (!syll) return;
    std::string text = syll_text;
    const int accent = syllable_accent(&text);
    put.text(syll, "content", text);
    put.u32(syll, "beg_pos", position);
    put.u32(syll, "end_pos", position);
    put.u32(syll, "time_len", 0, 0);
    put.i32(syll, "dp_message", dp::op_delete);
    put.i32(syll, "syll_accent", accent);
  };
  for (const std::string& token : split_any(first, " \t")) {
    if (token == "-") {
      close_syll();
      syll = rec->create_child(node, -1, "syll", k_paper, serialize_flag(2), 1);
      syll_text.clear();
      continue;
    }
    if (syll) {
      if (DOMElement* p = rec->create_child(syll, -1, "phone", k_paper, serialize_flag(3), 1)) {
        // The phone gets the bare name, while the syllable text below keeps the marks until
        // syllable_accent has read them.
        put.text(p, "content", strip_marks(token));
        put.u32(p, "beg_pos", position);
        put.u32(p, "end_pos", position);
        put.u32(p, "time_len", 0, 0);
        put.i32(p, "dp_message", dp::op_delete);
      }
    }
    if (!syll_text.empty()) syll_text += ' ';
    syll_text += token;
  }
  close_syll();
  return 0;
}

// Marks the outermost spoken phones of a sentence. Phones of missing words carry no
// phone_dp_message, so they read as the default 16 and are passed over. A sentence with a single
// spoken phone gets both marks on it, and one with none gets neither.
void tree_en_common::mark_sentence_phones(DOMElement* sentence) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  for (DOMElement* p = rec->first_at_level(sentence, "phone", k_paper); p; p = rec->next_of_kind(p, k_paper, sentence))
    if (read_i32(p, "phone_dp_message", 16) != 16) {
      put.flag(p, "is_first_sent_phone", true);
      break;
    }
  for (DOMElement* p = rec->last_at_level(sentence, "phone", k_paper); p; p = rec->prev_of_kind(p, k_paper, sentence))
    if (read_i32(p, "phone_dp_message", 16) != 16) {
      put.flag(p, "is_end_sent_phone", true);
      break;
    }
}

// Writes a record whose kind is not 1 as a sentence with one word, both taken from the unit at the
// first word's start. No syllable or phone nodes are made, so the scores go on the word itself.
int tree_en_common::write_other_kind(const rec_sent_item& sent) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  DOMElement* root = rec->get_root();
  if (sent.words.empty()) return fail();
  const rec_word_item& w = sent.words.front();
  // Units left over since the last written word go to the end of the latest paper sentence. If
  // nothing has been written yet, or there is no such sentence, they are not shown.
  if (w.first_unit > last_unit_ + 1 && last_unit_ >= 0) {
    if (DOMElement* last_sent = rec->last_at_level(root, "sentence", k_paper)) show_units_as_words(last_sent, w.first_unit);
  }
  last_unit_ = w.last_unit;
  const decoded_unit* u = unit(w.first_unit);
  if (!u) return fail();
  DOMElement* s = rec->create_child(root, -1, "sentence", sent.kind, serialize_flag(0), 1);
  if (!s) return fail();
  const std::int32_t len = u->time_len();
  put.text(s, "content", u->label);
  put.u32(s, "beg_pos", static_cast<std::uint32_t>(u->start));
  put.u32(s, "end_pos", static_cast<std::uint32_t>(u->end));
  put.u32(s, "time_len", static_cast<std::uint32_t>(len), k_ser);
  DOMElement* word = rec->create_child(s, -1, "word", sent.kind, serialize_flag(1), 1);
  if (!word) return fail();
  put.text(word, "content", u->label);
  put.u32(word, "beg_pos", static_cast<std::uint32_t>(u->start));
  put.u32(word, "end_pos", static_cast<std::uint32_t>(u->end));
  put.u32(word, "time_len", static_cast<std::uint32_t>(len), k_ser);
  put.f32(word, "likelihood", len != 0 ? u->total_likelihood / static_cast<float>(len) : u->total_likelihood);
  put.f32(word, "eng_likelihood", u->eng_likelihood);
  put.f32(word, "nat_likelihood", u->nat_likelihood);
  put.f32(word, "chi_likelihood", u->chi_likelihood);
  put.i32(word, "phone_dp_message", u->phone_dp_message);
  // Applies to kind 3 with a length above 20; a length of exactly 20 gets no dp_message.
  if (sent.kind == 3 && len > 20) put_private_value(heap_or_node(context_->heap, word), word, "dp_message", dp::op_insert, k_out);
  return 0;
}

// Writes one sentence record at the end of the tree. Records must come in reading order, because
// the start time is taken from the sentence before and last_unit_ moves forward. last_sentence
// makes it take in the units that are left at the end.
int tree_en_common::inset_sent(const rec_sent_item& sent, bool last_sentence) {
  if (!context_ || !context_->rec_paper) return fail();
  paper_info_mgr_i* rec = context_->rec_paper;
  DOMElement* root = rec->get_root();
  if (!root) return fail();
  if (sent.kind != 1) return write_other_kind(sent);
  const writer put{context_->heap};
  const bool read_word = root_is_read_word();
  std::uint32_t running_end = 0;
  // The previous sentence may be of any kind; its end becomes the start of this one, and the first
  // sentence starts at 0.
  if (DOMElement* prev = rec->last_at_level(root, "sentence", k_any))
    running_end = static_cast<std::uint32_t>(read_i32(prev, "end_pos", 0));
  if (sent.index < 0 || sent.index >= sentence_count()) return not_found();
  DOMElement* s = rec->create_child(root, -1, "sentence", k_paper, serialize_flag(0), 1);
  if (!s) return fail();
  // Noted before the steps that can still fail, so sent_nodes_ has the node even if the call
  // returns early. The builds compare the list's size before and after to see whether an entry
  // must be added.
  sent_nodes_.push_back(s);
  std::string content;
  if (const int rc = get_private_attr_text("content", paper_sents_[static_cast<std::size_t>(sent.index)], &content)) return rc;
  if (const int rc = put.text(s, "content", content)) return rc;
  put.i32(s, "index", sent.index);
  put.u32(s, "beg_pos", running_end);

  for (const rec_word_item& w : sent.words) {
    if (w.dp == dp::op_delete) {
      show_units_as_words(s, w.first_unit);
      // A missing word may be pinned to a unit that is already written. Taking the larger number
      // keeps last_unit_ from going back, which would write those units twice.
      last_unit_ = std::max(last_unit_, w.last_unit);
      // The position moves forward only: with running_end at 100, a unit that starts at 120 moves
      // it to 120, and one that starts at 80 leaves it at 100.
      if (const decoded_unit* u = unit(w.first_unit))
        if (static_cast<std::uint32_t>(u->start) >= running_end && u->start >= 0) running_end = static_cast<std::uint32_t>(u->start);
      if (const int rc = write_missing_word(s, w, running_end)) return rc;
      continue;
    }
    if (const int rc = write_word_with_units(s, w, &running_end)) return rc;
  }
  // Trailing silence and filler have no later word to bring them in, so the last sentence takes
  // them and its end moves to the end of the last unit.
  if (last_sentence) {
    if (unit_count() > 0) {
      show_units_as_words(s, unit_count());
      last_unit_ = unit_count() - 1;
      running_end = static_cast<std::uint32_t>(unit(unit_count() - 1)->end);
    } else {
      running_end = 0;
    }
  }
  put.u32(s, "end_pos", running_end);
  // Papers whose root is "read_word" get no first and last phone marks.
  if (!read_word) mark_sentence_phones(s);
  return 0;
}

// Writes paper sentence i as wholly missing: each of its words goes through write_missing_word, at
// the end time of the sentence before it, or at 0 if there is none.
int tree_en_common::insert_del_sent(int i, int position) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root || i < 0 || i >= sentence_count()) return not_found();
  DOMElement* s = rec->create_child(root, position, "sentence", k_paper, serialize_flag(0), 1);
  if (!s) return fail();
  DOMElement* paper_sent = paper_sents_[static_cast<std::size_t>(i)];
  std::string content;
  if (const int rc = get_private_attr_text("content", paper_sent, &content)) return rc;
  put.text(s, "content", content);
  put.i32(s, "index", i);
  std::uint32_t pos = 0;
  if (DOMElement* prev = rec->prev_sibling(s)) pos = static_cast<std::uint32_t>(read_i32(prev, "end_pos", 0));
  put.u32(s, "beg_pos", pos);
  put.u32(s, "end_pos", pos);
  // Counts the words for the log message alone; the walk itself follows the nodes.
  int place = 0;
  for (DOMElement* w = context_->paper->first_at_level(paper_sent, "word", k_paper); w;
       w = context_->paper->next_of_kind(w, k_paper, paper_sent), ++place) {
    rec_word_item item;
    fill_from_paper_word(w, &item);
    // Without a transcription the missing word gets an empty syllable; the rest of the sentence
    // is still written.
    if (read_strs(context_->paper, w, "symbol", &item.symbol) != 0 || item.symbol.items.empty())
      log_error("tree_en_common::insert_del_word can't get std_vocl_syll send_id = %d, word_id = %d", i, place);
    if (const int rc = write_missing_word(s, item, pos)) return rc;
  }
  return 0;
}

// ---- builds -------------------------------------------------------------------------------------

int tree_en_common::create_rec_by_sent(bool final_call) {
  if (!context_ || !context_->rec_paper) return fail();
  const writer put{context_->heap};
  int rc = 0;
  DOMElement* root = context_->rec_paper->get_root();
  // The root is set up on the first call that finds none; its end_pos is refreshed further down
  // whenever there are new units.
  if (!root) {
    root = ensure_root(&rc);
    if (!root) return rc;
    put.text(root, "content", paper_text_);
    put_private_value(heap_or_node(context_->heap, root), root, "tree_type", rec_tree::tree_paper, k_ser);
    put.i32(root, "beg_pos", 0);
  }
  if (!units_ || consumed_ >= unit_count()) return 0;
  put.i32(root, "end_pos", units_->back().end);

  std::vector<label_group> groups;
  if ((rc = split_units(consumed_, final_call, true, &groups)) != 0) {
    log_error("tree_en_common::create_rec_by_sent::split_sents failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  // Groups are appended to those of earlier calls, and their order matches that of the word
  // records added by the same split.
  rec_groups_.insert(rec_groups_.end(), groups.begin(), groups.end());
  // The paper's labels are built once and kept for later calls.
  if (paper_groups_.empty()) {
    if ((rc = get_paper_labels(&paper_groups_)) != 0) {
      log_error("tree_en_common::create_rec_by_sent::get_allsents_from_paper failed! ERR[0x%x]", static_cast<unsigned>(rc));
      return rc;
    }
  }
  int first_failure = 0;
  for (; aligned_groups_ < rec_groups_.size(); ++aligned_groups_) {
    const label_group& g = rec_groups_[aligned_groups_];
    std::vector<std::string> reference;
    // Picks the paper sentence with the group's number. If there is none, as with the number -1,
    // the reference stays empty.
    for (const label_group& p : paper_groups_)
      if (p.index == g.index) reference = p.labels;
    align(reference, g.labels, g.scores);
    rec_sent_item item;
    if ((rc = adjust_sent(dp_.entries, g.index, &item)) != 0) {
      // The loop still moves on to the next group, so a group that failed is not tried again on a
      // later call.
      if (!first_failure) first_failure = rc;
      continue;
    }
    sent_items_.push_back(std::move(item));
  }
  for (; written_ < sent_items_.size(); ++written_) {
    // Trailing units may go in only when no more can come, so this is true for the last record of
    // the final call.
    const bool last = final_call && written_ + 1 == sent_items_.size();
    const std::size_t nodes = sent_nodes_.size();
    if ((rc = inset_sent(sent_items_[written_], last)) != 0 && !first_failure) first_failure = rc;
    if (sent_nodes_.size() == nodes) sent_nodes_.push_back(nullptr);  // one entry per record
  }
  if (final_call) {
    if ((rc = align_sents()) != 0 && !first_failure) first_failure = rc;
    bool repair = false;
    // An entry of kind 0 needs no change. The tree is reworked only if at least one paper sentence
    // is missing or one written sentence is extra or out of place.
    for (const dp::align_entry& e : sent_entries_) repair = repair || e.kind != 0;
    if (repair && (rc = update_sent_dp()) != 0 && !first_failure) first_failure = rc;
  }
  return first_failure;
}

// Mean word score, with words of the three listed codes counted as k_missing_score. One word at -1
// and one deleted word give (-1 - 7) / 2 = -4. An empty sentence gets the same low value, which
// also avoids dividing by zero.
float tree_en_common::sent_score(const rec_sent_item& s) const {
  if (s.words.empty()) return k_missing_score;
  float sum = 0.0f;
  for (const rec_word_item& w : s.words)
    sum += (w.dp == 16 || w.dp == 32 || w.dp == 64) ? k_missing_score : w.score;
  return sum / static_cast<float>(s.words.size());
}

// Repeats the alignment one level up, with sentences in place of words. For a paper of three
// sentences read as first, first, third, "sent_0 sent_1 sent_2" is aligned with "sent_0 sent_0
// sent_2". The entries are copied to sent_entries_ because dp_ is reused.
int tree_en_common::align_sents() {
  std::vector<std::string> reference, hypothesis;
  std::vector<float> scores;
  for (int i = 0; i < sentence_count(); ++i) reference.push_back("sent_" + std::to_string(i));
  for (std::size_t i = 0; i < written_ && i < sent_items_.size(); ++i) {
    if (sent_items_[i].kind != 1) continue;
    hypothesis.push_back("sent_" + std::to_string(sent_items_[i].index));
    scores.push_back(sent_score(sent_items_[i]));
  }
  const int rc = align(reference, hypothesis, scores);
  sent_entries_ = dp_.entries;
  return rc;
}

int tree_en_common::update_sent_dp() {
  // Positions count the written kind-1 records still standing: a merged one leaves them, so the
  // positions of later extra sentences are renumbered.
  std::vector<int> missing;
  // Position of the current entry among the sentences still standing. If the second of three is
  // merged away, the third moves up to position 1, so c must not advance after a merge.
  std::size_t c = 0;
  for (dp::align_entry& e : sent_entries_) {
    switch (e.kind) {
      case 0:
        ++c;
        break;
      case 16: {
        const std::size_t p = e.word.rfind('_');
        // The sentence number follows the last "_": "sent_4" gives 4. Insertion waits until the
        // merges are done, since a new node would change which sentences are neighbours.
        missing.push_back(p == std::string::npos ? -1 : std::atoi(e.word.c_str() + p + 1));
        break;
      }
      case 32:
      case 64: {
        const int rc = merge_extra_sent(c, e.kind);
        if (rc == 1) {
          // Return value 1 means the sentence was not merged, so it still takes up a position.
          ++c;  // left in place
        } else if (rc != 0) {
          return rc;
        }
        break;
      }
      default:
        log_error("tree_en_common::update_sent_dp dp result %d is error!", e.kind);
        return fail();
    }
  }
  // The entries follow the paper's order, so lower numbers are inserted first and are in place
  // when a higher one uses its own number as its position.
  for (int i : missing)
    if (i >= 0) insert_del_sent(i, i);
  return 0;
}

// Moves the words of an extra sentence into a neighbour and removes its node. position counts the
// sentences still standing, and code becomes the dp_message of the moved words and phones. Returns
// 0 after a merge, 1 if the sentence was left in place, or an error code.
int tree_en_common::merge_extra_sent(std::size_t position, int code) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  // The written kind-1 records still standing, in order, with their sentence nodes.
  std::vector<std::size_t> live;
  for (std::size_t i = 0; i < written_ && i < sent_items_.size(); ++i)
    if (sent_items_[i].kind == 1 && sent_items_[i].valid && i < sent_nodes_.size() && sent_nodes_[i]) live.push_back(i);
  if (position >= live.size()) return fail();
  const std::size_t me = live[position];
  DOMElement* extra = sent_nodes_[me];
  const bool has_prev = position > 0, has_next = position + 1 < live.size();
  // Goes back when the sentence before has the same or a higher number, or when nothing follows.
  // Read as 2 then an extra 1, the 1 joins the 2; read as 0, an extra 1, then 1 again, it joins
  // the following 1.
  const bool into_prev =
      (has_prev && sent_items_[live[position - 1]].index >= sent_items_[me].index) || !has_next;
  DOMElement* target = into_prev ? rec->prev_of_kind(extra, k_paper, nullptr) : rec->next_of_kind(extra, k_paper, nullptr);
  // The walk has no limiting node, so it may leave the level of the sentences. A node with another
  // parent is not a neighbouring sentence and is refused.
  if (target && rec->parent_of(target) != rec->parent_of(extra)) target = nullptr;
  if (!target) {
    log_info("tree_en_common::merge_extra_sent the extra sentence %d has no sentence to merge into; left in place",
             sent_items_[me].index);
    return 1;
  }
  put.flag(target, "is_calc_ftr", true);
  // Words shown as "silv"/"filv" at the joining edge lose the "v".
  auto drop_v = [&](DOMElement* w) {
    std::string c = read_text(w, "content");
    if (!is_v_word(c)) return false;
    c.pop_back();
    put.text(w, "content", c);
    if (DOMElement* syll = rec->first_at_level(w, "syll", k_any)) put.text(syll, "content", c);
    return true;
  };
  if (into_prev) {
    for (DOMElement* w = rec->last_at_level(target, "word", k_any); w && drop_v(w); w = rec->prev_of_kind(w, k_any, target)) {
    }
  } else {
    for (DOMElement* w = rec->first_at_level(target, "word", k_any); w && drop_v(w); w = rec->next_of_kind(w, k_any, target)) {
    }
  }
  // The joining edge phone loses its sentence mark; its word and syllables are recomputed.
  auto edge_phone = [&](DOMElement* sentence, bool last) -> DOMElement* {
    if (last) {
      for (DOMElement* p = rec->last_at_level(sentence, "phone", k_paper); p; p = rec->prev_of_kind(p, k_paper, sentence))
        if (read_i32(p, "phone_dp_message", 16) != 16) return p;
    } else {
      for (DOMElement* p = rec->first_at_level(sentence, "phone", k_paper); p; p = rec->next_of_kind(p, k_paper, sentence))
        if (read_i32(p, "phone_dp_message", 16) != 16) return p;
    }
    return nullptr;
  };
  // This has to run before any word is copied: afterwards the outermost phone would be one of the
  // new ones, and the old mark would stay inside the sentence.
  if (DOMElement* p = edge_phone(target, into_prev)) {
    rec->remove_value(p, into_prev ? "is_end_sent_phone" : "is_first_sent_phone");
    auto* syll = static_cast<DOMElement*>(rec->parent_of(p));
    auto* word = syll ? static_cast<DOMElement*>(rec->parent_of(syll)) : nullptr;
    if (word) {
      put.flag(word, "is_calc_ftr", true);
      for (DOMElement* s = rec->first_at_level(word, "syll", k_any); s; s = rec->next_of_kind(s, k_any, word))
        put.flag(s, "is_calc_ftr", true);
    }
  }
  // S's words in order; the run of "silv"/"filv" words at S's outer edge keeps its form.
  std::vector<DOMElement*> words;
  for (DOMElement* w = rec->first_at_level(extra, "word", k_any); w; w = rec->next_of_kind(w, k_any, extra)) words.push_back(w);
  std::vector<bool> keep(words.size(), false);
  if (into_prev) {
    // The far side of the extra sentence becomes the new outer edge of the target, so its "silv"
    // and "filv" words stay as they are. Going backwards, the index is tested before it is
    // lowered, so an empty list ends the loop at once.
    for (std::size_t i = words.size(); i-- > 0 && is_v_word(read_text(words[i], "content"));) keep[i] = true;
  } else {
    for (std::size_t i = 0; i < words.size() && is_v_word(read_text(words[i], "content")); ++i) keep[i] = true;
  }
  int at = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Into the previous sentence words are appended with -1. Into the next one they go in front at
    // 0, 1, 2 and so on, which keeps their order; words that are not copied do not raise at, so no
    // gap arises.
    const int position_in_target = into_prev ? -1 : at;
    const int rc = copy_word_to_sent(words[i], target, position_in_target, code, keep[i]);
    if (rc == 2) continue;  // not copied
    if (rc != 0) return rc;
    ++at;
  }
  // The mark goes to the phone that is outermost now. If no word with a spoken phone was moved,
  // that is the same phone as before.
  if (DOMElement* p = edge_phone(target, into_prev)) put.flag(p, into_prev ? "is_end_sent_phone" : "is_first_sent_phone", true);
  if (into_prev)
    put.u32(target, "end_pos", static_cast<std::uint32_t>(read_i32(extra, "end_pos", 0)));
  else
    put.u32(target, "beg_pos", static_cast<std::uint32_t>(read_i32(extra, "beg_pos", 0)));
  // Removed only after its words and times have been read. Clearing the node entry and valid takes
  // the record out of later position counts, while its slot stays, so sent_items_ and sent_nodes_
  // keep matching by index.
  rec->remove_node(extra);
  sent_nodes_[me] = nullptr;
  sent_items_[me].valid = false;
  return 0;
}

// Rebuilds a word under another sentence by creating new nodes and copying attributes; the source
// is left as it is. Returns 0 when copied, 2 when the word is a missing one and is left out, or an
// error code.
int tree_en_common::copy_word_to_sent(DOMElement* word, DOMElement* sentence, int position, int code, bool keep_v) {
  paper_info_mgr_i* rec = context_->rec_paper;
  const writer put{context_->heap};
  std::string content = read_text(word, "content");
  // These copiers write an attribute only if the source has it, so an absent value stays absent
  // instead of turning into a zero.
  auto copy_u32 = [&](DOMElement* from, DOMElement* to, const char* name, std::int32_t flags) {
    std::int32_t v = 0;
    if (get_private_value(name, from, &v) == 0) put.u32(to, name, static_cast<std::uint32_t>(v), flags);
  };
  auto copy_i32 = [&](DOMElement* from, DOMElement* to, const char* name) {
    std::int32_t v = 0;
    if (get_private_value(name, from, &v) == 0) put.i32(to, name, v);
  };
  auto copy_f32 = [&](DOMElement* from, DOMElement* to, const char* name, std::int32_t flags) {
    float v = 0;
    if (get_private_value(name, from, &v) == 0) put.f32(to, name, v, flags);
  };
  auto copy_text = [&](DOMElement* from, DOMElement* to, const char* name) {
    std::string v;
    if (get_private_attr_text(name, from, &v) == 0) put.text(to, name, v);
  };
  if (!is_sil_or_fil_word(content)) {
    // A missing word has no spoken content to carry over, and the target sentence has its own
    // record of what was not read.
    if (read_i32(word, "dp_message", 0) == dp::op_delete) return 2;
    DOMElement* w = rec->create_child(sentence, position, "word", k_paper, serialize_flag(1), 1);
    if (!w) return fail();
    put.text(w, "content", content);
    // Replaces the word's former alignment code, so the moved word is marked as extra whatever it
    // was within its old sentence. Its phones get the same code below.
    put.i32(w, "dp_message", code);
    copy_u32(word, w, "beg_pos", k_out);
    copy_u32(word, w, "end_pos", k_out);
    copy_f32(word, w, "diff_like", k_out);
    for (const char* name : {"phone_count", "index", "global_index", "property", "fuzzy_phone_count"}) copy_i32(word, w, name);
    for (DOMElement* s = rec->first_at_level(word, "syll", k_any); s; s = rec->next_of_kind(s, k_any, word)) {
      DOMElement* ns = rec->create_child(w, -1, "syll", k_paper, serialize_flag(2), 1);
      if (!ns) return fail();
      copy_text(s, ns, "content");
      copy_i32(s, ns, "syll_accent");
      copy_u32(s, ns, "beg_pos", k_out);
      copy_u32(s, ns, "end_pos", k_out);
      copy_u32(s, ns, "time_len", 0);
      for (DOMElement* p = rec->first_at_level(s, "phone", k_any); p; p = rec->next_of_kind(p, k_any, s)) {
        DOMElement* np = rec->create_child(ns, -1, "phone", k_paper, serialize_flag(3), 1);
        if (!np) return fail();
        put.i32(np, "dp_message", code);
        for (const char* name : {"content", "triphone_name", "first_best", "first_best_noself"}) copy_text(p, np, name);
        copy_u32(p, np, "beg_pos", k_out);
        copy_u32(p, np, "end_pos", k_out);
        copy_u32(p, np, "time_len", k_ser);
        for (const char* name : {"likelihood", "eng_likelihood", "nat_likelihood", "chi_likelihood", "gwpp"})
          copy_f32(p, np, name, k_out);
        copy_i32(p, np, "phone_dp_message");
        for (const char* name : {"abn_sing_like", "abn_dialect_like", "abn_speakcn_like", "abn_hum_like", "abn_common_like"})
          copy_f32(p, np, name, k_ser);
      }
    }
    return 0;
  }
  // keep_v is set for words at the new outer edge; the others now stand inside the sentence and
  // lose the "v".
  if (!keep_v && is_v_word(content)) content.pop_back();
  // rfind with position 0 tests just the start of the string, so "sil" and "silv" count as silence
  // and the rest as filler.
  const int kind = content.rfind("sil", 0) == 0 ? paper_info_mgr_i::kind_sil : paper_info_mgr_i::kind_fil;
  // The last argument follows show_units_as_words: 0 for a "v" word and 1 for the others.
  DOMElement* w = rec->create_child(sentence, position, "word", kind, serialize_flag(1), is_v_word(content) ? 0 : 1);
  if (!w) return fail();
  put.text(w, "content", content);
  copy_u32(word, w, "beg_pos", k_out);
  copy_u32(word, w, "end_pos", k_out);
  copy_u32(word, w, "time_len", k_ser);
  DOMElement* s = rec->create_child(w, -1, "syll", kind, serialize_flag(2), 0);
  if (!s) return fail();
  put.text(s, "content", content);
  copy_u32(word, s, "beg_pos", k_out);
  copy_u32(word, s, "end_pos", k_out);
  if (DOMElement* src = rec->first_at_level(word, "syll", k_any)) copy_f32(src, s, "gwpp", k_out);
  return 0;
}

// Builds the whole tree in one go by aligning the full text across sentence borders, so skipped
// and repeated parts can be placed anywhere. The records, the cursor and last_unit_ are reset
// first. The tree is not touched until the alignment has been turned into sentence records, so a
// failure before that leaves it unchanged.
int tree_en_common::create_rec_paper() {
  perf_timer timer("decinvoke::tree_en_common::create_rec_paper");
  if (!context_ || !context_->rec_paper) return fail();
  rec_words_.clear();
  rec_word_pos_ = 0;
  sent_items_.clear();
  sent_nodes_.clear();
  last_unit_ = -1;
  std::vector<label_group> groups;
  int rc = split_units(0, true, false, &groups);
  if (rc != 0) {
    log_error("tree_en_common::create_rec_paper::split_words failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  std::vector<std::string> hyp;
  std::vector<float> scores;
  // The groups are joined into one sequence; the sentence numbers stay in the labels, which is how
  // adjust_rec_sents finds the borders again.
  for (const label_group& g : groups) {
    hyp.insert(hyp.end(), g.labels.begin(), g.labels.end());
    scores.insert(scores.end(), g.scores.begin(), g.scores.end());
  }
  std::vector<label_group> paper;
  if ((rc = get_paper_labels(&paper)) != 0) {
    log_error("tree_en_common::create_rec_paper::get_allwords_from_paper failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  std::vector<std::string> ref;
  for (const label_group& g : paper) ref.insert(ref.end(), g.labels.begin(), g.labels.end());

  // A run of the same word shares its first label, so the recogniser's choice of place within the
  // run does not matter; the labels are restored after the alignment.
  const std::vector<std::string> kept = ref;
  std::map<std::string, std::string> unified;
  // Copying from ref[i - 1], which may itself have been replaced already, carries the first label
  // through the run: the_0_1, the_0_2, the_0_3 all become the_0_1. Recognised labels are then
  // mapped the same way.
  for (std::size_t i = 1; i < ref.size(); ++i)
    if (text_part(ref[i]) == text_part(ref[i - 1])) {
      unified[kept[i]] = ref[i - 1];
      ref[i] = ref[i - 1];
    }
  for (std::string& h : hyp)
    if (auto it = unified.find(h); it != unified.end()) h = it->second;
  align(ref, hyp, scores);
  std::vector<dp::align_entry> entries = dp_.entries;
  // k is the paper word the current entry stands for. It moves on after each entry that is not
  // inserted, so for two matched entries the_0_1 the second gets kept[1], which is the_0_2. An
  // inserted repeat takes the label of the entry before it, as it has no paper word of its own.
  std::size_t k = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    dp::align_entry& e = entries[i];
    const bool inserted = e.kind == dp::op_insert || e.kind == dp::op_insert_weak;
    const bool repeat = i > 0 && text_part(e.word) == text_part(entries[i - 1].word);
    if (repeat) {
      if (inserted)
        e.word = entries[i - 1].word;
      else if (k < kept.size())
        e.word = kept[k];
    }
    // Held at the last paper word so that later entries cannot index past the end.
    if (!inserted && k + 1 < kept.size()) ++k;
  }
  if ((rc = adjust_rec_sents(entries)) != 0) {
    log_error("tree_en_common::create_rec_paper::adjust_rec_sents failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  DOMElement* root = ensure_root(&rc);
  if (!root) return rc;
  const writer put{context_->heap};
  put.text(root, "content", paper_text_);
  put_private_value(heap_or_node(context_->heap, root), root, "tree_type", rec_tree::tree_paper, k_ser);
  put.i32(root, "beg_pos", 0);
  put.i32(root, "end_pos", unit_count() > 0 ? units_->back().end : 0);
  for (std::size_t i = 0; i < sent_items_.size(); ++i) {
    const std::size_t nodes = sent_nodes_.size();
    if (sent_items_[i].valid) inset_sent(sent_items_[i], i + 1 == sent_items_.size());
    // Keeps sent_nodes_ in step with sent_items_, one entry per record, with null where no node
    // was made.
    if (sent_nodes_.size() == nodes) sent_nodes_.push_back(nullptr);
  }
  written_ = sent_items_.size();
  return 0;
}

// Like create_rec_paper, but each group is aligned just with the paper sentence of the same
// number, so a word cannot be matched across a sentence border. A sentence that was not read at
// all has no group and gets no node here. The cursor into the word records runs on from group to
// group.
int tree_en_common::create_rec_paper_dp_by_sent() {
  if (!context_ || !context_->rec_paper) return fail();
  rec_words_.clear();
  rec_word_pos_ = 0;
  sent_items_.clear();
  sent_nodes_.clear();
  last_unit_ = -1;
  std::vector<label_group> groups;
  int rc = split_units(0, true, false, &groups);
  if (rc != 0) {
    log_error("tree_en_common::create_rec_paper_dp_by_sent::split_sents failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  std::vector<label_group> paper;
  if ((rc = get_paper_labels(&paper)) != 0) {
    log_error("tree_en_common::create_rec_paper_dp_by_sent::get_allsents_from_paper failed! ERR[0x%x]",
              static_cast<unsigned>(rc));
    return rc;
  }
  for (const label_group& g : groups) {
    std::vector<std::string> reference;
    for (const label_group& p : paper)
      if (p.index == g.index) reference = p.labels;
    align(reference, g.labels, g.scores);
    rec_sent_item item;
    // A failure ends the build at this point, before the root is created or changed.
    if ((rc = adjust_sent(dp_.entries, g.index, &item)) != 0) return rc;
    sent_items_.push_back(std::move(item));
  }
  DOMElement* root = ensure_root(&rc);
  if (!root) return rc;
  const writer put{context_->heap};
  put.text(root, "content", paper_text_);
  put_private_value(heap_or_node(context_->heap, root), root, "tree_type", rec_tree::tree_paper, k_ser);
  put.u32(root, "beg_pos", 0);
  put.u32(root, "end_pos", static_cast<std::uint32_t>(unit_count() > 0 ? units_->back().end : 0));
  for (std::size_t i = 0; i < sent_items_.size(); ++i) {
    const std::size_t nodes = sent_nodes_.size();
    if (sent_items_[i].valid) inset_sent(sent_items_[i], i + 1 == sent_items_.size());
    if (sent_nodes_.size() == nodes) sent_nodes_.push_back(nullptr);
  }
  written_ = sent_items_.size();
  return 0;
}

// Writes one sentence per call straight from the one-best words, without a paper or an alignment.
// The competing entries of each slot are then attached to the word nodes.
int tree_en_common::create_rec_paper_by_onebest() {
  if (!context_ || !context_->data_mgr || !context_->data_mgr->current_item()) return fail();
  // Nothing recognised is not an error: the call succeeds and leaves the tree as it is.
  if (!onebest_ || onebest_->empty() || !cn_ || cn_->empty()) return 0;
  paper_info_mgr_i* rec = context_->rec_paper;
  if (!rec) {
    log_error("%s -->%s", "trvd_rec::create_rec_paper", "rec_paper_ is NULL!");
    return fail();
  }
  const writer put{context_->heap};
  const std::string root_name = context_->params ? context_->params->root_name : std::string("rec_paper");
  const bool ser = context_->params ? context_->params->serialize : true;
  DOMElement* root = rec->get_root();
  if (!root) {
    const int rc = rec->create_root(root_name.c_str(), &root, context_->heap);
    if (rc != 0 && rc != scom::ec::already_exists.code) return rc;
    if (!root) return fail();
    put.text(root, "content", root_name);
    put_private_value(heap_or_node(context_->heap, root), root, "tree_type", rec_tree::tree_onebest, k_ser);
    put.i32(root, "beg_pos", onebest_->front().beg);
    put.i32(root, "time_len", onebest_->back().end - onebest_->front().beg, k_ser);
    put.i32(root, "end_pos", onebest_->back().end);
  }
  // Taken before the new node exists, so the count is its zero-based index: with two sentences in
  // the tree the new one gets 2.
  const int count = rec->count_descendants(root, "sentence", k_paper);
  DOMElement* s = rec->create_child(root, -1, "sentence", k_paper, ser, 1);
  if (!s) return fail();
  std::string text;
  for (const onebest_word& w : *onebest_) {
    // The boundary words get nodes like the others but are left out of the sentence text.
    const bool boundary = w.name == "</s>" || w.name == "<s>";
    DOMElement* node = rec->create_child(s, -1, "word", k_paper, ser, boundary ? 0 : 1);
    if (!node) return fail();
    if (!boundary) text += w.name + " ";
    if (put.text(node, "content", w.name) || put.i32(node, "beg_pos", w.beg) || put.i32(node, "end_pos", w.end) ||
        put.i32(node, "time_len", w.end - w.beg, k_ser) || put.f32(node, "gwpp", w.wpp) ||
        put.i32(node, "word_id", context_->dict ? context_->dict->word_id(w.name.c_str()) : -1, k_ser))
      break;
  }
  int result = put.text(s, "content", text);
  if (const int rc = put.i32(s, "index", count); rc != 0 && result == 0) result = rc;
  // Words and slots are walked side by side, the first slot going to the first word and so on.
  // This relies on both lists having the same order, boundary words included.
  DOMElement* word = rec->first_at_level(s, "word", k_paper);
  for (const cn_slot& slot : *cn_) {
    // An empty slot still uses up a word; without that step all later slots would land one word
    // too early.
    if (slot.empty() || slot.front().text.empty()) {
      if (word) word = rec->next_of_kind(word, k_paper, s);
      continue;
    }
    // When there are more slots than words, an extra word node is made that holds nothing but its
    // entries.
    if (!word) {
      word = rec->create_child(s, -1, "word", k_paper, ser, 1);
      if (!word) return fail();
    }
    seri::seri_cn_cell_arr cells;
    for (const cn_entry& e : slot) {
      seri::cn_cell c;
      c.set_text(e.text.c_str());
      c.value1 = e.value1;
      c.value2 = e.value2;
      c.score = e.score;
      c.word_id = context_->dict ? context_->dict->word_id(e.text.c_str()) : -1;
      cells.cells.push_back(c);
    }
    result = put_private_value(heap_or_node(context_->heap, word), word, "cn_net_cell", cells, k_obj);
    word = rec->next_of_kind(word, k_paper, s);
  }
  return result;
}

}  // namespace decinvoke
