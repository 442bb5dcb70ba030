/*
 * Builds a small paper tree with matching decoded units and wires both to a recognition-paper
 * maker, so a caller can run the maker and check the trees it writes as short strings. The
 * constructor fills the paper and stores addresses of the world's own members in the context and
 * the maker. The caller then appends units, which advance a shared frame counter, sets amplitudes
 * over the frames used so far, and calls ready() before the maker's build methods. The read-back
 * helpers at the end turn absent nodes into marker values, so a failed lookup shows up in a
 * comparison.
 */
#pragma once
// Tests only: a Chinese paper as the text module writes it (read_chapter > node > part > sentence
// > word > syll > phone, the syllables' pinyin, tone, sentence and word attributes, two phones a
// syllable), a small pinyin resource, an evaluation item with its amplitude list, and decoded
// units made syllable by syllable, for the Chinese recognition-paper maker.
#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/rectree/tree_cn_common.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace cn_test {

using decinvoke::decoded_unit;

// Characters (two bytes each, as the system code page holds them).
inline const std::string NI = "\xc4\xe3", HAO = "\xba\xc3", WO = "\xce\xd2", MEN = "\xc3\xc7", SHI = "\xca\xc7",
                         ZHONG = "\xd6\xd0", GUO = "\xb9\xfa", REN = "\xc8\xcb";

// The syllables the resource knows: toneless key, initial, final.
inline const char* k_pinyin_lines =
    "ni\tn\ti\nhao\th\tao\nwo\tXX\tuo\nmen\tm\ten\nshi\tsh\tiii\nzhong\tzh\tong\nguo\tg\tuo\nren\tr\ten\n"
    "ma\tm\ta\nba\tb\ta\n";

// The symbol must end in exactly one tone character: build_paper reads the tone from the last
// character and looks up what precedes it, so an empty symbol is not allowed.
struct syll_def {
  std::string ch;      // the character
  std::string symbol;  // pinyin with its tone digit
};
using word_def = std::vector<syll_def>;
using sentence_def = std::vector<word_def>;

// Splits a syllable's pinyin into initial and final by the resource lines above.
inline bool split_syllable(const std::string& toneless, std::string* initial, std::string* final_) {
  // The scan relies on a newline after every resource line, the last included: without it find
  // gives npos, end + 1 wraps to 0 and the search starts over.
  std::string lines = k_pinyin_lines;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    at = end + 1;
    // For "zhong", tab, "zh", tab, "ong" the tabs are at 5 and 8, so the initial is the 2
    // characters from 6 and the final is everything from 9.
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    // The whole key has to match, so a symbol that still carries its tone digit is not found.
    if (line.substr(0, a) == toneless) {
      *initial = line.substr(a + 1, b - a - 1);
      *final_ = line.substr(b + 1);
      return true;
    }
  }
  // The outputs are left untouched here. Both callers ignore the result and pass empty strings, so
  // an unknown syllable such as "xyz" gets two phones with empty names.
  return false;
}

// The context and the maker point into this object, so it must stay in place while they are used.
// The heap is declared first and therefore destroyed last, after the trees whose attributes were
// put through it.
struct cn_world {
  heap_mgr heap;
  submod_test::tree_world items;
  paper_info_mgr paper;
  paper_info_mgr rec;
  paper_info_mgr tree;
  sres::pinyin_res pinyin;
  decinvoke::rec_tree_context ctx;
  decinvoke::tree_cn_common maker;
  std::vector<decoded_unit> units;
  // Points to a list held by items; stays null when the world is made without amplitude values,
  // and loudness then does nothing.
  int32_list* amplitude = nullptr;
  // Start of the next unit. Units are laid end to end, each end being the next start, so the end
  // frame is exclusive.
  int frame = 0;
  int syllables = 0;

  // Does not call set_context: tests first change ctx (its hmm or rec_tree) or drop a node, then
  // call ready().
  explicit cn_world(const std::vector<sentence_def>& sentences, int level = 1, bool with_amplitude = true) {
    load_pinyin();
    build_paper(sentences);
    if (with_amplitude) amplitude = items.put_list("NODE_WAV_AMPLITUDE");
    else items.make_node("NODE_WAV_AMPLITUDE");
    ctx.data_mgr = &items.tree;
    ctx.paper = &paper;
    ctx.rec_paper = &rec;
    ctx.rec_tree = &tree;
    ctx.heap = &heap;
    ctx.serialize_level = level;
    maker.set_pinyin_res(&pinyin);
    // The maker gets the vector's address while it is still empty; units are appended to the same
    // vector afterwards.
    maker.set_rec_units(&units);
  }

