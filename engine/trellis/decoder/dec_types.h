#pragma once
// The decoder's own objects (tokens, word-end records, lattice nodes and arcs, candidates,
// groups), its constants and the score arithmetic shared by the search and the lattice.
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/trellis/trvd_types.h"

namespace trellis {

// ---- constants ------------------------------------------------------------------------------

constexpr int32_t LOG_ZERO = -1073741823;   // scores are valid above it
constexpr int32_t SCORE_MAX = 1073741823;    // stored scores stay in [LOG_ZERO, SCORE_MAX]
constexpr int32_t UNUSED_MARK = 0x7FFFFF00;  // first word of an object not in use

constexpr int32_t kMaxFrames = 3000;
constexpr int32_t kRingSlots = 5;            // frames scored ahead: the current one and four more
constexpr int32_t kWordEndRow = 20;          // word ends kept per frame in the table
constexpr int32_t kWordPenalty = 3328;       // 13 nat per word and silence end
constexpr int32_t kBeam = 56320;             // 220 nat
constexpr int32_t kHistBins = 512;
constexpr int32_t kHistLimit[3] = {1500, 200, 100};
constexpr int32_t kDefaultLmWeight = 46;
constexpr int32_t kBoundWindow = 3;

// Token classes.
enum : int32_t { CLASS_A = 0, CLASS_B = 1, CLASS_C = 2 };
enum : int32_t { LIST_ACTIVE = 0, LIST_NEW = 1 };

// Pool sizes (objects per block).
constexpr int32_t kTokPerBlock = 4096;
constexpr int32_t kWordEndPerBlock = 4096;
constexpr int32_t kLatPerBlock = 1024;

// ---- objects --------------------------------------------------------------------------------

}  // namespace trellis

// A search token: one per active lexicon node (and the silence-network entries).
struct trvd_token {
  trvd::LexNode node;       // copy of the node (chain records: state holds the state id)
  int32_t score;            // with this frame's acoustic score
  int32_t in_score;         // best score entering the node for the next frame
  int32_t la;               // look-ahead part of the score
  int32_t in_la;            // look-ahead part of the incoming score
  trvd_word_end* in_hist;   // word end behind the incoming score
  trvd_word_end* hist;      // word end behind the score
  trvd_token* next;
};

// A word end (or silence end, sentence start, sentence end) that survived the search.
struct trvd_word_end {
  int32_t score;
  int32_t frame;     // last frame of the word
  int32_t prn;
  int32_t word;
  int32_t prev;      // previous word id
  int32_t prev2;     // the word id before that
  trvd_word_end* pred;
  trvd_word_end* next;  // in the list of all records
};

// Node of the lattice under construction.
struct trvd_lat_wnode {
  int32_t mark;       // UNUSED_MARK while unnumbered, then the output index
  int32_t end;        // end frame of the word
  int32_t start;      // frame of the forward predecessor's end (start frame minus one)
  int32_t word;
  int32_t prn;
  int32_t next_prn;   // the following word
  int32_t next_word;
  int32_t ctx1;       // the next two words after this one, silence skipped
  int32_t ctx2;
  int32_t fwd;
  int32_t bwd;
  int32_t lm;         // weighted LM score of the word
  int32_t total;      // fwd + bwd
  int32_t list;       // which list the node is in (trellis::NODE_IN_*)
  int32_t order;      // collection order of the output step
  trvd_lat_warc* in;
  trvd_lat_warc* out;
  trvd_lat_warc* best_out;
  trvd_lat_wnode* alloc_next;  // allocation order (m_pLastNode is the newest)
  trvd_lat_wnode* alloc_prev;
  trvd_lat_wnode* list_prev;   // new-node list or agenda
  trvd_lat_wnode* list_next;
};

// Arc of the lattice under construction; it carries the to-node's word.
struct trvd_lat_warc {
  int32_t mark;
  int32_t ac;
  int32_t lm;
  int32_t unused;
  trvd_lat_wnode* from;
  trvd_lat_wnode* to;
  trvd_lat_warc* alloc_next;
  trvd_lat_warc* alloc_prev;
  trvd_lat_warc* in_prev;    // in the to-node's in-list
  trvd_lat_warc* in_next;
  trvd_lat_warc* out_prev;   // in the from-node's out-list
  trvd_lat_warc* out_next;
};

// A predecessor word considered by one expansion.
struct trvd_cand {
  int32_t prn;
  int32_t word;
  int32_t group;       // the pronunciation's last phone
  int32_t earliest;    // earliest start frame of the expanded word
  int32_t latest;      // latest start frame
  int32_t end;         // chosen end frame of the candidate
  int32_t best;        // best combined score
  int32_t segment;     // segment score of the expanded word at the chosen boundary
  int32_t lm;          // weighted LM score
  trvd_word_end* rec;  // chosen word-end record
};

// The candidates that share one last phone: one left context of the expanded word.
struct trvd_group {
  int32_t phone;
  int32_t used;
  int32_t earliest;
  int32_t latest;
  int32_t exit;    // exit cost into the group's first chain record
  int32_t first;   // first and last chain record (UNUSED_MARK when none)
  int32_t last;
};

namespace trellis {

enum : int32_t { NODE_IN_NONE = 0, NODE_IN_NEW = 1, NODE_IN_AGENDA = 2 };

// ---- score arithmetic -----------------------------------------------------------------------

inline bool valid(int32_t s) { return s > LOG_ZERO; }

// A sum kept in the stored range.
inline int32_t sat(int64_t v) {
  if (v < LOG_ZERO) return LOG_ZERO;
  if (v > SCORE_MAX) return SCORE_MAX;
  return static_cast<int32_t>(v);
}

// Float to int32, truncated toward zero; out of range values saturate, NaN gives 0.
inline int32_t f2i(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

// A cost times the acoustic scale, truncated; the int16 form as the search stores it.
inline int32_t scaled(float scale, int32_t cost) { return f2i(scale * static_cast<float>(cost)); }
inline int32_t scaled16(float scale, int32_t cost) { return static_cast<int16_t>(scaled(scale, cost)); }

// ---- reads of resource arrays (blob arrays may be only 2-aligned) ---------------------------

inline trvd::LexNode node_at(const trvd::LexNode* nodes, int64_t i) { return trvd::rd<trvd::LexNode>(nodes, i); }
inline trvd::WordPrnInfo prn_at(const trvd_inst* r, int64_t i) { return trvd::rd<trvd::WordPrnInfo>(r->m_pPrnInfo, i); }
inline bool prn_ok(const trvd_inst* r, int64_t i) { return r->m_pPrnInfo && i >= 0 && i < r->m_nPrnNum; }

}  // namespace trellis
