/*
 * Builds a recognition tree for a whole utterance from ready-made timings instead of decoding
 * audio. final_run takes its units from the first source that applies: a units file, the path
 * published by k_aligner, or the paper's phones spread evenly over the feature frames. A tree
 * maker turns them into tree_, and update_worked_data then publishes that tree in the shared
 * submod_data. The units file has two forms, one line per unit or one line per word, and
 * is_onebest tells them apart.
 */
#include "tools/fake_decinvoke/fake_offline_fa.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace fake_decinvoke {

namespace {

constexpr int k_paper = paper_info_mgr_i::kind_paper;
// Bytes in one feature frame: 39 floats, so 156 where a float takes four bytes.
constexpr std::uint32_t k_mfcc_frame = 13 * 3 * sizeof(float);
// The sub-module whose published path gives the units.
constexpr const char* k_aligner = "on_1st_fa";

// The units file that a test names in PEXA_FAKE_FA_UNITS; a build without tests reads no
// environment and takes its units from the alignment or the paper.
const char* units_file_path() {
#ifdef FAKE_FA_UNITS_FROM_ENV
  return std::getenv("PEXA_FAKE_FA_UNITS");
#else
  return nullptr;
#endif
}

int fail() { return scom::ret_code(scom::ec::fail); }

// Accepts a token only if all of it is a decimal number, so "12x" fails, and the limits keep the
// value within int before the cast. With allow_dash, "-" succeeds but sets *present to false and
// leaves *out alone. A failure writes neither.
bool parse_int(const std::string& s, bool allow_dash, bool* present, int* out) {
  if (allow_dash && s == "-") {
    *present = false;
    return true;
  }
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != 0 || v < -1000000000L || v > 1000000000L) return false;
  *present = true;
  *out = static_cast<int>(v);
  return true;
}

// A paper word: its sentence, places and the phones of its first transcription.
struct paper_word {
  int sentence = 0, index = 0, global = 0;
  std::string text;
  std::vector<std::string> phones;
};

// Lists the paper's words in reading order. The sentence number and global count from zero over
// the whole paper, while place restarts in each sentence. A null paper or one without a root gives
// an empty list.
std::vector<paper_word> read_paper(paper_info_mgr_i* paper) {
  std::vector<paper_word> out;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return out;
  DOMElement* text = paper->find_by_content(root, "node", "node_name", "content", k_paper);
  if (!text) text = root;
  int s = 0, global = 0;
  for (DOMElement* sn = paper->first_at_level(text, "sentence", k_paper); sn; sn = paper->next_of_kind(sn, k_paper, text), ++s) {
    int place = 0;
    for (DOMElement* w = paper->first_at_level(sn, "word", k_paper); w; w = paper->next_of_kind(w, k_paper, sn), ++place) {
      paper_word pw;
      pw.sentence = s;
      pw.index = place;
      get_private_value("index", w, &pw.index);
      pw.global = global++;
      get_private_attr_text("content", w, &pw.text);
      if (data_mgr_impl::private_attr* rec = find_private_attr("symbol", w); rec && rec->data) {
        seri::str_arr symbols;
        // A dormant attribute holds serialised bytes that have to be unpacked; otherwise data
        // already points to a str_arr, whose items are copied.
        if (paper->is_dormant(rec->data)) {
          if (rec->size > 0) symbols.unserialize(static_cast<const char*>(rec->data), rec->size);
        } else {
          symbols.items = static_cast<const seri::str_arr*>(rec->data)->items;
        }
        if (!symbols.items.empty()) {
          std::istringstream in(symbols.items.front());
          std::string token;
          while (in >> token) {
            // Strips quote marks and commas from the token, then drops it if nothing or a lone "-"
            // is left: "'h , e - l" gives h, e, l.
            token.erase(std::remove_if(token.begin(), token.end(), [](char c) { return c == '\'' || c == ','; }),
                        token.end());
            if (!token.empty() && token != "-") pw.phones.push_back(token);
          }
        }
      }
      // A word without a transcription counts as one phone labelled with its own text, so every
      // word gets at least one unit.
      if (pw.phones.empty()) pw.phones.push_back(pw.text);
      out.push_back(std::move(pw));
    }
  }
  return out;
}

