/*
 * Scores words with the language model in two ways: as the best score below a look-ahead node, and
 * as plain bigram and trigram look-ups. look_ahead reaches the array of a history word through a
 * map from word id to entry; on a miss it evicts the tail of a doubly linked list, fills the array
 * from the bigrams and the look-ahead tree, and moves the entry to the head. la_build must run
 * first and resets entries and map together, because each refers to the other. Both ways share one
 * small model type that holds the back-off rules.
 */
#include "engine/trellis/decoder/la_cache.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/trellis/decoder/dec_types.h"

namespace trellis {

namespace {

// The arrays of one model, whichever view it came in; null arrays count as empty.
struct Lm {
  int32_t words = 0;
  const int32_t* uni_prob = nullptr;
  const int32_t* uni_bow = nullptr;
  int32_t bi_num = 0;
  const int32_t* bi_start = nullptr;
  const int32_t* bi_w2 = nullptr;
  const int32_t* bi_prob = nullptr;
  const int32_t* bi_bow = nullptr;
  int32_t tri_num = 0;
  const int32_t* tri_start = nullptr;
  const int32_t* tri_w3 = nullptr;
  const int32_t* tri_prob = nullptr;

  template <class View>
  void take_bigram(const View* v) {
    // Without both unigram arrays the model stays empty: words is 0, so every word then scores
    // -2032.
    if (!v || !v->uni_prob || !v->uni_bow) return;
    words = std::max(v->word_num, 0);
    uni_prob = v->uni_prob;
    uni_bow = v->uni_bow;
    if (v->bi_start && v->bi_w2 && v->bi_prob && v->bi_bow) {
      bi_num = std::max(v->bi_num, 0);
      bi_start = v->bi_start;
      bi_w2 = v->bi_w2;
      bi_prob = v->bi_prob;
      bi_bow = v->bi_bow;
    }
  }
  explicit Lm(const trvd::LmBigramView* v) { take_bigram(v); }
  explicit Lm(const trvd::LmTrigramView* v) {
    take_bigram(v);
    // Trigram ranges are indexed by bigram position, so trigrams are taken only when the bigrams
    // were.
    if (v && bi_start && v->tri_start && v->tri_w3 && v->tri_prob) {
      tri_num = std::max(v->tri_num, 0);
      tri_start = v->tri_start;
      tri_w3 = v->tri_w3;
      tri_prob = v->tri_prob;
    }
  }

  bool word(int32_t v) const { return v >= 0 && v < words; }
  int32_t at(const int32_t* a, int64_t i) const { return trvd::rd<int32_t>(a, i); }
  // Bigram positions of history h: [lo, hi), empty for a history without bigrams.
  void bigrams(int32_t h, int32_t* lo, int32_t* hi) const {
    *lo = *hi = 0;
    if (!bi_start || !word(h)) return;
    *lo = std::max(at(bi_start, h), 0);
    *hi = std::min(at(bi_start, int64_t{h} + 1), bi_num);
  }
  // Position of `key` in a[lo, hi) (ascending), or -1.
  int32_t find(const int32_t* a, int32_t lo, int32_t hi, int32_t key) const {
    int32_t l = lo, h = hi - 1;
    while (l <= h) {
      const int32_t mid = (l + h) / 2;
      const int32_t v = at(a, mid);
      if (v == key) return mid;
      if (v < key) {
        l = mid + 1;
      } else {
        h = mid - 1;
      }
    }
    return -1;
  }
  // Unigram of v backed off from history h, clamped; a word outside the model scores -2032.
  int32_t backoff(int32_t v, int32_t h) const {
    if (!word(v)) return -trvd::SCORE_LIMIT;
    // A history outside the model adds no back-off weight. For example, -1900 with a weight of
    // -300 gives -2200, clamped to -2032.
    const int64_t bow = word(h) ? at(uni_bow, h) : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(at(uni_prob, v) + bow, -trvd::SCORE_LIMIT, trvd::SCORE_LIMIT));
  }
  int32_t bigram(int32_t v, int32_t h) const {
    int32_t lo = 0, hi = 0;
    bigrams(h, &lo, &hi);
    const int32_t j = word(v) ? find(bi_w2, lo, hi, v) : -1;
    return j >= 0 ? at(bi_prob, j) : backoff(v, h);
  }
};

int32_t clamp_lm(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -trvd::SCORE_LIMIT, trvd::SCORE_LIMIT)); }

