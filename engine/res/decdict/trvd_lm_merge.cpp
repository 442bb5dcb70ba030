// The merge of two language models: linear interpolation n-gram by n-gram, the unigram mass
// redistributed, the backoff weights computed again, the lists written as a new blob.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "platform/base/mutex.h"

namespace sres {

namespace {

constexpr double k_merge_zero = trvd::LOG10_ZERO;
constexpr double k_prob_epsilon = 3e-6;

double merge_pow10(double x) { return x <= k_merge_zero ? 0.0 : std::pow(10.0, x); }

// log10 of x; -1e10 for anything not above 0 (or a result not above -1e10).
double merge_log10(double x) {
  if (!(x > 0)) return k_merge_zero;
  const double l = std::log10(x);
  return l > k_merge_zero ? l : k_merge_zero;
}

// 10^(stored score / 256) as merge_pow10 gives it, from a table for the scores a blob holds (a
// sum of backed-off scores may lie outside it and is computed).
constexpr std::int32_t k_table_limit = 4 * trvd::SCORE_LIMIT;
double stored_pow10(std::int32_t v) {
  static const std::vector<double> table = [] {
    std::vector<double> t(2 * static_cast<std::size_t>(k_table_limit) + 1);
    for (std::int32_t q = -k_table_limit; q <= k_table_limit; ++q)
      t[static_cast<std::size_t>(q + k_table_limit)] = merge_pow10(trvd::dq_score(q));
    return t;
  }();
  if (v < -k_table_limit || v > k_table_limit) return merge_pow10(trvd::dq_score(v));
  return table[static_cast<std::size_t>(v + k_table_limit)];
}

bool ngram_less(const trvd_ngram& a, const trvd_ngram& b) {
  if (a.w1 != b.w1) return a.w1 < b.w1;
  if (a.w2 != b.w2) return a.w2 < b.w2;
  return a.w3 < b.w3;
}

// A sorted list's entries grouped by their first word: entries first[w] .. first[w + 1] - 1 have
// w1 == w. A search for a key whose first word is covered runs within that range only (the same
// entry as a search over the whole list); other keys search the whole list.
class by_first_word {
 public:
  explicit by_first_word(const std::vector<trvd_ngram>& list) : list_(list) {
    std::int32_t top = 0;
    for (const trvd_ngram& e : list) top = std::max(top, e.w1 < INT32_MAX ? e.w1 + 1 : top);
    // Word numbers far beyond the list's length are searched in the whole list (no huge index).
    if (static_cast<std::size_t>(top) > list.size() + (std::size_t{1} << 20)) top = 0;
    first_.resize(static_cast<std::size_t>(top) + 1);
    std::size_t j = 0;
    for (std::int32_t w = 0; w <= top; ++w) {
      while (j < list.size() && list[j].w1 < w) ++j;
      first_[static_cast<std::size_t>(w)] = j;
    }
  }

  // The first entry not below the key, or end.
  std::vector<trvd_ngram>::const_iterator lower(const trvd_ngram& key) const {
    if (key.w1 < 0 || static_cast<std::size_t>(key.w1) + 1 >= first_.size())
      return std::lower_bound(list_.begin(), list_.end(), key, ngram_less);
    const auto from = list_.begin() + static_cast<std::ptrdiff_t>(first_[static_cast<std::size_t>(key.w1)]);
    const auto to = list_.begin() + static_cast<std::ptrdiff_t>(first_[static_cast<std::size_t>(key.w1) + 1]);
    return std::lower_bound(from, to, key, ngram_less);
  }

  // The first entry with this context (w2 < 0: any w2), or end.
  std::vector<trvd_ngram>::const_iterator first_of(std::int32_t w1, std::int32_t w2) const {
    return lower({w1, w2 < 0 ? INT32_MIN : w2, INT32_MIN, 0, 0});
  }