// One unit per phone of every paper word, spread evenly over frames (end frames inclusive).
std::vector<decinvoke::decoded_unit> spread_units(const std::vector<paper_word>& words, std::int64_t frames) {
  std::vector<decinvoke::decoded_unit> units;
  std::size_t total = 0;
  for (const paper_word& w : words) total += w.phones.size();
  if (total == 0 || frames <= 0) return units;
  // First frame of phone i. With 3 phones over 10 frames the starts are 0, 3 and 6, and beg_of(3)
  // is 10, giving units 0-2, 3-5 and 6-9 with no gap. The product is taken in 64 bits so that long
  // input does not overflow.
  auto beg_of = [&](std::size_t i) { return static_cast<std::int32_t>(static_cast<std::int64_t>(i) * frames / static_cast<std::int64_t>(total)); };
  std::size_t k = 0;
  for (const paper_word& w : words) {
    for (std::size_t p = 0; p < w.phones.size(); ++p, ++k) {
      decinvoke::decoded_unit u;
      u.set_label(w.phones[p].c_str());
      u.start = beg_of(k);
      // With more phones than frames, neighbours can start on the same frame; max keeps such a
      // unit one frame long. For 4 phones over 2 frames the units are 0-0, 0-0, 1-1 and 1-1.
      u.end = std::max(u.start, beg_of(k + 1) - 1);
      u.gwpp = 1.0f;
      u.set_item("sentence", w.sentence);
      u.set_item("word", w.index, w.global);
      // The last value is the number of phones left in the word: 2, 1, 0 for a word of three.
      u.set_item("phone", static_cast<int>(p), 0, static_cast<int>(w.phones.size() - p - 1));
      units.push_back(u);
    }
  }
  return units;
}

// The streaming aligner's path (one-past-last end frames) as units with inclusive end frames.
std::vector<decinvoke::decoded_unit> aligned_units(const std::vector<decinvoke::decoded_unit>& path) {
  std::vector<decinvoke::decoded_unit> units;
  for (const decinvoke::decoded_unit& r : path) {
    // An empty span has no inclusive form (5 to 5 would become 5 to 4), so it is dropped; 5 to 8
    // becomes 5 to 7.
    if (r.end <= r.start) continue;
    decinvoke::decoded_unit u = r;
    u.end = r.end - 1;
    u.gwpp = 1.0f;
    units.push_back(u);
  }
  return units;
}

}  // namespace

// Reads one unit a line as eight fields: label, start, inclusive end, sentence, word, global word,
// phone, phones left. The last five may be "-". For example, "a 0 9 0 2 7 1 0" is label a on
// frames 0 to 9, word 2 of sentence 0 (global 7), its phone 1 with none left. The first bad line
// stops the parse, and *out is then left unchanged.
int parse_units(const std::string& text, std::vector<decinvoke::decoded_unit>* out, int* bad_line) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<decinvoke::decoded_unit> units;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string field;
    while (fields >> field) f.push_back(field);
    if (f.empty() || f[0][0] == '#') continue;
    decinvoke::decoded_unit u;
    bool ok = f.size() == 8 && f[0].size() < decinvoke::decoded_unit::k_text;
    int v[8] = {};
    bool present[8] = {};
    for (std::size_t i = 1; ok && i < 8; ++i) ok = parse_int(f[i], i >= 3, &present[i], &v[i]);
    // A word item needs its global index; a phone item its continuation.
    ok = ok && present[4] == present[5] && present[6] == present[7] && (!present[6] || present[4]) && v[2] >= v[1];
    if (!ok) {
      if (bad_line) *bad_line = number;
      return scom::ret_code(scom::ec::illegal_data);
    }
    u.set_label(f[0].c_str());
    u.start = v[1];
    u.end = v[2];
    u.gwpp = 1.0f;
    if (present[3]) u.set_item("sentence", v[3]);
    if (present[4]) u.set_item("word", v[4], v[5]);
    if (present[6]) u.set_item("phone", v[6], 0, v[7]);  // the continuation as the phones left
    units.push_back(u);
  }
  *out = std::move(units);
  return 0;
}

namespace {

// The fields of the next line that is neither empty nor a comment; false at the end.
bool next_fields(std::istringstream* in, int* number, std::vector<std::string>* f) {
  std::string line;
  while (std::getline(*in, line)) {
    // Skipped lines are counted too, so the number in an error message is the line's place in the
    // file.
    ++*number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    f->clear();
    std::string field;
    while (fields >> field) f->push_back(field);
    if (!f->empty() && (*f)[0][0] != '#') return true;
  }
  return false;
}

}  // namespace

// Only the first line with content decides. Text holding nothing but comments is not onebest and
// goes to parse_units, which returns no units for it.
bool is_onebest(const std::string& text) {
  std::istringstream in(text);
  int number = 0;
  std::vector<std::string> f;
  return next_fields(&in, &number, &f) && f.size() == 1 && f[0] == "onebest";
}

