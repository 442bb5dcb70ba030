/*
 * Runs the decoder's life cycle on one caller-owned record: set-up, utterance start, frame intake,
 * result and tear-down. The state field orders the calls: start takes an idle record to running,
 * an exception takes it to failed, and stop brings either back to idle. Frames are stored as they
 * arrive while the search runs four frames behind; the last frame makes finish catch up, close the
 * search and build the lattice. Large buffers and pools stay with the record between utterances
 * and are cleared by start, until uninitialize frees them.
 */
#include "engine/trellis/decoder/decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/trellis/decoder/dec_types.h"
#include "engine/trellis/decoder/la_cache.h"
#include "engine/trellis/decoder/lattice.h"
#include "engine/trellis/decoder/pool.h"
#include "engine/trellis/decoder/search.h"
#include "engine/trellis/decoder/state_score.h"

namespace trellis {

namespace {

template <class T>
T* alloc_zeroed(int64_t count) {
  // At least one element is requested because calloc may return null for zero bytes, which would
  // be taken for lack of memory.
  auto* p = static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max<int64_t>(count, 1)), sizeof(T)));
  if (!p) throw std::bad_alloc();
  return p;
}

template <class T>
void release(T*& p) {
  std::free(p);
  p = nullptr;
}

// A pointer array into its own records, in one allocation.
template <class T>
T** alloc_records(int32_t count) {
  // The pointers come first and the records after them: with 3 records and 8-byte pointers the
  // records begin at byte 24. One release of the returned array therefore frees both, and the
  // records must not be freed singly.
  auto* block = static_cast<unsigned char*>(std::calloc(count, sizeof(T*) + sizeof(T)));
  if (!block) throw std::bad_alloc();
  T** ptrs = reinterpret_cast<T**>(block);
  T* recs = reinterpret_cast<T*>(block + sizeof(T*) * count);
  for (int32_t i = 0; i < count; ++i) ptrs[i] = &recs[i];
  return ptrs;
}

constexpr int64_t kStoreFrames = kMaxFrames + 1;  // the final records sit one frame after the last

trvd_token* silence_tokens(int32_t n) {
  auto* t = alloc_zeroed<trvd_token>(n);
  // Zero would be a valid score, so the zeroed tokens are set to LOG_ZERO, which valid() rejects,
  // to mark them as not reached.
  for (int32_t j = 0; j < n; ++j) t[j].score = t[j].in_score = LOG_ZERO;
  return t;
}

// Ends an utterance but keeps the large tables for the next one. Lists and table entries that
// point at pool objects are cleared along with the pool resets, so that none outlives its object.
void free_utterance(trvd_inst* r) {
  release(r->m_pSilTok[0]);
  release(r->m_pSilTok[1]);
  release(r->m_pnPrnStamp);
  release_lattice(r);
  pool_reset(r->m_pTokPool);
  pool_reset(r->m_pWordEndPool);
  for (auto& lists : r->m_TokList) lists[0] = lists[1] = trvd_tok_list{};
  r->m_pWordEndList = nullptr;
  if (r->m_ppNodeTok) std::memset(r->m_ppNodeTok, 0, sizeof(trvd_token*) * std::max(r->m_nTokTableSize, 1));
}

// Each buffer is allocated only if absent, so later utterances reuse them, and a start that
// follows a failed allocation fills in just what is lacking.
void alloc_backward_buffers(trvd_inst* r) {
  if (!r->m_pnBucketStart) r->m_pnBucketStart = alloc_zeroed<int32_t>(kMaxFrames + 2);
  if (!r->m_ppCand) r->m_ppCand = alloc_records<trvd_cand>(kMaxCand);
  if (!r->m_ppGroupList) r->m_ppGroupList = alloc_zeroed<trvd_group*>(kMaxGroups);
  if (!r->m_pGroupTable) r->m_pGroupTable = alloc_zeroed<trvd_group>(kMaxGroups);
  if (!r->m_ppChain) r->m_ppChain = alloc_records<trvd_token>(kMaxChain);
  if (!r->m_pnBucketCount) r->m_pnBucketCount = alloc_zeroed<int32_t>(kMaxTimeBuckets);
  if (!r->m_pnBucketThresh) r->m_pnBucketThresh = alloc_zeroed<int32_t>(kMaxTimeBuckets);
  if (!r->m_pnSortStack) r->m_pnSortStack = alloc_zeroed<int32_t>(kSortStack);
  if (!r->m_pnNodeSortStack) r->m_pnNodeSortStack = alloc_zeroed<int32_t>(kSortStack);
}