  // The entry (w1, w2, w3), or null.
  const trvd_ngram* find(std::int32_t w1, std::int32_t w2, std::int32_t w3) const {
    const auto it = lower({w1, w2, w3, 0, 0});
    return it != list_.end() && it->w1 == w1 && it->w2 == w2 && it->w3 == w3 ? &*it : nullptr;
  }

  const std::vector<trvd_ngram>& list() const { return list_; }

  // The entries with this first word as [from, to); false when it is not covered.
  bool range_of(std::int32_t w1, std::vector<trvd_ngram>::const_iterator* from,
                std::vector<trvd_ngram>::const_iterator* to) const {
    if (w1 < 0 || static_cast<std::size_t>(w1) + 1 >= first_.size()) return false;
    *from = list_.begin() + static_cast<std::ptrdiff_t>(first_[static_cast<std::size_t>(w1)]);
    *to = list_.begin() + static_cast<std::ptrdiff_t>(first_[static_cast<std::size_t>(w1) + 1]);
    return true;
  }

 private:
  const std::vector<trvd_ngram>& list_;
  std::vector<std::size_t> first_;
};

// 10^prob of a list's entries, each computed when first asked for (many contexts share a lower
// n-gram; most entries are never asked for).
class powers_of {
 public:
  explicit powers_of(const std::vector<trvd_ngram>& list) : list_(list), p_(list.size(), -1.0) {}
  double operator[](std::size_t i) {
    if (p_[i] < 0) p_[i] = merge_pow10(list_[i].prob);
    return p_[i];
  }