// Fills an entry's array for history w: every pronunciation's bigram score at its look-ahead
// node, then maxima up the look-ahead tree.
void fill(trvd_la_cache& c, int32_t w, int32_t* arr) {
  std::copy(c.m_pnTemplate, c.m_pnTemplate + c.m_nLen, arr);
  const Lm lm(c.m_pLm);
  int32_t j = 0, hi = 0;
  lm.bigrams(w, &j, &hi);
  // Bigrams and pronunciations are walked together, so j never moves back. This needs word ids
  // that do not decrease with p: a lower id after a higher one would miss its bigram and get the
  // backed-off score. Several pronunciations of one word find j still on their bigram.
  for (int32_t p = trvd::RESERVED_WORDS; p < c.m_nPrnNum; ++p) {
    const auto prn = trvd::rd<trvd::WordPrnInfo>(c.m_pPrnInfo, p);
    if (prn.look_ahead < 0 || prn.look_ahead >= c.m_nLen) continue;
    const int32_t v = prn.word_id;
    while (j < hi && lm.at(lm.bi_w2, j) < v) ++j;
    const int32_t score = lm.word(v) && j < hi && lm.at(lm.bi_w2, j) == v ? lm.at(lm.bi_prob, j) : lm.backoff(v, w);
    arr[prn.look_ahead] = std::max(arr[prn.look_ahead], score);
  }
  // Children must have higher indices than their parent, so that going down finishes a node before
  // its own maximum is passed on. Nodes up to m_nBound pass nothing up; with m_nBound 3 and 6
  // nodes, only nodes 5 and 4 do.
  for (int32_t k = c.m_nLen - 1; k > c.m_nBound && k > 0; --k) {
    const int32_t parent = c.m_pLaCopy[k].parent;
    if (parent >= 0 && parent < c.m_nLen) arr[parent] = std::max(arr[parent], arr[k]);
  }
}

// Makes a linked entry the head (most recently used).
void make_head(trvd_la_cache& c, trvd_la_entry* e) {
  // Past this test e is not the head, so e->to_head is not null and is used without a check.
  if (e == c.m_pHead) return;
  if (e->to_tail) {
    e->to_tail->to_head = e->to_head;
  } else {
    c.m_pTail = e->to_head;
  }
  e->to_head->to_tail = e->to_tail;
  e->to_tail = c.m_pHead;
  e->to_head = nullptr;
  c.m_pHead->to_head = e;
  c.m_pHead = e;
}

// Frees the block (with the entries and arrays in it) and the template.
void release_block(trvd_la_cache& c) {
  std::free(c.m_pBlock);
  std::free(c.m_pnTemplate);
  c.m_pBlock = nullptr;
  c.m_pnTemplate = nullptr;
  // These pointers lead into the freed block; a null head also makes look_ahead return 0.
  c.m_pLaCopy = nullptr;
  c.m_pHead = c.m_pTail = nullptr;
  c.m_nBuiltLen = 0;
}

}  // namespace