  void load_pinyin() { sres::test::load_text_lines(&pinyin, "pinyin_res", k_pinyin_lines); }

  void build_paper(const std::vector<sentence_def>& sentences) {
    DOMElement* root = nullptr;
    paper.create_root("read_chapter", &root, &heap);
    DOMElement* node = paper.create_child(root, -1, "node", 1, 1, 1);
    put_heap_string(&heap, "content", node, "node_name", 0x101);
    int global = 0;
    for (std::size_t s = 0; s < sentences.size(); ++s) {
      DOMElement* part = paper.create_child(node, -1, "part", 1, 1, 1);
      DOMElement* sn = paper.create_child(part, -1, "sentence", 1, 1, 1);
      std::string text;
      for (const word_def& w : sentences[s])
        for (const syll_def& y : w) text += y.ch;
      put_heap_string(&heap, text.c_str(), sn, "content", 0x101);
      put_heap_value(&heap, "index", sn, static_cast<std::uint32_t>(s), 0x101);
      for (std::size_t k = 0; k < sentences[s].size(); ++k) {
        const word_def& w = sentences[s][k];
        std::string content, symbol;
        for (const syll_def& y : w) content += y.ch, symbol += y.symbol;
        DOMElement* wn = paper.create_child(sn, -1, "word", 1, 1, 1);
        put_heap_string(&heap, content.c_str(), wn, "content", 0x101);
        put_heap_value(&heap, "index", wn, static_cast<std::uint32_t>(k), 0x101);
        put_heap_string(&heap, symbol.c_str(), wn, "symbol", 0x101);
        // One flag for the word and its syllables: ni3hao3 gives 0, wo3 alone gives 1.
        const std::uint32_t single = w.size() == 1 ? 1 : 0;
        put_heap_value(&heap, "is_single_syll_word", wn, single, 0x101);
        for (std::size_t j = 0; j < w.size(); ++j) {
          const syll_def& y = w[j];
          DOMElement* syl = paper.create_child(wn, -1, "syll", 1, 1, 1);
          put_heap_string(&heap, y.ch.c_str(), syl, "content", 0x101);
          put_heap_string(&heap, y.symbol.c_str(), syl, "symbol", 0x101);
          put_heap_value(&heap, "is_single_syll_word", syl, single, 0x101);
          // Sentence and word facts are copied onto the syllable itself. The word index restarts
          // at 0 in each sentence, unlike the running count in global.
          put_heap_value(&heap, "sent_index", syl, static_cast<std::uint32_t>(s), 0x101);
          put_heap_value(&heap, "word_index", syl, static_cast<std::uint32_t>(k), 0x101);
          put_heap_string(&heap, content.c_str(), syl, "word_content", 0x101);
          put_heap_string(&heap, symbol.c_str(), syl, "word_symbol", 0x101);
          // True for one syllable per sentence: with the words ni-hao and wo, hao fails because k
          // is 0, and wo passes with k = 1 and j = 0.
          const bool last = k + 1 == sentences[s].size() && j + 1 == w.size();
          put_heap_value(&heap, "is_last_syllable", syl, static_cast<std::uint32_t>(last ? 1 : 0), 0x101);
          put_heap_string(&heap, text.c_str(), syl, "sent_content", 0x101);
          // "ni3" gives "TONE3". The syllable and its final carry this, the initial does not.
          const std::string tone = std::string("TONE") + y.symbol.back();
          put_heap_string(&heap, tone.c_str(), syl, "tone", 0x101);
          std::string initial, final_;
          split_syllable(y.symbol.substr(0, y.symbol.size() - 1), &initial, &final_);
          DOMElement* p1 = paper.create_child(syl, -1, "phone", 1, 1, 1);
          put_heap_string(&heap, initial.c_str(), p1, "content", 0x101);
          DOMElement* p2 = paper.create_child(syl, -1, "phone", 1, 1, 1);
          put_heap_string(&heap, final_.c_str(), p2, "content", 0x101);
          put_heap_string(&heap, tone.c_str(), p2, "tone", 0x101);
          ++global;
        }
      }
    }
    // Total over all sentences; claims passed to say() count in the same order, from 0.
    syllables = global;
  }