 private:
  const std::vector<trvd_ngram>& list_;
  std::vector<double> p_;  // -1: not computed yet
};

// Backoff weight of a context from its successors: the weight, 0 when it cannot be had. lower_p
// gives 10^prob of the lower list's entries.
double merge_calc_bow(const by_first_word& higher, std::int32_t w1, std::int32_t w2, const by_first_word& lower,
                      powers_of& lower_p) {
  const bool bigram_context = w2 >= 0;
  const std::vector<trvd_ngram>& list = higher.list();
  auto it = higher.first_of(w1, w2);
  if (it == list.end() || it->w1 != w1 || (bigram_context && it->w2 != w2)) return 0;
  double num = 1, den = 1;
  // A bigram context's successors (w1 w2 w3) come with w3 ascending, and their lower n-grams
  // (w2 w3) all have first word w2: one walk through those finds each as a search would.
  std::vector<trvd_ngram>::const_iterator walk, walk_end;
  const bool walking = bigram_context && lower.range_of(w2, &walk, &walk_end);
  for (; it != list.end() && it->w1 == w1 && (!bigram_context || it->w2 == w2); ++it) {
    num -= merge_pow10(it->prob);
    const trvd_ngram* low = nullptr;
    if (walking) {
      const trvd_ngram key{w2, it->w3, -1, 0, 0};
      while (walk != walk_end && ngram_less(*walk, key)) ++walk;
      if (walk != walk_end && walk->w2 == it->w3 && walk->w3 == -1) low = &*walk;
    } else {
      low = bigram_context ? lower.find(it->w2, it->w3, -1) : lower.find(it->w2, -1, -1);
    }
    if (low) den -= lower_p[static_cast<std::size_t>(low - lower.list().data())];
  }
  if (num > -k_prob_epsilon && num < 0) num = 0;
  if (den > -k_prob_epsilon && den < 0) den = 0;
  bool ok;
  if (den == 0 && num > k_prob_epsilon) {
    log_error("trvd_lm_res::calc_bow denominator == 0.f && numerator > prob_epsilon");
    ok = true;
  } else if (num < 0) {
    ok = false;
  } else if (den > 0) {
    ok = true;
  } else if (num > k_prob_epsilon) {
    log_error("trvd_lm_res::calc_bow denominator <= 0.f && numerator > prob_epsilon");
    ok = false;
  } else {
    num = den = 0;
    ok = true;
  }
  if (!ok || (num == 0 && den == 0)) return 0;
  return merge_log10(num) - merge_log10(den);
}

// Sorts a list made of two runs (the left model's n-grams, then the right model's others): each
// run is sorted when it is not already, then the two are merged.
void sort_two_runs(std::vector<trvd_ngram>& list, std::size_t left) {
  const auto mid = list.begin() + static_cast<std::ptrdiff_t>(std::min(left, list.size()));
  if (!std::is_sorted(list.begin(), mid, ngram_less)) std::sort(list.begin(), mid, ngram_less);
  if (!std::is_sorted(mid, list.end(), ngram_less)) std::sort(mid, list.end(), ngram_less);
  std::inplace_merge(list.begin(), mid, list.end(), ngram_less);
}

}  // namespace

void trvd_lm_res::re_calc_bows(std::vector<trvd_ngram>& uni, std::vector<trvd_ngram>& bi, std::vector<trvd_ngram>& tri) {
  double total = 1;
  std::int64_t z = 0;
  for (const trvd_ngram& e : uni) {
    if (e.w1 < 3) continue;
    total -= merge_pow10(e.prob);
    if (e.w1 > 4 && e.prob <= k_merge_zero) ++z;
  }
  const double share = uni.size() > 3 ? total / static_cast<double>(uni.size() - 3) : 0;
  bool warned = false;
  auto mass_log = [&](double x) {
    if (!(x > 0) && !warned) {
      log_warning("trvd_lm_res::re_calc_bows the unigram mass is exhausted (%g left); probabilities clamped.", total);
      warned = true;
    }
    return merge_log10(x);
  };
  for (trvd_ngram& e : uni) {
    if (e.w1 < 3) continue;
    if (z >= 1 && e.prob <= k_merge_zero) e.prob = mass_log(total / static_cast<double>(z));
    else if (e.prob > k_merge_zero) e.prob = mass_log(merge_pow10(e.prob) + share);
  }
  if (!bi.empty()) {
    const by_first_word higher(bi), lower(uni);
    powers_of lower_p(uni);
    for (trvd_ngram& e : uni) {
      if (e.w1 >= 3) e.bow = merge_calc_bow(higher, e.w1, -1, lower, lower_p);
    }
  }
  if (!tri.empty()) {
    const by_first_word higher(tri), lower(bi);
    powers_of lower_p(bi);
    for (trvd_ngram& e : bi) e.bow = merge_calc_bow(higher, e.w1, e.w2, lower, lower_p);
  }
}

int trvd_lm_res::serialize_ngram(const std::vector<trvd_ngram>& uni, const std::vector<trvd_ngram>& bi,
                                 const std::vector<trvd_ngram>& tri, std::vector<std::uint8_t>* out) {
  if (uni.empty()) {
    log_error("trvd_lm_res::serialize_ngram uni_arr is empty, this array can not be empty!");
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  const std::int64_t U = static_cast<std::int64_t>(uni.size()), B = static_cast<std::int64_t>(bi.size()),
                     T = static_cast<std::int64_t>(tri.size());
  const std::int32_t type = T > 0 ? 3 : B > 0 ? 2 : 1;
  const std::int64_t bytes = trvd::lm_blob_size(type, U, B, T);
  if (bytes > INT32_MAX) return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::vector<std::int32_t> v(static_cast<std::size_t>(bytes / 4), 0);
  std::size_t pos = 0;
  v[pos++] = type;
  v[pos++] = static_cast<std::int32_t>(U);
  const std::size_t up = pos, ub = pos + static_cast<std::size_t>(U);
  pos += 2 * static_cast<std::size_t>(U);
  for (const trvd_ngram& e : uni) {
    if (e.w1 < 3 || e.w1 >= U) continue;
    v[up + static_cast<std::size_t>(e.w1)] = trvd::q_score(e.prob);
    v[ub + static_cast<std::size_t>(e.w1)] = trvd::q_score(e.bow);
  }
  if (type >= 2) {
    v[pos++] = static_cast<std::int32_t>(B);
    const std::size_t bs = pos, bw = bs + static_cast<std::size_t>(U) + 1, bp = bw + static_cast<std::size_t>(B),
                      bb = bp + static_cast<std::size_t>(B);
    pos = bb + static_cast<std::size_t>(B);
    // Starts: the bigrams whose history is below w.
    std::int64_t j = 0;
    for (std::int64_t w = 0; w <= U; ++w) {
      while (j < B && bi[static_cast<std::size_t>(j)].w1 < w) ++j;
      v[bs + static_cast<std::size_t>(w)] = static_cast<std::int32_t>(j);
    }
    for (std::int64_t i = 0; i < B; ++i) {
      const trvd_ngram& e = bi[static_cast<std::size_t>(i)];
      if (e.w1 < 0 || e.w1 >= U || e.w2 < 0 || e.w2 >= U) {
        log_error("trvd_lm_res::serialize_ngram 2-gram (%d-%d) lies outside the words.", e.w1, e.w2);
        return scom::ret_code(scom::ec::res_data_conflict);
      }
      v[bw + static_cast<std::size_t>(i)] = e.w2;
      v[bp + static_cast<std::size_t>(i)] = trvd::q_score(e.prob);
      v[bb + static_cast<std::size_t>(i)] = trvd::q_score(e.bow);
    }
    if (type == 3) {
      v[pos++] = static_cast<std::int32_t>(T);
      const std::size_t ts = pos, tw = ts + static_cast<std::size_t>(B) + 1, tp = tw + static_cast<std::size_t>(T);
      pos = tp + static_cast<std::size_t>(T);
      std::vector<std::int64_t> owner(static_cast<std::size_t>(T));
      // The trigrams and bigrams are sorted alike: one walk finds each trigram's bigram.
      std::size_t at = 0;
      for (std::int64_t k = 0; k < T; ++k) {
        const trvd_ngram& e = tri[static_cast<std::size_t>(k)];
        const trvd_ngram key{e.w1, e.w2, -1, 0, 0};
        if (k > 0 && ngram_less(key, {tri[static_cast<std::size_t>(k) - 1].w1, tri[static_cast<std::size_t>(k) - 1].w2, -1, 0, 0}))
          at = 0;  // not sorted: search from the start
        while (at < bi.size() && ngram_less(bi[at], key)) ++at;
        const trvd_ngram* b = at < bi.size() && bi[at].w1 == e.w1 && bi[at].w2 == e.w2 && bi[at].w3 == -1 ? &bi[at] : nullptr;
        if (!b || e.w3 < 0 || e.w3 >= U) {
          log_error("trvd_lm_res::serialize_ngram 3-gram can not find w1w2(%d-%d) pair.", e.w1, e.w2);
          return scom::ret_code(scom::ec::res_data_conflict);
        }
        owner[static_cast<std::size_t>(k)] = b - bi.data();
        v[tw + static_cast<std::size_t>(k)] = e.w3;
        v[tp + static_cast<std::size_t>(k)] = trvd::q_score(e.prob);
      }
      std::int64_t k = 0;
      for (std::int64_t b = 0; b <= B; ++b) {
        while (k < T && owner[static_cast<std::size_t>(k)] < b) ++k;
        v[ts + static_cast<std::size_t>(b)] = static_cast<std::int32_t>(k);
      }
    }
  }
  v[pos++] = static_cast<std::int32_t>(U);
  out->assign(reinterpret_cast<const std::uint8_t*>(v.data()), reinterpret_cast<const std::uint8_t*>(v.data()) + bytes);
  return 0;
}

std::shared_ptr<const std::vector<std::uint8_t>> trvd_lm_res::merge_made_before(const trvd_lm_res& right,
                                                                                 double lamada) {
  vek::MutexLock hold(merges_lock_);
  for (std::size_t i = 0; i < merges_.size(); ++i) {
    const merge_made& m = merges_[i];
    if (m.lamada != lamada || static_cast<std::int64_t>(m.right.size()) != right.blob_size_ ||
        (right.blob_size_ > 0 && std::memcmp(m.right.data(), right.blob_, m.right.size()) != 0))
      continue;
    std::rotate(merges_.begin(), merges_.begin() + static_cast<std::ptrdiff_t>(i), merges_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return merges_.front().merged;
  }
  return nullptr;
}

void trvd_lm_res::keep_merge(const trvd_lm_res& right, double lamada,
                             std::shared_ptr<const std::vector<std::uint8_t>> merged) {
  std::vector<std::uint8_t> right_blob(right.blob_, right.blob_ + right.blob_size_);
  vek::MutexLock hold(merges_lock_);
  for (const merge_made& m : merges_)
    if (m.lamada == lamada && m.right == right_blob) return;  // another instance kept it first
  merges_.insert(merges_.begin(), merge_made{std::move(right_blob), lamada, std::move(merged)});
  if (merges_.size() > k_merges_kept) merges_.pop_back();
}

int trvd_lm_res::merge(trvd_lm_res_i* left_if, trvd_lm_res_i* right_if, double lamada) {
  auto* left = dynamic_cast<trvd_lm_res*>(left_if);
  auto* right = dynamic_cast<trvd_lm_res*>(right_if);
  if (!left) {
    log_error("trvd_lm_res::merge-->left is NULL!");
    return scom::ret_code(scom::ec::invalid_pointer);
  }
  if (!right) {
    log_error("trvd_lm_res::merge-->right is NULL!");
    return scom::ret_code(scom::ec::invalid_pointer);
  }
  if (!(lamada >= 0.0 && lamada <= 1.0)) {
    log_error("trvd_lm_res::merge The lamada value must be in [0.0, 1.0]");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const int order = left->info_.lm_type;
  if (order != right->info_.lm_type) {
    log_error("trvd_lm_res::merge The left lm type(%d-gram) and the right lm type(%d-gram) must be same.", order,
              right->info_.lm_type);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (order < 1 || order > 3) {
    log_error("trvd_lm_res::merge Don't support this type \"%d-gram\"", order);
    return scom::ret_code(scom::ec::not_supported);
  }
  // Both models index the same words: their ids must lie inside this resource's dictionary.
  const std::int64_t words = dict_words();
  if (words >= 0 && (left->info_.word_num > words || right->info_.word_num > words)) {
    log_error("trvd_lm_res::merge a model has more words (%d, %d) than the dictionary (%lld).", left->info_.word_num,
              right->info_.word_num, static_cast<long long>(words));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // The merged blob depends on the two models and the weight only: a merge made before with this
  // left model is taken as it is.
  const bool keep = left != this && right != this && right->blob_;
  if (keep) {
    if (const auto made = left->merge_made_before(*right, lamada)) return take_owned(*made, 0);
  }
  // The mixed probability of two stored scores (or of nothing on one side: 10^x of 0).
  auto mix = [lamada](double left_p, double right_p) {
    return merge_log10(lamada * left_p + (1.0 - lamada) * right_p);
  };
  auto p = [](std::int32_t stored) { return stored_pow10(stored); };
  const trvd::LmInfo& L = left->info_;
  const trvd::LmInfo& R = right->info_;
  auto rd = [](const std::int32_t* a, std::int64_t i) { return trvd::rd<std::int32_t>(a, static_cast<std::size_t>(i)); };
  std::vector<trvd_ngram> uni, bi, tri;
  uni.reserve(static_cast<std::size_t>(std::max(L.word_num, R.word_num)));
  bi.reserve(static_cast<std::size_t>(std::max(0, L.bi_num)) + static_cast<std::size_t>(std::max(0, R.bi_num)));
  tri.reserve(static_cast<std::size_t>(std::max(0, L.tri_num)) + static_cast<std::size_t>(std::max(0, R.tri_num)));
  std::size_t left_bi = 0, left_tri = 0;
  if (order == 3) {
    for (std::int32_t w1 = 0; w1 < L.word_num; ++w1) {
      for (std::int64_t j = rd(L.bi_start, w1); j < rd(L.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(L.bi_w2, j);
        for (std::int64_t k = rd(L.tri_start, j); k < rd(L.tri_start, j + 1); ++k) {
          const std::int32_t w3 = rd(L.tri_w3, k);
          tri.push_back({w1, w2, w3, mix(p(rd(L.tri_prob, k)), p(right->score3(w1, w2, w3))), 0});
        }
      }
    }
    left_tri = tri.size();
    for (std::int32_t w1 = 3; w1 < R.word_num; ++w1) {
      for (std::int64_t j = rd(R.bi_start, w1); j < rd(R.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(R.bi_w2, j);
        for (std::int64_t k = rd(R.tri_start, j); k < rd(R.tri_start, j + 1); ++k) {
          const std::int32_t w3 = rd(R.tri_w3, k);
          if (left->trigram_at(left->bigram_at(w1, w2), w3) >= 0) continue;
          tri.push_back({w1, w2, w3, mix(p(left->score3(w1, w2, w3)), p(rd(R.tri_prob, k))), 0});
        }
      }
    }
  }
  if (order >= 2) {
    for (std::int32_t w1 = 0; w1 < L.word_num; ++w1) {
      for (std::int64_t j = rd(L.bi_start, w1); j < rd(L.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(L.bi_w2, j);
        bi.push_back({w1, w2, -1, mix(p(rd(L.bi_prob, j)), p(right->score2(w1, w2))),
                      trvd::dq_score(rd(L.bi_bow, j))});
      }
    }
    left_bi = bi.size();
    for (std::int32_t w1 = 3; w1 < R.word_num; ++w1) {
      for (std::int64_t j = rd(R.bi_start, w1); j < rd(R.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(R.bi_w2, j);
        if (left->bigram_at(w1, w2) >= 0) continue;
        bi.push_back({w1, w2, -1, mix(p(left->score2(w1, w2)), p(rd(R.bi_prob, j))), 0});
      }
    }
  }
  for (std::int32_t w = 0; w < L.word_num; ++w) {
    const double r = w < R.word_num ? p(rd(R.uni_prob, w)) : 0.0;
    uni.push_back({w, -1, -1, mix(p(rd(L.uni_prob, w)), r), trvd::dq_score(rd(L.uni_bow, w))});
  }
  for (std::int32_t w = std::max<std::int32_t>(3, L.word_num); w < R.word_num; ++w)
    uni.push_back({w, -1, -1, mix(0.0, p(rd(R.uni_prob, w))), 0});
  // Each model's n-grams come in their blob's order (sorted): the two runs are merged, not sorted.
  if (!std::is_sorted(uni.begin(), uni.end(), ngram_less)) std::sort(uni.begin(), uni.end(), ngram_less);
  sort_two_runs(bi, left_bi);
  sort_two_runs(tri, left_tri);
  re_calc_bows(uni, bi, tri);
  std::vector<std::uint8_t> blob;
  if (const int rc = serialize_ngram(uni, bi, tri, &blob)) {
    log_error("trvd_lm_res::merge serialize_ngram failed!");
    return rc;
  }
  if (!keep) return take_owned(std::move(blob), 0);
  auto merged = std::make_shared<const std::vector<std::uint8_t>>(std::move(blob));
  if (const int rc = take_owned(*merged, 0)) return rc;
  left->keep_merge(*right, lamada, std::move(merged));
  return 0;
}

}  // namespace sres
