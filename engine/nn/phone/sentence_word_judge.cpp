#include "engine/nn/phone/sentence_word_judge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/nn/phone/phone_align.h"
#include "engine/nn/phone/phone_variants.h"

namespace phone {

namespace {

constexpr double k_place_unfit = -std::numeric_limits<double>::infinity();

std::string place_run_key(const phone_run& run) {
  std::string k;
  for (const std::string& p : run) k += p + " ";
  return k;
}

// The hypothesis's local path between the word's neighbours over the place's frames.
class place_scorer {
 public:
  place_scorer(const phone_posteriors& post, const head& h, const sentence_word_place& place)
      : post_(post), place_(place) {
    before_ = place.before.empty() ? 0 : h.id_of(place.before);
    after_ = place.after.empty() ? 0 : h.id_of(place.after);
  }
  bool usable() const {
    return place_.first >= 0 && place_.last >= place_.first && place_.last < post_.frames && before_ >= 0 &&
           after_ >= 0;
  }
  double score(const std::vector<int>& ids) const {
    if (ids.empty()) return k_place_unfit;
    std::vector<int> seq;
    seq.reserve(ids.size() + 2);
    if (before_ > 0) seq.push_back(before_);
    seq.insert(seq.end(), ids.begin(), ids.end());
    if (after_ > 0) seq.push_back(after_);
    // Entering at the phone before the word; at the sentence's start at its blank or first phone.
    const double s = local_path_score(post_, seq, place_.first, place_.last, before_ > 0 ? 1 : 2);
    return std::isfinite(s) ? s : k_place_unfit;
  }
  // The neighbours alone over the frames: the word not said.
  double skip_score() const {
    std::vector<int> seq;
    if (before_ > 0) seq.push_back(before_);
    if (after_ > 0) seq.push_back(after_);
    if (seq.empty()) return k_place_unfit;
    const double s = local_path_score(post_, seq, place_.first, place_.last, before_ > 0 ? 1 : 2);
    return std::isfinite(s) ? s : k_place_unfit;
  }
  double free_score() const {
    double sum = 0.0;
    for (int t = place_.first; t <= place_.last; ++t) {
      const float* row = post_.row(t);
      sum += *std::max_element(row, row + post_.phones);
    }
    return sum;
  }

 private:
  const phone_posteriors& post_;
  const sentence_word_place& place_;
  int before_ = 0, after_ = 0;
};

bool place_ids_of(const head& h, const phone_run& run, std::vector<int>* out) {
  out->clear();
  for (const std::string& p : run) {
    const int id = h.id_of(p);
    if (id <= 0) return false;
    out->push_back(id);
  }
  return !out->empty();
}

}  // namespace

sentence_word_judgement judge_in_sentence(const phone_posteriors& post, const head& h,
                                          const std::vector<phone_run>& readings,
                                          const std::vector<transfer_rule>& rules, const sentence_word_place& place,
                                          const sentence_word_options& options) {
  sentence_word_judgement out;
  out.paper = out.accent = out.native = out.rival = out.free = out.skip = k_place_unfit;
  const place_scorer scorer(post, h, place);
  if (!scorer.usable() || readings.empty()) return out;
  std::set<std::string> own;  // the readings, what a native reading says for them, the variants: no rival
  std::vector<int> ids;
  for (std::size_t r = 0; r < readings.size(); ++r) {
    own.insert(place_run_key(readings[r]));
    if (!place_ids_of(h, readings[r], &ids)) continue;
    const double s = scorer.score(ids);
    if (s > out.paper) {
      out.paper = s;
      out.reading = static_cast<int>(r);
    }
  }
  if (!std::isfinite(out.paper)) return out;
  for (const phone_run& reading : readings)
    for (const phone_run& run : native_readings(reading)) {
      own.insert(place_run_key(run));
      if (place_ids_of(h, run, &ids)) out.native = std::max(out.native, scorer.score(ids));
    }
  out.judged = true;
  out.free = scorer.free_score();
  out.skip = scorer.skip_score();

  // Every reading's variants: those of one or two rules all, of more rules the cheapest up to the
  // bound (a variant the bound leaves out is still no rival).
  struct candidate {
    const phone_variant* v;
    int reading;
  };
  std::vector<std::vector<phone_variant>> variants(readings.size());
  std::vector<candidate> order, many;
  for (std::size_t r = 0; r < readings.size(); ++r) {
    variants[r] = phone_variants(readings[r], rules, std::max(0, options.max_rules));
    for (const phone_variant& v : variants[r]) {
      own.insert(place_run_key(v.phones));
      (std::count(v.rules.begin(), v.rules.end(), '+') < 2 ? order : many).push_back({&v, static_cast<int>(r)});
    }
  }
  std::stable_sort(many.begin(), many.end(), [](const candidate& a, const candidate& b) { return a.v->cost < b.v->cost; });
  many.resize(std::min(many.size(), static_cast<std::size_t>(std::max(0, options.max_variants))));
  order.insert(order.end(), many.begin(), many.end());
  for (const candidate& c : order) {
    if (!place_ids_of(h, c.v->phones, &ids)) continue;
    const double s = scorer.score(ids) - c.v->cost;
    if (s > out.accent) {
      out.accent = s;
      out.accent_phones = c.v->phones;
      out.accent_reading = c.reading;
      out.accent_rules = c.v->rules;
    }
  }

  // The rivals: each reading with one phone replaced by another of the head's or left out (none
  // a native reading: the weak "to" said "t ah" is the word, not another one phone away).
  const std::vector<std::string>& names = h.phones();
  for (const phone_run& reading : readings) {
    for (std::size_t i = 0; i < reading.size(); ++i) {
      phone_run other = reading;
      for (std::size_t k = 1; k <= names.size(); ++k) {
        if (k == names.size()) {
          if (reading.size() < 2) break;
          other = reading;
          other.erase(other.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          if (names[k] == reading[i]) continue;
          other[i] = names[k];
        }
        if (own.count(place_run_key(other)) || !place_ids_of(h, other, &ids)) continue;
        const double s = scorer.score(ids);
        if (s > out.rival) {
          out.rival = s;
          out.rival_phones = other;
        }
      }
    }
  }

  if (out.accent_reading >= 0) {
    // The changed stretch: the variant and its reading agree before and after it.
    const phone_run& from = readings[static_cast<std::size_t>(out.accent_reading)];
    const phone_run& to = out.accent_phones;
    std::size_t head_same = 0;
    while (head_same < from.size() && head_same < to.size() && from[head_same] == to[head_same]) ++head_same;
    std::size_t tail_same = 0;
    while (tail_same < from.size() - head_same && tail_same < to.size() - head_same &&
           from[from.size() - 1 - tail_same] == to[to.size() - 1 - tail_same])
      ++tail_same;
    out.changed_first = static_cast<int>(head_same);
    out.changed_end = static_cast<int>(from.size() - tail_same);
    out.changed_said = static_cast<int>(to.size() - tail_same - head_same);
  }

  const double word = out.word();
  if ((std::isfinite(out.rival) && word < out.rival - options.rival_margin) || word < out.free - options.free_margin)
    out.call = word_call::other;
  else if (std::isfinite(out.accent) && out.accent >= out.paper + options.accent_margin)
    out.call = word_call::accent;
  return out;
}

}  // namespace phone