void free_backward_buffers(trvd_inst* r) {
  release(r->m_pnBucketStart);
  release(r->m_ppCand);
  release(r->m_ppGroupList);
  release(r->m_pGroupTable);
  release(r->m_ppChain);
  release(r->m_pnBucketCount);
  release(r->m_pnBucketThresh);
  release(r->m_pnSortStack);
  release(r->m_pnNodeSortStack);
}

// Everything an utterance needs from the resource fields.
bool resources_ready(const trvd_inst* r) {
  return r->m_pTokPool && r->m_pWordEndPool && r->m_pLatNodePool && r->m_pLatArcPool && r->m_pLinkPool &&
         r->m_pAcModel && r->m_pSilNodes && r->m_pSilSucc && r->m_pSilCost && r->m_pBackSilNodes &&
         r->m_pBackSilSucc && r->m_pBackSilCost && r->m_nSilNodeNum >= 2 && r->m_nNodeNum > 0;
}

// The utterance's end: the steps still owed, the final records and the lattice.
int finish(trvd_inst* r, int32_t first) {
  // first is the earliest frame not yet searched. If 100 frames came in, the last call searched
  // frame 95 and this loop takes 96 to 99; the final records then go to frame 100.
  for (int32_t t = first; t < r->m_nFrameNum; ++t) {
    r->m_nCurFrame = t;
    search_step(r, t);
  }
  r->m_nCurFrame = r->m_nFrameNum;
  // 1 means that the search could not be closed and no backward pass ran; 2 means that it ran.
  if (!finish_search(r)) return 1;
  process_backward(r);
  return 2;
}

}  // namespace

// The pool pointers are tested before they are set, so the record must be zeroed before its first
// initialization. A repeated call keeps the pools but drops the resource pointers, which then have
// to be assigned again.
int initialize(trvd_inst* r) {
  r->m_nState = STATE_IDLE;
  r->m_nFrameNum = 0;
  r->m_nCurFrame = 0;
  r->m_pPrnInfo = nullptr;
  r->m_pNodes = nullptr;
  r->m_pLaNodes = nullptr;
  r->m_pAcModel = nullptr;
  r->m_pForwardLm = nullptr;
  if (!r->m_pTokPool) r->m_pTokPool = pool_create(sizeof(trvd_token), kTokPerBlock);
  if (!r->m_pWordEndPool) r->m_pWordEndPool = pool_create(sizeof(trvd_word_end), kWordEndPerBlock);
  if (!r->m_pLatNodePool) r->m_pLatNodePool = pool_create(sizeof(trvd_lat_wnode), kLatPerBlock);
  if (!r->m_pLatArcPool) r->m_pLatArcPool = pool_create(sizeof(trvd_lat_warc), kLatPerBlock);
  if (!r->m_pLinkPool) r->m_pLinkPool = pool_create(sizeof(trvd_lat_link), kLatPerBlock);
  return 0;
}

int uninitialize(trvd_inst* r) {
  release(r->m_pSilTok[0]);
  release(r->m_pSilTok[1]);
  release(r->m_pnPrnStamp);
  release(r->m_pLatNodeOut);
  release(r->m_pLatArcOut);
  release(r->m_ppLatNodes);
  release(r->m_ppBucket);
  pool_destroy(r->m_pTokPool);
  pool_destroy(r->m_pWordEndPool);
  pool_destroy(r->m_pLatNodePool);
  pool_destroy(r->m_pLatArcPool);
  pool_destroy(r->m_pLinkPool);
  release(r->m_ppNodeTok);
  // Zero sizes go with the freed tables, so that the next start allocates them anew.
  r->m_nTokTableSize = 0;
  release(r->m_pnWordEndCount);
  release(r->m_ppWordEndTable);
  release(r->m_pFeatStore);
  release(r->m_psScoreCache);
  for (int16_t*& row : r->m_psRingScore) release(row);
  r->m_nCacheStateNum = 0;
  la_release(r);
  free_backward_buffers(r);
  for (auto& lists : r->m_TokList) lists[0] = lists[1] = trvd_tok_list{};
  r->m_pWordEndList = nullptr;
  // These point at objects from the pools destroyed above and must not survive them.
  r->m_pLatStart = r->m_pLatEnd = nullptr;
  r->m_pNewHead = r->m_pNewTail = r->m_pAgendaHead = r->m_pAgendaTail = r->m_pLastNode = nullptr;
  r->m_pLastArc = nullptr;
  r->m_nLatNodeNum = r->m_nLatArcNum = 0;
  r->m_nState = STATE_IDLE;
  return 0;
}

