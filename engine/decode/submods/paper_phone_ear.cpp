#include "engine/decode/submods/paper_phone_ear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/submods/ear_single_word.h"
#include "engine/nn/phone/phone_variants.h"

namespace decinvoke {

namespace {

constexpr std::int32_t k_ear_flags = 0x001;  // on the tree for the later modules, not in the result
constexpr std::int32_t k_extra_phone = 32;

// A phone node and the ear's phones that stand for it.
struct paper_phone {
  DOMElement* node = nullptr;
  std::vector<std::string> ear_phones;
};

std::int32_t code_of(DOMElement* p) {
  std::int32_t code = 0;
  if (get_heap_value("dp_message", p, &code) == 0 && code == k_extra_phone) return code;
  if (get_heap_value("phone_dp_message", p, &code) == 0) return code;
  return 0;
}

// Each word's phones; false for a word with a unit the ear does not know (then not judged at all).
bool word_phones(paper_info_mgr_i* tree, DOMElement* word, std::vector<paper_phone>* out, bool* has_ar) {
  out->clear();
  const int n = tree->count_descendants(word, "phone", paper_info_mgr_i::kind_node);
  for (int i = 0; i < n; ++i) {
    DOMElement* p = tree->get_descendant(word, i, "phone", paper_info_mgr_i::kind_node);
    std::string unit;
    if (!p || read_node_text("content", &unit, p) != 0) return false;
    if (code_of(p) == k_extra_phone) continue;
    if (unit == "ar") *has_ar = true;
    paper_phone pp{p, ear_phones_of(unit, false)};
    if (pp.ear_phones.empty()) return false;
    out->push_back(std::move(pp));
  }
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Whether a word's phones hold a unit of two consonants the ear judges as two ("dz", "ts").
bool has_pair_unit(const std::vector<paper_phone>& word) {
  for (const paper_phone& p : word) {
    std::string unit;
    read_node_text("content", &unit, p.node);
    if (unit == "dz" || unit == "ts") return true;
  }
  return false;
}

struct paper_judgement {
  phone::ear_judgement best;
  std::vector<std::vector<std::vector<std::string>>> units;  // a word, a node: its ear phones
};

// The paper words `which` (indexes into phones; a word of no phones stands for speech of unknown
// phones) judged on post, "ar" as said without and (where the paper has one) with its r, the
// better path kept; false with *error when the ear refuses.
bool judge_paper(const phone::ear& ear, const phone::phone_posteriors& post,
                 const std::vector<std::vector<paper_phone>>& phones, const std::vector<std::size_t>& which,
                 bool has_ar, paper_judgement* out, std::string* error) {
  for (const bool rhotic : {false, true}) {
    if (rhotic && !has_ar) break;
    std::vector<std::vector<std::string>> seq;
    std::vector<std::vector<std::vector<std::string>>> units;
    for (const std::size_t w : which) {
      seq.emplace_back();
      units.emplace_back();
      if (phones[w].empty()) seq.back().push_back(phone::ear::k_unknown_phones);
      for (const paper_phone& p : phones[w]) {
        std::string unit;
        read_node_text("content", &unit, p.node);
        units.back().push_back(ear_phones_of(unit, rhotic));
        for (const std::string& e : units.back().back()) seq.back().push_back(e);
      }
    }
    phone::ear_judgement j;
    if (!ear.judge(post, seq, &j, error)) return false;
    if (!j.aligned) continue;
    if (!out->best.aligned || j.path_score > out->best.path_score) {
      out->best = std::move(j);
      out->units = std::move(units);
    }
  }
  return true;
}

// The word's frames between its neighbours' phones on the sentence's path (phone::sentence_word_place).
phone::sentence_word_place place_of(const phone::ear_judgement& best, std::size_t w, const phone::phone_posteriors& post) {
  const auto frame = [&post](double seconds) { return static_cast<int>(std::lround(seconds / post.frame_seconds)); };
  phone::sentence_word_place place;
  place.first = 0;
  place.last = post.frames - 1;
  // A neighbour of unknown phones (its stand-in) bounds the word's frames and gives no context.
  for (std::size_t v = w; v-- > 0;)
    if (!best.words[v].phones.empty()) {
      const phone::judged_phone& p = best.words[v].phones.back();
      const bool known = p.expected != phone::ear::k_unknown_phones;
      if (known) place.before = p.expected;
      place.first = frame(known ? p.start_seconds : p.end_seconds);
      break;
    }
  for (std::size_t v = w + 1; v < best.words.size(); ++v)
    if (!best.words[v].phones.empty()) {
      const phone::judged_phone& p = best.words[v].phones.front();
      const bool known = p.expected != phone::ear::k_unknown_phones;
      if (known) place.after = p.expected;
      place.last = std::min(post.frames - 1, frame(known ? p.end_seconds : p.start_seconds) - 1);
      break;
    }
  return place;
}

// Word w judged three ways in its place and the judgement written (paper_phone_ear.h); true when
// it is a learner's accent whose changed phone was marked.
bool judge_in_place(paper_info_mgr_i* tree, heap_mgr* heap, const std::vector<DOMElement*>& judged,
                    const phone::ear_judgement& best, const std::vector<std::vector<std::vector<std::string>>>& units,
                    const std::vector<std::vector<paper_phone>>& phones, std::size_t w, const phone::phone_posteriors& post,
                    const phone::ear& ear, const paper_ear_accent& accent) {
  DOMElement* word = judged[w];
  const std::vector<phone::phone_run> readings = ear_readings_of(tree, word);
  if (readings.empty()) return false;
  const phone::sentence_word_judgement j =
      phone::judge_in_sentence(post, ear.phone_head(), readings, accent.rules, place_of(best, w, post), accent.options);
  if (!j.judged) return false;
  const double word_score = j.word();
  put_heap_string(heap, phone::call_name(j.call), word, "ear_call", k_ear_flags);
  if (std::isfinite(j.accent))
    put_private_value(heap_or_node(heap, word), word, "ear_accent_lead", static_cast<float>(j.accent - j.paper), k_ear_flags);
  if (std::isfinite(j.rival))
    put_private_value(heap_or_node(heap, word), word, "ear_rival_lead", static_cast<float>(word_score - j.rival), k_ear_flags);
  put_private_value(heap_or_node(heap, word), word, "ear_free_lead", static_cast<float>(word_score - j.free), k_ear_flags);
  if (std::isfinite(j.skip))
    put_private_value(heap_or_node(heap, word), word, "ear_skip_lead",
                      static_cast<float>(std::max(j.paper, j.accent) - j.skip), k_ear_flags);
  if (!j.rival_phones.empty()) {
    std::string text;
    for (const std::string& p : j.rival_phones) text += (text.empty() ? "" : " ") + lower(p);
    put_heap_string(heap, text.c_str(), word, "ear_rival", k_ear_flags);
  }
  if (j.accent_reading >= 0) {
    std::string text;
    for (const std::string& p : j.accent_phones) text += (text.empty() ? "" : " ") + lower(p);
    put_heap_string(heap, text.c_str(), word, "ear_accent", k_ear_flags);
    put_heap_string(heap, j.accent_rules.c_str(), word, "ear_accent_rules", k_ear_flags);
  }
  if (j.call != phone::word_call::accent) return false;
  // The changed phone's node, where the variant came from the reading the sentence was aligned on.
  phone::phone_run aligned;
  std::vector<std::size_t> node_of;
  for (std::size_t k = 0; k < units[w].size(); ++k)
    for (const std::string& e : units[w][k]) {
      aligned.push_back(e);
      node_of.push_back(k);
    }
  if (aligned != readings[static_cast<std::size_t>(j.accent_reading)] || node_of.empty()) return false;
  // The phone marked: a phone put in after the word's last (a vowel after a final consonant) marks
  // that last phone; of phones replaced one for one, the first that is no native variant of the
  // paper's (a native reading says "caught" with AA and "happy" with IH: no change of the
  // student's, as with the ear's own marks), none when all are.
  std::size_t at = std::min(static_cast<std::size_t>(j.changed_first), node_of.size() - 1);
  std::string said;
  if (j.changed_said > 0 && static_cast<std::size_t>(j.changed_first) < j.accent_phones.size())
    said = j.accent_phones[static_cast<std::size_t>(j.changed_first)];
  if (j.changed_said == j.changed_end - j.changed_first) {
    bool found = false;
    for (int i = j.changed_first; i < j.changed_end && !found; ++i) {
      const std::string& from = aligned[static_cast<std::size_t>(i)];
      const std::string& to = j.accent_phones[static_cast<std::size_t>(i)];
      if (from == to || phone::native_variant(from, to, i > 0 ? aligned[static_cast<std::size_t>(i - 1)] : "")) continue;
      at = static_cast<std::size_t>(i);
      said = to;
      found = true;
    }
    if (!found) return false;
  }
  DOMElement* node = phones[w][node_of[at]].node;
  if (!said.empty()) put_heap_string(heap, lower(said).c_str(), node, "ear_heard", k_ear_flags);
  put_heap_value(heap, "ear_mark", node, std::int32_t{1}, k_ear_flags);
  return true;
}

}  // namespace

std::vector<std::string> ear_phones_of(const std::string& unit, bool rhotic) {
  static const std::map<std::string, std::vector<std::string>> k_units = {
      {"dr", {"D", "R"}},   {"tr", {"T", "R"}},   {"el", {"AH", "L"}}, {"ir", {"IH", "R"}}, {"ur", {"UH", "R"}},
      {"oo", {"AA"}},       {"ax", {"AH"}},       {"ar", {"AA"}},      {"dz", {"D", "Z"}}, {"ts", {"T", "S"}},
  };
  if (unit == "ar" && rhotic) return {"AA", "R"};
  const auto at = k_units.find(unit);
  if (at != k_units.end()) return at->second;
  // The rest are the ear's own phones in lower case.
  static const char* const k_same[] = {"aa", "ae", "ah", "ao", "aw", "ay", "b",  "ch", "d",  "dh", "eh", "er", "ey",
                                       "f",  "g",  "hh", "ih", "iy", "jh", "k",  "l",  "m",  "n",  "ng", "ow", "oy",
                                       "p",  "r",  "s",  "sh", "t",  "th", "uh", "uw", "v",  "w",  "y",  "z",  "zh"};
  for (const char* same : k_same)
    if (unit == same) {
      std::string upper = unit;
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      return {upper};
    }
  return {};
}

bool write_paper_phone_ear(paper_info_mgr_i* tree, heap_mgr* heap, const std::vector<DOMElement*>& words,
                           const phone::ear& ear, const w2v::letter_posteriors& pass, double mark_gop,
                           paper_ear_summary* summary, std::string* error, const paper_ear_accent* accent) {
  *summary = paper_ear_summary();
  phone::phone_posteriors post;
  if (!ear.phone_head().posteriors(pass, &post, error)) return false;
  // The words the ear can judge, each with its phone nodes. A word with a unit the ear does not
  // know stays in the paper as speech of unknown phones (phone::ear::k_unknown_phones), so that its
  // neighbours keep their own frames; it is not judged (null in judged).
  std::vector<DOMElement*> judged;
  std::vector<std::vector<paper_phone>> phones;
  bool has_ar = false;
  int known = 0;
  for (DOMElement* w : words) {
    std::vector<paper_phone> these;
    if (!w) continue;
    const bool ok = word_phones(tree, w, &these, &has_ar);
    if (ok && these.empty()) continue;
    judged.push_back(ok ? w : nullptr);
    phones.push_back(ok ? std::move(these) : std::vector<paper_phone>{});
    known += ok ? 1 : 0;
  }
  if (known == 0) return true;
  // The paper as the ear's phones (the marks' judgement).
  paper_judgement marks;
  std::vector<std::size_t> all(judged.size());
  for (std::size_t w = 0; w < all.size(); ++w) all[w] = w;
  if (!judge_paper(ear, post, phones, all, has_ar, &marks, error)) return false;
  const bool marks_aligned = marks.best.aligned && marks.best.words.size() == judged.size();
  // The words' goodness ("ear_gop_mean", "ear_gop_min": the accented-word decision of the
  // recognition reads it, and through it the codes and the fitted feature tables) is the judgement
  // that decision's bound was chosen on and the tables were fitted with: the words with a "dz",
  // "ts" or a unit the ear does not know left out of the paper, their neighbours taking their
  // frames. Only the marks take the whole paper's judgement, so they change no code.
  std::vector<std::size_t> measured;
  for (std::size_t w = 0; w < judged.size(); ++w)
    if (judged[w] && !has_pair_unit(phones[w])) measured.push_back(w);
  paper_judgement evidence;
  const bool same = measured.size() == judged.size();
  if (!same && !measured.empty() && !judge_paper(ear, post, phones, measured, has_ar, &evidence, error)) return false;
  std::vector<const phone::judged_word*> goodness_of(judged.size(), nullptr);
  bool any_goodness = false;
  if (same && marks_aligned) {
    for (std::size_t w = 0; w < judged.size(); ++w) goodness_of[w] = &marks.best.words[w];
    any_goodness = true;
  } else if (!same && evidence.best.aligned && evidence.best.words.size() == measured.size()) {
    for (std::size_t i = 0; i < measured.size(); ++i) goodness_of[measured[i]] = &evidence.best.words[i];
    any_goodness = true;
  }
  // Too short for the paper's phones: no marks (and, when the goodness's paper did not fit either,
  // nothing at all).
  if (!marks_aligned && !any_goodness) return true;
  const phone::ear_judgement& best = marks.best;
  const std::vector<std::vector<std::vector<std::string>>>& best_units = marks.units;

  for (std::size_t w = 0; w < judged.size(); ++w) {
    if (!judged[w]) continue;
    DOMElement* node = judged[w];
    if (const phone::judged_word* g = goodness_of[w]) {
      put_private_value(heap_or_node(heap, node), node, "ear_gop_mean", static_cast<float>(g->goodness.mean_gop), k_ear_flags);
      put_private_value(heap_or_node(heap, node), node, "ear_gop_min", static_cast<float>(g->goodness.min_gop), k_ear_flags);
    }
    if (!marks_aligned) continue;
    const phone::judged_word& jw = best.words[w];
    std::size_t at = 0;  // the next of the word's ear phones
    bool word_marked = false;
    for (std::size_t k = 0; k < phones[w].size(); ++k) {
      const std::size_t count = best_units[w][k].size();
      const phone::judged_phone* weakest = nullptr;
      std::string previous, next;  // the word's phones before and after the weakest
      for (std::size_t i = at; i < at + count && i < jw.phones.size(); ++i)
        if (!weakest || jw.phones[i].gop < weakest->gop) {
          weakest = &jw.phones[i];
          previous = i > 0 ? jw.phones[i - 1].expected : std::string();
          next = i + 1 < jw.phones.size() ? jw.phones[i + 1].expected : std::string();
        }
      at += count;
      if (!weakest) continue;
      // Heard as one of its native variants: what the dictionary writes and a native reading says
      // differ there, no change of the student's; across vowels and consonants the ear must be
      // surer (phone::confident_change).
      const bool marked =
          phone::confident_change(weakest->expected, weakest->heard, previous, weakest->gop, mark_gop, next);
      DOMElement* phone_node = phones[w][k].node;
      put_private_value(heap_or_node(heap, phone_node), phone_node, "ear_gop", static_cast<float>(weakest->gop),
                        k_ear_flags);
      put_heap_string(heap, lower(weakest->heard).c_str(), phone_node, "ear_heard", k_ear_flags);
      put_heap_value(heap, "ear_mark", phone_node, std::int32_t{marked ? 1 : 0}, k_ear_flags);
      ++summary->phones;
      if (marked) ++summary->marked_phones;
      word_marked = word_marked || marked;
    }
    if (accent && judge_in_place(tree, heap, judged, best, best_units, phones, w, post, ear, *accent))
      ++summary->accents, word_marked = true;
    put_heap_value(heap, "ear_mark", node, std::int32_t{word_marked ? 1 : 0}, k_ear_flags);
    ++summary->words;
    if (word_marked) ++summary->marked_words;
  }
  summary->judged = marks_aligned;
  return true;
}

}  // namespace decinvoke