  // The two units of a syllable read as the initial and final of pinyin (toneless), claiming the
  // paper syllable at global place `claim` (-1: no claim); lengths in frames.
  void say(const std::string& toneless, int claim, int initial_len = 4, int final_len = 6, float gwpp = -0.5f) {
    // With the default lengths and frame at 0, the initial covers 0-4 and the final 4-10, and the
    // next unit starts at 10.
    std::string initial, final_;
    split_syllable(toneless, &initial, &final_);
    for (int k = 0; k < 2; ++k) {
      decoded_unit u;
      u.set_label(k == 0 ? initial.c_str() : final_.c_str());
      u.mark[1] = 1;  // a speech phone's code
      u.start = frame;
      u.end = frame + (k == 0 ? initial_len : final_len);
      u.gwpp = gwpp;
      // Initial and final get different scores, -5 and -6, so a test can tell which unit a phone's
      // likelihood came from.
      u.total_likelihood = -5.0f - static_cast<float>(k);
      // Sentence and in-sentence word index stay 0 even for a later sentence; the claim travels as
      // the word item's global index. The phone item holds the place from the front and the number
      // of phones still to come. Without a claim no items are set.
      if (claim >= 0) {
        u.set_item("sentence", 0);
        u.set_item("word", 0, claim);
        u.set_item("phone", k, 0, 1 - k);
      }
      frame = u.end;
      units.push_back(u);
    }
  }
  // A non-speech unit with its built-in code.
  void pause(const char* name, std::uint8_t code, int len) {
    decoded_unit u;
    u.set_label(name);
    u.mark[1] = code;
    u.start = frame;
    u.end = frame + len;
    u.total_likelihood = -1.0f;
    frame = u.end;
    units.push_back(u);
  }
  void sil(int len = 5) { pause("sil", 72, len); }
  void fil(int len = 5) { pause("fil", 33, len); }

  // Every frame's amplitude set to level (the list grows to the frames used so far).
  void loudness(int level, int from = 0, int to = -1) {
    // Call this after the units are added: the default end is the current frame, so an earlier
    // call covers nothing and later units get no values. When the list grows, new frames below
    // from are 0; existing values outside the range are kept.
    if (!amplitude) return;
    if (to < 0) to = frame;
    if (static_cast<int>(amplitude->size()) < to) amplitude->resize(static_cast<std::size_t>(to), 0);
    for (int f = from; f < to; ++f) (*amplitude)[static_cast<std::size_t>(f)] = level;
  }

  // Passes on the maker's result, which is nonzero when the amplitude node is missing, so tests
  // check it before building.
  int ready() { return maker.set_context(&ctx); }

  // A null node, an absent attribute and a failed read all give the fallback, which keeps a
  // missing value from passing as a real 0.
  static std::int32_t i32(DOMElement* n, const char* name, std::int32_t fallback = -999) {
    std::int32_t v = fallback;
    return n && get_private_value(name, n, &v) == 0 ? v : fallback;
  }
  static float f32(DOMElement* n, const char* name) {
    float v = -999.0f;
    return n && get_private_value(name, n, &v) == 0 ? v : -999.0f;
  }
  static std::string text(DOMElement* n, const char* name) {
    std::string v = "<none>";
    if (n) get_private_attr_text(name, n, &v);
    return v;
  }
  static bool has(DOMElement* n, const char* name) { return n && find_private_attr(name, n) != nullptr; }

  // "symbol/dp/type@beg-end" for each syllable of tree below node, " " between, "|" between words.
  static std::string syllables_of(paper_info_mgr& t, DOMElement* below = nullptr) {
    if (!below) below = t.get_root();
    std::string out;
    if (!below) return "(no root)";
    DOMElement* last_word = nullptr;
    // The walk is bounded by below, so giving one sentence lists that sentence's syllables alone.
    for (DOMElement* s = t.first_at_level(below, "syll", 0); s; s = t.next_of_kind(s, 0, below)) {
      auto* w = static_cast<DOMElement*>(t.parent_of(s));
      // A word change is told by comparing parent nodes, not text, so two equal words in a row are
      // still separated. A pause shows in the word it was written under: "wo/0@24-34 | sil/0@34-37
      // zhong/0@37-47" has the silence inside zhong's word.
      if (!out.empty()) out += w == last_word ? " " : " | ";
      last_word = w;
      // Syllables of type "paper" print their symbol, others the type itself, such as sil or fil.
      // A missing number prints as -999.
      const std::string type = text(s, "rec_node_type");
      out += (type == "paper" ? text(s, "symbol") : type) + "/" + std::to_string(i32(s, "dp_message")) + "@" +
             std::to_string(i32(s, "beg_pos")) + "-" + std::to_string(i32(s, "end_pos"));
    }
    return out;
  }
};

}  // namespace cn_test