// Builds the look-ahead data from the assigned lexicon, so it comes after the resources are set.
// Without a lexicon it does nothing and returns 0; outside the idle state it returns 2.
int alloc(trvd_inst* r) {
  if (!r->m_pNodes) return 0;
  if (r->m_nState != STATE_IDLE) return 2;
  la_build(r);
  return 0;
}

int free_cache(trvd_inst* r) {
  la_free_map(r);
  return 0;
}

// A result of 0 does not by itself mean running: without a lexicon or with resources lacking, the
// state stays idle and process_frame then answers 3.
int start(trvd_inst* r) {
  if (!r->m_pNodes) return 0;
  if (r->m_nState != STATE_IDLE) return 2;
  if (!resources_ready(r)) return 0;
  r->m_nState = STATE_RUNNING;
  r->m_nCurFrame = -1;
  r->m_nFrameNum = 0;
  r->m_fAcScale = 1.0f;
  r->m_nRootSuccNum = node_at(r->m_pNodes, 0).succ_count;
  try {
    if (!r->m_ppNodeTok || r->m_nNodeNum != r->m_nTokTableSize) {
      release(r->m_ppNodeTok);
      // The size is zeroed before allocating, so that if the allocation throws, the null table is
      // not paired with an old size.
      r->m_nTokTableSize = 0;
      r->m_ppNodeTok = alloc_zeroed<trvd_token*>(r->m_nNodeNum);
      r->m_nTokTableSize = r->m_nNodeNum;
    }
    std::memset(r->m_ppNodeTok, 0, sizeof(trvd_token*) * r->m_nNodeNum);
    release(r->m_pSilTok[0]);
    release(r->m_pSilTok[1]);
    r->m_pSilTok[0] = silence_tokens(r->m_nSilNodeNum);
    r->m_pSilTok[1] = silence_tokens(r->m_nSilNodeNum);
    if (!r->m_pnWordEndCount) r->m_pnWordEndCount = alloc_zeroed<int32_t>(kMaxFrames);
    if (!r->m_ppWordEndTable) r->m_ppWordEndTable = alloc_zeroed<trvd_word_end*>(int64_t{kMaxFrames} * kWordEndRow);
    std::memset(r->m_pnWordEndCount, 0, sizeof(int32_t) * kMaxFrames);
    std::memset(r->m_ppWordEndTable, 0, sizeof(trvd_word_end*) * kMaxFrames * kWordEndRow);
    pool_reset(r->m_pTokPool);
    pool_reset(r->m_pWordEndPool);
    // The pools are reset before this, since a record taken earlier would be lost. Each list
    // starts with one placeholder token whose index -1 matches no lexicon node.
    r->m_pWordEndList = take<trvd_word_end>(r->m_pWordEndPool);
    for (auto& lists : r->m_TokList) {
      for (trvd_tok_list& list : lists) {
        list.m_pHead = list.m_pTail = take<trvd_token>(r->m_pTokPool);
        list.m_pHead->node.index = -1;
      }
    }
    const int32_t S = std::max(state_count(r), 0);
    if (!r->m_psScoreCache || S != r->m_nCacheStateNum) {
      release(r->m_psScoreCache);
      for (int16_t*& row : r->m_psRingScore) release(row);
      // The count stays 0 until the cache and all ring rows exist; a failure halfway thus makes
      // the next start rebuild them. With 3000 states the cache takes 3001 * 3000 * 2 bytes, about
      // 18 MB.
      r->m_nCacheStateNum = 0;
      r->m_psScoreCache = alloc_zeroed<int16_t>(kStoreFrames * S);
      for (int16_t*& row : r->m_psRingScore) row = alloc_zeroed<int16_t>(S);
      r->m_nCacheStateNum = S;
    }
    std::memset(r->m_psScoreCache, 0, sizeof(int16_t) * static_cast<std::size_t>(kStoreFrames * S));
    for (int16_t* row : r->m_psRingScore) std::memset(row, 0, sizeof(int16_t) * static_cast<std::size_t>(S));
    if (!r->m_pFeatStore) {
      // The slot type may need stricter alignment than calloc gives. The size is a multiple of the
      // alignment, as aligned_alloc expects, and free releases the block.
      void* store = std::aligned_alloc(alignof(trvd_frame_slot), sizeof(trvd_frame_slot) * kStoreFrames);
      if (!store) throw std::bad_alloc();
      r->m_pFeatStore = static_cast<trvd_frame_slot*>(store);
    }
    std::memset(static_cast<void*>(r->m_pFeatStore), 0, sizeof(trvd_frame_slot) * kStoreFrames);
    std::memset(r->m_FeatRing, 0, sizeof r->m_FeatRing);
    std::memset(r->m_sHist, 0, sizeof r->m_sHist);
    for (int32_t c = 0; c < 3; ++c) {
      r->m_nBest[c] = r->m_nThresh[c] = LOG_ZERO;
      r->m_nBeam[c] = kBeam;
    }
    r->m_nPrevBest = 0;
    r->m_nBoundWindow = kBoundWindow;
    alloc_backward_buffers(r);
    release(r->m_pnPrnStamp);
    // The array is made anew because the pronunciation count may differ with other resources;
    // stamps and counter restart at zero together.
    r->m_pnPrnStamp = alloc_zeroed<int32_t>(r->m_nPrnNum);
    r->m_nStamp = 0;
    release_lattice(r);
    r->m_nCurFrame = 0;
    // Seeding comes last, once the lists, tables, scores and thresholds it starts from are in
    // place.
    seed_search(r);
  } catch (...) {
    // A failed record refuses another start with 2 until stop has cleaned it up.
    r->m_nState = STATE_FAILED;
    throw;
  }
  return 0;
}

