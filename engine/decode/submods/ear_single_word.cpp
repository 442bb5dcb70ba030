/*
 * Judges an answer to a one-word paper from phone posteriors, beside a margin already computed
 * from the letters. The word's phone nodes are expanded into a short list of alternative readings,
 * and the learner's rules turn these into accented variants. The judgement weighs both against the
 * free phone reading and then brings in the letter margin. Nothing is kept between calls.
 */
#include "engine/decode/submods/ear_single_word.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/submods/paper_phone_ear.h"
#include "engine/framework/log.h"
#include "engine/res/lexical/list_res.h"

namespace decinvoke {

namespace {

constexpr std::int32_t k_extra_phone = 32;

// A phone whose dp_message cannot be read counts as an ordinary one.
bool extra_phone(DOMElement* p) {
  std::int32_t code = 0;
  return get_heap_value("dp_message", p, &code) == 0 && code == k_extra_phone;
}

// A unit whose ear phones begin with a vowel.
bool is_vowel_unit(const std::string& unit) {
  const std::vector<std::string> phones = ear_phones_of(unit, false);
  return !phones.empty() && phone::is_vowel(phones.front());
}

}  // namespace

std::vector<phone::transfer_rule> transfer_rules_of(sres::cost_weight_res_i* res) {
  std::vector<phone::transfer_rule> out;
  if (!res) return out;
  for (int i = 0;; ++i) {
    const auto* item = static_cast<const sres::cost_weight_item*>(res->item_at(i));
    if (!item) break;
    // The key may fill its array with no terminating zero, so the array's size bounds the length.
    const std::string key(item->key, strnlen(item->key, sizeof item->key));
    phone::transfer_rule r;
    if (phone::parse_transfer_rule(key, item->weight, &r)) out.push_back(r);
    else log_warning("decinvoke::off_ctc_rec the learner's phone change \"%s\" is no rule: left out.", key.c_str());
  }
  return out;
}

std::vector<phone::phone_run> ear_readings_of(paper_info_mgr_i* tree, DOMElement* word) {
  // Each unit's ways as the ear's phones, then every reading they make.
  std::vector<std::vector<phone::phone_run>> ways;
  std::string before;
  const int n = tree->count_descendants(word, "phone", paper_info_mgr_i::kind_node);
  for (int i = 0; i < n; ++i) {
    DOMElement* p = tree->get_descendant(word, i, "phone", paper_info_mgr_i::kind_node);
    std::string unit;
    if (!p || read_node_text("content", &unit, p) != 0) return {};
    // Skipped without touching `before`, so the next unit still sees the last ordinary one as its
    // left neighbour.
    if (extra_phone(p)) continue;
    std::vector<phone::phone_run> these = {ear_phones_of(unit, false)};
    if (these.front().empty()) return {};
    if (unit == "ar") these.push_back(ear_phones_of(unit, true));
    // The engine's units write a stop after s voiced ("s d", "s g", "s b"), the ear's phones as
    // the dictionary does (S T, S K, S P): both.
    static const char* const k_after_s[][2] = {{"d", "T"}, {"g", "K"}, {"b", "P"}};
    // The voiceless stop goes in front because order matters: the cap below keeps the earliest
    // combinations.
    if (before == "s")
      for (const auto& m : k_after_s)
        if (unit == m[0]) these.insert(these.begin(), phone::phone_run{m[1]});
    // A T between vowels is said flapped by American voices, as a D: both.
    if (unit == "t" && !before.empty() && is_vowel_unit(before) && i + 1 < n) {
      DOMElement* q = tree->get_descendant(word, i + 1, "phone", paper_info_mgr_i::kind_node);
      std::string next;
      if (q && read_node_text("content", &next, q) == 0 && is_vowel_unit(next)) these.push_back(phone::phone_run{"D"});
    }
    ways.push_back(std::move(these));
    before = unit;
  }
  if (ways.empty()) return {};
  // One empty reading to extend; starting from no reading at all would leave the product empty.
  std::vector<phone::phone_run> out = {{}};
  constexpr std::size_t k_most_readings = 8;
  for (const auto& these : ways) {
    std::vector<phone::phone_run> next;
    for (const phone::phone_run& head : out)
      for (const phone::phone_run& way : these) {
        // Three units with two ways each give 2 x 2 x 2 = 8 readings. A fourth would make 16, so
        // just the first four heads are extended, both ways each. The cap drops whole
        // combinations, so a kept reading still spans all units.
        if (next.size() >= k_most_readings) break;
        phone::phone_run r = head;
        r.insert(r.end(), way.begin(), way.end());
        next.push_back(std::move(r));
      }
    out = std::move(next);
  }
  return out;
}

bool judge_word_on_ear(const phone::ear& ear, const w2v::letter_posteriors& pass,
                       const std::vector<phone::phone_run>& readings, const std::vector<phone::transfer_rule>& rules,
                       double letter_margin, double other_margin, ear_word_call* out, std::string* error) {
  *out = ear_word_call();
  phone::phone_posteriors post;
  if (!ear.phone_head().posteriors(pass, &post, error)) return false;
  // True means no error, not a verdict: callers must look at out->judged, which is still false
  // here.
  if (readings.empty()) return true;
  if (!std::isfinite(letter_margin)) letter_margin = 0.0;  // the ear alone
  std::vector<phone::phone_variant> variants;
  for (const phone::phone_run& r : readings)
    for (phone::phone_variant& v : phone::phone_variants(r, rules)) variants.push_back(std::move(v));
  // No rivals: the free phone reading stands for every other word.
  const phone::phone_word_judgement j = phone::judge_word(post, ear.phone_head(), readings, variants, {});
  if (!j.judged || !std::isfinite(std::max(j.paper, j.accent))) return true;
  phone::joint_options how;
  how.free_reading = true;
  how.other_margin = other_margin;
  out->judged = true;
  out->call = phone::joint_call(j, letter_margin, how);
  out->free_margin = j.free_margin;
  // With a weight of 0.5, a free margin of -0.4 and a letter margin of 0.6 give -0.4 + 0.3 = -0.1.
  out->lead = j.free_margin + how.letter_weight * letter_margin;
  // Filled in when the accent strictly beats the paper reading, whatever the call was; on a tie
  // both fields stay empty.
  if (j.accent > j.paper) {
    out->accent_phones = j.accent_phones;
    out->accent_rules = j.accent_rules;
  }
  return true;
}

}  // namespace decinvoke