// Reads one word a line as text, start, end and score, such as "hello 0 12 0.9". The "onebest"
// heading is optional here and accepted only as the first content line; further down it fails for
// not having four fields. As in parse_units, *out changes only on success.
int parse_onebest(const std::string& text, std::vector<decinvoke::onebest_word>* out, int* bad_line) {
  std::istringstream in(text);
  int number = 0;
  std::vector<std::string> f;
  std::vector<decinvoke::onebest_word> words;
  bool first = true;
  while (next_fields(&in, &number, &f)) {
    if (first) {
      first = false;
      if (f.size() == 1 && f[0] == "onebest") continue;
    }
    bool ok = f.size() == 4;
    bool present = false;
    int start = 0, end = 0;
    ok = ok && parse_int(f[1], false, &present, &start) && parse_int(f[2], false, &present, &end) && start >= 0 &&
         end >= start;
    char* stop = nullptr;
    const float gwpp = ok ? std::strtof(f[3].c_str(), &stop) : 0.0f;
    // stop is still null when an earlier check failed. The isfinite test is needed because strtof
    // also accepts "nan" and "inf".
    ok = ok && stop && *stop == 0 && std::isfinite(gwpp);
    if (!ok) {
      if (bad_line) *bad_line = number;
      return scom::ret_code(scom::ec::illegal_data);
    }
    words.push_back({f[0], start, end, gwpp});
  }
  *out = std::move(words);
  return 0;
}

// The tree came from the data manager, so it goes back there under the name it was created with.
// Pointers to it in rec_trees must not be used after this.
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
  // The tree is created on the first run and kept; later runs clear and refill the same object, so
  // earlier results do not survive a new run.
  if (!tree_) tree_ = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  if (!tree_) return fail();
  tree_->clear_paper();

  decinvoke::rec_tree_context context;
  context.data_mgr = d->this_eva_data;
  context.paper = d->paper_tree;
  context.rec_paper = tree_;
  context.heap = content_heap();
  context.serialize_level = 1;
  decinvoke::tree_en_common maker;
  maker.set_context(&context);

  std::vector<decinvoke::decoded_unit> units;
  // An unset or empty path moves on to the next source, but a named file that cannot be opened or
  // parsed ends the run with an error and publishes nothing.
  if (const char* path = units_file_path(); path && *path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      log_error("fake_offline_fa::final_run cannot open the units file \"%s\"", path);
      return scom::ret_code(scom::ec::open_file);
    }
    std::stringstream text;
    text << file.rdbuf();
    int bad = 0;
    if (is_onebest(text.str())) {
      std::vector<decinvoke::onebest_word> words;
      if (const int rc = parse_onebest(text.str(), &words, &bad)) {
        log_error("fake_offline_fa::final_run units file \"%s\" line %d is not a word", path, bad);
        return rc;
      }
      // One empty confusion slot a word: the words carry no cells.
      const std::vector<decinvoke::cn_slot> slots(words.size());
      maker.set_onebest(&words, &slots);
      if (const int rc = maker.create_rec_paper_by_onebest()) {
        log_error("offline_rec::final_run::create_rec_paper failed!");
        return rc;
      }
      return update_worked_data();
    }
    if (const int rc = parse_units(text.str(), &units, &bad)) {
      log_error("fake_offline_fa::final_run units file \"%s\" line %d is not a unit", path, bad);
      return rc;
    }
  } else if (const auto* path = static_cast<const std::vector<decinvoke::decoded_unit>*>(
                 decinvoke::find_worked_data(d->work_list, k_aligner));
             path && !path->empty()) {
    units = aligned_units(*path);
  } else {
    // Integer division ignores a trailing partial frame. Without any words or whole frames,
    // spread_units returns an empty list, which still goes to the maker.
    const std::int64_t frames = d->mfcc_buf_->data_size() / k_mfcc_frame;
    units = spread_units(read_paper(d->paper_tree), frames);
  }

  maker.set_rec_units(&units);
  if (const int rc = maker.create_rec_by_sent(true)) {
    log_error("offline_rec::final_run::create_rec_paper failed!");
    return rc;
  }
  return update_worked_data();
}

// Registers the class under "fa_rec_paper", so this has to run before the factory is asked for
// that sub-module.
void install() {
  decinvoke::decinvoke_submod_factory::install_maker("fa_rec_paper", pexa::make_named_sub_module<fake_offline_fa>);
}

}  // namespace fake_decinvoke