// Also accepts a failed record. The lattice is released here, so results have to be fetched first.
int stop(trvd_inst* r) {
  if (r->m_nState == STATE_IDLE) return 3;
  free_utterance(r);
  r->m_nState = STATE_IDLE;
  return 0;
}

int process_frame(trvd_inst* r, const int16_t* frame, int last) {
  if (r->m_nState == STATE_IDLE) return 3;
  if (r->m_nState == STATE_FAILED) return 5;
  // Only the low byte counts: 1 marks the last frame, 256 does not.
  const bool is_last = (last & 0xFF) != 0;
  try {
    // Past 3000 frames the input is dropped. m_nCurFrame is then the next frame to search (2996),
    // so finish starts there, while the normal end below has just searched it and passes the one
    // after.
    if (r->m_nFrameNum >= kMaxFrames) return is_last ? finish(r, r->m_nCurFrame) : 4;
    const int32_t f = r->m_nFrameNum;
    std::memcpy(r->m_pFeatStore[f].feat, frame, sizeof r->m_pFeatStore[f].feat);
    // The ring holds the newest five frames: frame 7 goes to slot 2 and replaces frame 2.
    std::memcpy(r->m_FeatRing[f % kRingSlots].feat, frame, sizeof r->m_FeatRing[0].feat);
    ++r->m_nFrameNum;
    // The search needs four frames beyond the current one, so frame 0 is searched when frame 4
    // arrives.
    if (r->m_nFrameNum < kRingSlots) return 0;
    search_step(r, r->m_nCurFrame);
    // The row is cleared for its next user: row 2 serves frame 7 and then frame 12.
    std::memset(r->m_psRingScore[r->m_nCurFrame % kRingSlots], 0, sizeof(int16_t) * r->m_nCacheStateNum);
    if (!is_last) {
      ++r->m_nCurFrame;
      return 0;
    }
    return finish(r, r->m_nCurFrame + 1);
  } catch (...) {
    r->m_nState = STATE_FAILED;
    release_lattice(r);
    throw;
  }
}

// Type 2 is a percentage, so 85 gives a scale of 0.85. It has to be set after start, which resets
// the scale to 1; the weight of type 1 is not reset there. Other types are ignored.
int set_param(trvd_inst* r, int type, int value) {
  if (type == 1) r->m_LaCache.m_nLmWeight = value;
  if (type == 2) r->m_fAcScale = static_cast<float>(value) / 100.0f;
  return 0;
}

// The arrays still belong to the record, so the caller must not free them. Both pointers are null
// when there is no finished lattice.
trvd_lattice lattice(const trvd_inst* r) {
  if (!r->m_pLatNodeOut || !r->m_pLatArcOut || r->m_nLatNodeNum <= 0) return trvd_lattice{nullptr, nullptr};
  return trvd_lattice{r->m_pLatNodeOut, r->m_pLatArcOut};
}

}  // namespace trellis
