// The merge of two language models: linear interpolation n-gram by n-gram, the unigram mass
// redistributed, the backoff weights computed again, the lists written as a new blob.
#include <algorithm>
#include <cmath>

#include "engine/framework/log.h"
#include "engine/res/decdict/trvd_lm_res.h"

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

bool ngram_less(const trvd_ngram& a, const trvd_ngram& b) {
  if (a.w1 != b.w1) return a.w1 < b.w1;
  if (a.w2 != b.w2) return a.w2 < b.w2;
  return a.w3 < b.w3;
}

// The first entry of a sorted list with this context (w2 < 0: any w2), or end.
std::vector<trvd_ngram>::const_iterator merge_first_of(const std::vector<trvd_ngram>& list, std::int32_t w1,
                                                       std::int32_t w2) {
  const trvd_ngram key{w1, w2 < 0 ? INT32_MIN : w2, INT32_MIN, 0, 0};
  return std::lower_bound(list.begin(), list.end(), key, ngram_less);
}

const trvd_ngram* merge_find(const std::vector<trvd_ngram>& list, std::int32_t w1, std::int32_t w2, std::int32_t w3) {
  const trvd_ngram key{w1, w2, w3, 0, 0};
  const auto it = std::lower_bound(list.begin(), list.end(), key, ngram_less);
  return it != list.end() && it->w1 == w1 && it->w2 == w2 && it->w3 == w3 ? &*it : nullptr;
}

// Backoff weight of a context from its successors: the weight, 0 when it cannot be had.
double merge_calc_bow(const std::vector<trvd_ngram>& higher, std::int32_t w1, std::int32_t w2,
                      const std::vector<trvd_ngram>& lower) {
  const bool bigram_context = w2 >= 0;
  auto it = merge_first_of(higher, w1, w2);
  if (it == higher.end() || it->w1 != w1 || (bigram_context && it->w2 != w2)) return 0;
  double num = 1, den = 1;
  for (; it != higher.end() && it->w1 == w1 && (!bigram_context || it->w2 == w2); ++it) {
    num -= merge_pow10(it->prob);
    const trvd_ngram* low = bigram_context ? merge_find(lower, it->w2, it->w3, -1) : merge_find(lower, it->w2, -1, -1);
    if (low) den -= merge_pow10(low->prob);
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
    for (trvd_ngram& e : uni) {
      if (e.w1 >= 3) e.bow = merge_calc_bow(bi, e.w1, -1, uni);
    }
  }
  if (!tri.empty()) {
    for (trvd_ngram& e : bi) e.bow = merge_calc_bow(tri, e.w1, e.w2, bi);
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
      for (std::int64_t k = 0; k < T; ++k) {
        const trvd_ngram& e = tri[static_cast<std::size_t>(k)];
        const trvd_ngram* b = merge_find(bi, e.w1, e.w2, -1);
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
  auto mix = [lamada](double a, double b) {
    return merge_log10(lamada * merge_pow10(a) + (1.0 - lamada) * merge_pow10(b));
  };
  const trvd::LmInfo& L = left->info_;
  const trvd::LmInfo& R = right->info_;
  auto rd = [](const std::int32_t* a, std::int64_t i) { return trvd::rd<std::int32_t>(a, static_cast<std::size_t>(i)); };
  std::vector<trvd_ngram> uni, bi, tri;
  if (order == 3) {
    for (std::int32_t w1 = 0; w1 < L.word_num; ++w1) {
      for (std::int64_t j = rd(L.bi_start, w1); j < rd(L.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(L.bi_w2, j);
        for (std::int64_t k = rd(L.tri_start, j); k < rd(L.tri_start, j + 1); ++k) {
          const std::int32_t w3 = rd(L.tri_w3, k);
          tri.push_back({w1, w2, w3, mix(trvd::dq_score(rd(L.tri_prob, k)), trvd::dq_score(right->score3(w1, w2, w3))), 0});
        }
      }
    }
    for (std::int32_t w1 = 3; w1 < R.word_num; ++w1) {
      for (std::int64_t j = rd(R.bi_start, w1); j < rd(R.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(R.bi_w2, j);
        for (std::int64_t k = rd(R.tri_start, j); k < rd(R.tri_start, j + 1); ++k) {
          const std::int32_t w3 = rd(R.tri_w3, k);
          if (left->trigram_at(left->bigram_at(w1, w2), w3) >= 0) continue;
          tri.push_back({w1, w2, w3, mix(trvd::dq_score(left->score3(w1, w2, w3)), trvd::dq_score(rd(R.tri_prob, k))), 0});
        }
      }
    }
  }
  if (order >= 2) {
    for (std::int32_t w1 = 0; w1 < L.word_num; ++w1) {
      for (std::int64_t j = rd(L.bi_start, w1); j < rd(L.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(L.bi_w2, j);
        bi.push_back({w1, w2, -1, mix(trvd::dq_score(rd(L.bi_prob, j)), trvd::dq_score(right->score2(w1, w2))),
                      trvd::dq_score(rd(L.bi_bow, j))});
      }
    }
    for (std::int32_t w1 = 3; w1 < R.word_num; ++w1) {
      for (std::int64_t j = rd(R.bi_start, w1); j < rd(R.bi_start, w1 + 1); ++j) {
        const std::int32_t w2 = rd(R.bi_w2, j);
        if (left->bigram_at(w1, w2) >= 0) continue;
        bi.push_back({w1, w2, -1, mix(trvd::dq_score(left->score2(w1, w2)), trvd::dq_score(rd(R.bi_prob, j))), 0});
      }
    }
  }
  for (std::int32_t w = 0; w < L.word_num; ++w) {
    const double r = w < R.word_num ? trvd::dq_score(rd(R.uni_prob, w)) : k_merge_zero;
    uni.push_back({w, -1, -1, mix(trvd::dq_score(rd(L.uni_prob, w)), r), trvd::dq_score(rd(L.uni_bow, w))});
  }
  for (std::int32_t w = std::max<std::int32_t>(3, L.word_num); w < R.word_num; ++w)
    uni.push_back({w, -1, -1, mix(k_merge_zero, trvd::dq_score(rd(R.uni_prob, w))), 0});
  std::sort(uni.begin(), uni.end(), ngram_less);
  std::sort(bi.begin(), bi.end(), ngram_less);
  std::sort(tri.begin(), tri.end(), ngram_less);
  re_calc_bows(uni, bi, tri);
  std::vector<std::uint8_t> blob;
  if (const int rc = serialize_ngram(uni, bi, tri, &blob)) {
    log_error("trvd_lm_res::merge serialize_ngram failed!");
    return rc;
  }
  return take_owned(std::move(blob), 0);
}

}  // namespace sres