void la_build(trvd_inst* r) {
  trvd_la_cache& c = r->m_LaCache;
  c.m_pLm = r->m_pForwardLm;
  c.m_nLen = std::max(r->m_pLaNodes ? r->m_nLaNodeNum : 0, 0);
  c.m_pLaNodes = r->m_pLaNodes;
  c.m_nPrnNum = r->m_pPrnInfo ? r->m_nPrnNum : 0;
  c.m_pPrnInfo = r->m_pPrnInfo;
  c.m_nBound = r->m_nRootSuccNum;
  c.m_nLmWeight = kDefaultLmWeight;
  const std::size_t len = static_cast<std::size_t>(c.m_nLen);
  // A block of the same length is reused, but its node copy, entries and links are set anew below,
  // since the resources may have changed.
  if (!c.m_pBlock || c.m_nBuiltLen != c.m_nLen) {
    release_block(c);
    const std::size_t bytes = len * sizeof(trvd::LaNode) + kLaEntries * sizeof(trvd_la_entry) +
                              kLaEntries * len * sizeof(int32_t);
    void* block = std::calloc(1, bytes);
    if (!block) throw std::bad_alloc();
    auto* templ = static_cast<int32_t*>(std::malloc(std::max<std::size_t>(len, 1) * sizeof(int32_t)));
    if (!templ) {
      std::free(block);
      throw std::bad_alloc();
    }
    std::fill(templ, templ + len, LOG_ZERO);
    c.m_pBlock = block;
    c.m_pnTemplate = templ;
    c.m_nBuiltLen = c.m_nLen;
  }
  // Layout of the block: node copy, 600 entries, then 600 arrays of m_nLen scores; entry i owns
  // the array at offset i * m_nLen.
  auto* bytes = static_cast<unsigned char*>(c.m_pBlock);
  c.m_pLaCopy = reinterpret_cast<trvd::LaNode*>(bytes);
  if (len > 0) std::memcpy(c.m_pLaCopy, c.m_pLaNodes, len * sizeof(trvd::LaNode));
  auto* entries = reinterpret_cast<trvd_la_entry*>(bytes + len * sizeof(trvd::LaNode));
  auto* arrays = reinterpret_cast<int32_t*>(entries + kLaEntries);
  for (int32_t i = 0; i < kLaEntries; ++i) {
    entries[i].key = UNUSED_MARK;
    entries[i].array = arrays + len * static_cast<std::size_t>(i);
    entries[i].to_tail = i > 0 ? &entries[i - 1] : nullptr;
    entries[i].to_head = i + 1 < kLaEntries ? &entries[i + 1] : nullptr;
  }
  c.m_pTail = &entries[0];
  c.m_pHead = &entries[kLaEntries - 1];
  // The old map must go with the reset entries: a slot left set would lead to an entry whose array
  // belongs to no word.
  la_free_map(r);
  const int32_t lm_words = c.m_pLm && c.m_pLm->uni_prob ? c.m_pLm->word_num : 0;
  const int32_t n = std::max({lm_words, r->m_nWordNum, 0});
  c.m_ppHistMap = static_cast<trvd_la_entry**>(std::calloc(std::max(n, 1), sizeof(trvd_la_entry*)));
  if (!c.m_ppHistMap) throw std::bad_alloc();
  c.m_nHistNum = n;
}

void la_free_map(trvd_inst* r) {
  std::free(r->m_LaCache.m_ppHistMap);
  r->m_LaCache.m_ppHistMap = nullptr;
  r->m_LaCache.m_nHistNum = 0;
}

void la_release(trvd_inst* r) {
  la_free_map(r);
  release_block(r->m_LaCache);
}

int32_t look_ahead(trvd_inst* r, int32_t w, int32_t l) {
  trvd_la_cache& c = r->m_LaCache;
  if (!c.m_ppHistMap || !c.m_pHead || w < 0 || w >= c.m_nHistNum || l < 0 || l >= c.m_nLen) return 0;
  trvd_la_entry* e = c.m_ppHistMap[w];
  if (!e) {
    e = c.m_pTail;
    // The evicted word's slot is cleared, otherwise its next look-up would read the array of w.
    if (e->key != UNUSED_MARK) c.m_ppHistMap[e->key] = nullptr;
    c.m_ppHistMap[w] = e;
    e->key = w;
    fill(c, w, e->array);
  }
  make_head(c, e);
  return sat(int64_t{e->array[l]} * c.m_nLmWeight);
}

int32_t lm_bigram(const trvd::LmTrigramView* view, int32_t v, int32_t h) { return Lm(view).bigram(v, h); }

int32_t lm_trigram(const trvd::LmTrigramView* view, int32_t v, int32_t h1, int32_t h2) {
  const Lm lm(view);
  if (h2 == UNUSED_MARK) return lm.bigram(v, h1);
  int32_t lo = 0, hi = 0;
  lm.bigrams(h2, &lo, &hi);
  // m is the position of the bigram of h2 followed by h1, which selects both the trigram range and
  // the back-off weight. Without that bigram there is no weight to apply and the plain bigram
  // score stands.
  const int32_t m = lm.word(h1) ? lm.find(lm.bi_w2, lo, hi, h1) : -1;
  if (m < 0) return lm.bigram(v, h1);
  if (lm.tri_start && lm.word(v)) {
    const int32_t tlo = std::max(lm.at(lm.tri_start, m), 0);
    const int32_t thi = std::min(lm.at(lm.tri_start, int64_t{m} + 1), lm.tri_num);
    const int32_t k = lm.find(lm.tri_w3, tlo, thi, v);
    if (k >= 0) return lm.at(lm.tri_prob, k);
  }
  return clamp_lm(int64_t{lm.bigram(v, h1)} + lm.at(lm.bi_bow, m));
}

}  // namespace trellis
