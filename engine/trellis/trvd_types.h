#pragma once
// Records of the decoder and its resource builder (header only).
//
// The decoder record `trvd_inst` and the decoder's output records (end of this file) are plain
// C-layout structs at global scope: the decoder's exports take them, and the callers that fill
// or read them (the decoding module, the resource loaders) share this one definition.
//
// Blobs (dictionary forms 0 and 1, language model type 2, lexicon tree type 4) are flat,
// little-endian blocks of int32 and int16 arrays behind a head of counts and byte offsets; they
// hold no pointers and may sit at any address. Arrays follow each other without gaps, so an
// array behind an int16 array may be only 2-aligned: read blob arrays with `rd`/`wr` (memcpy),
// never through a cast pointer. The blob records below (`WordInfo` … `AcGauss`) are standard
// layout with their exact sizes; the in-memory records (`LmInfo`, the views, `AcModel`,
// `AcPhoneTable`) are natural 64-bit structs holding real pointers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace trvd {

// ---- identifiers --------------------------------------------------------------------------

// Built-in words and pronunciations: the dictionary's first five entries.
enum : int32_t {
  WORD_EMPTY = 0,       // empty name, empty pronunciation
  WORD_SIL = 1,         // "sil", pronunciation: the single phone "sil"
  WORD_SP = 2,          // "-sp-"
  WORD_SENT_START = 3,  // "<s>"
  WORD_SENT_END = 4,    // "</s>"
  RESERVED_WORDS = 5,   // words and pronunciations read or appended start here
};

constexpr int32_t MAX_PHONES = 92;         // phone ids index a 92-wide triphone map
constexpr int32_t PHONE_NAME_BYTES = 26;   // NUL-terminated phone names
constexpr int32_t MAP_DIM = 92;
constexpr int32_t MAP_ENTRIES = MAP_DIM * MAP_DIM * MAP_DIM;
constexpr int32_t FEATURE_DIMS = 40;       // int16 features per frame and Gaussian

inline constexpr int32_t map_index(int32_t left, int32_t centre, int32_t right) {
  return (left * MAP_DIM + centre) * MAP_DIM + right;
}

// ---- language-model scores ----------------------------------------------------------------

// Marks a word without a unigram probability.
constexpr int32_t NO_SCORE = static_cast<int32_t>(0xC0000001u);  // -1073741823
constexpr int32_t SCORE_LIMIT = 2032;
constexpr double LOG10_ZERO = -1e10;

// log10 value -> stored score: x * 256 in single precision, rounded half away from zero,
// clamped to +-2032. A NaN stores as probability zero (-2032).
inline int32_t q_score(double x) {
  float f = static_cast<float>(x) * 256.0f;
  if (!(f == f)) return -SCORE_LIMIT;
  f = f >= 0.0f ? f + 0.5f : f - 0.5f;
  if (f >= static_cast<float>(SCORE_LIMIT)) return SCORE_LIMIT;
  if (f <= -static_cast<float>(SCORE_LIMIT)) return -SCORE_LIMIT;
  return static_cast<int32_t>(f);  // truncates toward zero
}

// Stored score -> log10 value; NO_SCORE and the two clamp values mean probability zero.
inline double dq_score(int32_t v) {
  if (v == NO_SCORE || v == SCORE_LIMIT || v == -SCORE_LIMIT) return LOG10_ZERO;
  return v / 256.0;
}

// ---- unaligned access to blob arrays ------------------------------------------------------

template <class T>
inline T rd(const void* base, std::size_t index) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(base) + index * sizeof(T), sizeof(T));
  return v;
}

template <class T>
inline void wr(void* base, std::size_t index, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<unsigned char*>(base) + index * sizeof(T), &v, sizeof(T));
}

// The value of type T at a byte offset.
template <class T>
inline T rd_at(const void* base, std::size_t byte_offset) {
  return rd<T>(static_cast<const unsigned char*>(base) + byte_offset, 0);
}

// ---- dictionary records -------------------------------------------------------------------

struct WordInfo {
  int32_t name_offset;  // in the name pool
  int32_t first_prn;    // index of the word's first pronunciation minus 5
  int16_t name_len;     // bytes, no terminator
  int16_t prn_count;
};

struct WordPrnInfo {
  int32_t word_id;
  int16_t first_phone;
  int16_t last_phone;
  int32_t leaf;        // word-end node of the lexicon tree
  int32_t look_ahead;  // LaNode of the nearest owning node from the leaf towards the root
};

struct PrnPhoneInfo {
  int32_t phone_count;
  int32_t phone_pos;  // position of the first phone in the phone-id list
  int16_t first_phone;
  int16_t last_phone;
};

// Full dictionary blob (form 0): head of 11 int32.
enum DictHead : int32_t {
  DH_WORD_COUNT = 0,    // W
  DH_WORD_OFF = 1,      // 44
  DH_PRN_COUNT = 2,     // P
  DH_PRN_OFF = 3,       // 44 + 12 W
  DH_NAME_OFF = 4,      // head[3] + 16 P
  DH_NAME_SIZE = 5,
  DH_FIRST_OFF = 6,     // head[9] + 2 head[10]
  DH_FIRST_SIZE = 7,    // bytes, 2 per entry
  DH_PHONE_REC_OFF = 8, // head[4] + head[5]
  DH_PHONE_ID_OFF = 9,  // head[8] + 12 P
  DH_PHONE_ID_COUNT = 10,
  DH_COUNT = 11,
};

// Decoder dictionary blob (form 1): head of 8 int32.
enum DecDictHead : int32_t {
  DDH_WORD_COUNT = 0,
  DDH_WORD_OFF = 1,   // 32
  DDH_PRN_COUNT = 2,
  DDH_PRN_OFF = 3,    // 32 + 12 W
  DDH_NAME_OFF = 4,   // head[3] + 16 P
  DDH_NAME_SIZE = 5,
  DDH_FIRST_OFF = 6,  // head[4] + head[5]
  DDH_FIRST_SIZE = 7,
  DDH_COUNT = 8,
};

inline constexpr int64_t dict_blob_size(int64_t words, int64_t prns, int64_t name_bytes,
                                        int64_t phone_ids, int64_t first_phones) {
  return 4 * DH_COUNT + 12 * words + 16 * prns + name_bytes + 12 * prns + 2 * phone_ids +
         2 * first_phones;
}

inline constexpr int64_t dec_dict_blob_size(int64_t words, int64_t prns, int64_t name_bytes,
                                            int64_t first_phones) {
  return 4 * DDH_COUNT + 12 * words + 16 * prns + name_bytes + 2 * first_phones;
}

// ---- language model -----------------------------------------------------------------------

struct LmInfo {
  int32_t lm_type;   // order 1 to 3, 0 when empty
  int32_t word_num;  // W, length of the unigram arrays
  int32_t uni_num;   // ARPA unigram count + 3
  int32_t* uni_prob;
  int32_t* uni_bow;
  int32_t bi_num;
  int32_t* bi_start;  // W + 1
  int32_t* bi_w2;
  int32_t* bi_prob;
  int32_t* bi_bow;
  int32_t tri_num;
  int32_t* tri_bi_start;  // = bi_start
  int32_t* tri_w2_list;   // = bi_w2
  int32_t* tri_start;     // bi_num + 1
  int32_t* tri_w3;
  int32_t* tri_prob;
};

struct LmBigramView {
  int32_t word_num;
  const int32_t* uni_prob;
  const int32_t* uni_bow;
  int32_t bi_num;
  const int32_t* bi_start;
  const int32_t* bi_w2;
  const int32_t* bi_prob;
  const int32_t* bi_bow;
};

struct LmTrigramView {
  int32_t word_num;
  const int32_t* uni_prob;
  const int32_t* uni_bow;
  int32_t bi_num;
  const int32_t* bi_start;
  const int32_t* bi_w2;
  const int32_t* bi_prob;
  const int32_t* bi_bow;
  int32_t tri_num;
  const int32_t* tri_bi_start;
  const int32_t* tri_w2_list;
  const int32_t* tri_start;
  const int32_t* tri_w3;
  const int32_t* tri_prob;
};

// Language-model blob (type 2), in int32 units.
inline constexpr int64_t lm_blob_size(int64_t lm_type, int64_t words, int64_t bi_num,
                                      int64_t tri_num) {
  return 4 * (3 + 2 * words + (lm_type >= 2 ? 2 + words + 3 * bi_num : 0) +
              (lm_type == 3 ? 2 + bi_num + 2 * tri_num : 0));
}

// ---- lexicon tree -------------------------------------------------------------------------

enum LexNodeType : int16_t {
  LEX_INNER = 0,     // inner phone of a word: both contexts known
  LEX_FIRST = 1,     // first phone: no left context
  LEX_LAST = 2,      // last phone: no right context
  LEX_SINGLE = 3,    // phone of a one-phone word: neither
};

struct LexNode {
  int32_t index;
  int16_t state;       // type 0 and silence states: model state id; types 1-3: state position
  int16_t state2;      // types 1-3: position; type 0: -1; silence networks: transition id
  int16_t self_cost;
  int16_t exit_cost;
  int16_t type;
  int16_t context;     // right context when known, else left context when known, else 0
  int16_t centre;
  int16_t succ_count;  // successors (tree) or arcs (silence networks); 0 marks a leaf
  int32_t first_succ;  // first successor; leaf: pronunciation index; silence: first arc
  int32_t parent;      // tree: parent (root -1); forward silence: previous node; backward: -1
  int32_t look_ahead;  // LaNode owned by this node, or -1
};

struct LaNode {
  int32_t score;   // NO_SCORE when built
  int32_t parent;  // -1 for LaNode 0 (the root's)
};

// Lexicon blob (type 4): head of 12 int32.
enum LexHead : int32_t {
  LH_NODE_OFF = 0,         // 48
  LH_NODE_COUNT = 1,       // N
  LH_LA_OFF = 2,           // 48 + 32 N
  LH_LA_COUNT = 3,         // L
  LH_SIL_NODES = 4,        // S = n + 2
  LH_SIL_ARCS = 5,         // A = 2 n + 1
  LH_FSIL_NODE_OFF = 6,    // head[2] + 8 L
  LH_FSIL_TARGET_OFF = 7,  // head[6] + 32 S
  LH_FSIL_COST_OFF = 8,    // head[7] + 4 A
  LH_BSIL_NODE_OFF = 9,    // head[8] + 2 A
  LH_BSIL_TARGET_OFF = 10, // head[9] + 32 S
  LH_BSIL_COST_OFF = 11,   // head[10] + 4 A
  LH_COUNT = 12,
};

inline constexpr int64_t lex_blob_size(int64_t nodes, int64_t la_nodes, int64_t sil_nodes,
                                       int64_t sil_arcs) {
  return 4 * LH_COUNT + 32 * nodes + 8 * la_nodes + 64 * sil_nodes + 12 * sil_arcs;
}

// ---- acoustic model -----------------------------------------------------------------------

struct AcHmm {
  uint16_t state_count;  // emitting states
  uint16_t cost_base;    // into the exit and self-loop cost arrays
};

struct AcTriphone {
  int32_t state_base;  // into the state-id list
  int32_t trans_base;  // into the transition-id list
  int32_t hmm;         // HMM-table index
};

struct AcState {
  uint16_t gauss_count;
  uint16_t reserved;
  int32_t first_gauss;
};

struct AcGauss {
  int32_t qconst;        // round(1024 (2 ln w - gconst))
  uint8_t reserved0[12];
  int16_t mean[FEATURE_DIMS];
  uint16_t prec[FEATURE_DIMS];  // scale factors, multiplied as signed values
  uint8_t reserved1[16];
};

// The acoustic model as one blob begins with these 32 int32 words.
enum AcWord : int32_t {
  AW_HMM = 0,
  AW_EXIT_COST = 1,
  AW_SELF_COST = 2,
  AW_TRIPHONE = 4,
  AW_STATE_ID = 5,
  AW_TRANS_ID = 6,
  AW_STATE = 7,
  AW_GAUSS = 12,
  AW_SCALE_MANTISSA = 23,
  AW_SCALE_SHIFT = 25,
  AW_PHONE_DATA = 26,
  AW_STATE_COUNT = 27,
  AW_SCORE_SHIFT = 31,
  AW_COUNT = 32,
};
constexpr int32_t AC_HEAD_BYTES = 4 * AW_COUNT;

// Which head words hold byte offsets (relocated) rather than plain values.
inline constexpr bool ac_word_relocated(int32_t w) {
  return (w >= 0 && w <= 8) || w == 12 || (w >= 16 && w <= 26);
}

// Phone data (word 26): count at +28, names from +32, then the int32 triphone map.
constexpr int32_t AC_PHONE_COUNT_AT = 28;
constexpr int32_t AC_PHONE_NAMES_AT = 32;

// The relocated acoustic model: word k of the blob head becomes the member at position k.
// Tables are arbitrary blob positions: read them with `rd`. `blob`/`blob_size` (unused words 9
// and 10) record the blob the pointers lead into, so builders can check what they follow.
struct AcModel {
  const AcHmm* hmm;               // 0
  const uint16_t* exit_cost;      // 1
  const uint16_t* self_cost;      // 2
  const void* table3;             // 3
  const AcTriphone* triphone;     // 4
  const uint16_t* state_id;       // 5
  const uint16_t* trans_id;       // 6
  const AcState* state;           // 7
  const void* table8;             // 8
  const void* blob;               // 9
  int32_t blob_size;              // 10
  const void* unused11;           // 11
  const AcGauss* gauss;           // 12
  const void* unused13;           // 13
  const void* unused14;           // 14
  const void* unused15;           // 15
  const void* table16;            // 16
  const void* table17;            // 17
  const void* table18;            // 18
  const void* table19;            // 19
  const void* table20;            // 20
  const void* table21;            // 21
  const void* table22;            // 22
  const int32_t* scale_mantissa;  // 23
  const void* table24;            // 24
  const int16_t* scale_shift;     // 25
  const unsigned char* phone_data;  // 26
  int32_t state_count;            // 27
  int32_t value28;                // 28
  int32_t value29;                // 29
  int32_t value30;                // 30
  int32_t score_shift;            // 31
};

struct AcPhoneTable {
  int32_t phone_count;
  const int32_t* tri_map;  // 92 x 92 x 92 entries, index map_index(left, centre, right)
  const char (*names)[PHONE_NAME_BYTES];
};

// ---- layout checks ------------------------------------------------------------------------

static_assert(sizeof(WordInfo) == 12 && std::is_standard_layout_v<WordInfo>);
static_assert(sizeof(WordPrnInfo) == 16 && std::is_standard_layout_v<WordPrnInfo>);
static_assert(sizeof(PrnPhoneInfo) == 12 && std::is_standard_layout_v<PrnPhoneInfo>);
static_assert(sizeof(LexNode) == 32 && std::is_standard_layout_v<LexNode>);
static_assert(offsetof(LexNode, first_succ) == 20 && offsetof(LexNode, look_ahead) == 28);
static_assert(sizeof(LaNode) == 8 && std::is_standard_layout_v<LaNode>);
static_assert(sizeof(AcHmm) == 4 && std::is_standard_layout_v<AcHmm>);
static_assert(sizeof(AcTriphone) == 12 && std::is_standard_layout_v<AcTriphone>);
static_assert(sizeof(AcState) == 8 && std::is_standard_layout_v<AcState>);
static_assert(sizeof(AcGauss) == 192 && std::is_standard_layout_v<AcGauss>);
static_assert(offsetof(AcGauss, mean) == 16 && offsetof(AcGauss, prec) == 96);
static_assert(std::is_standard_layout_v<AcModel> && std::is_standard_layout_v<AcPhoneTable>);
static_assert(std::is_standard_layout_v<LmInfo> && std::is_standard_layout_v<LmTrigramView>);

}  // namespace trvd

// ---- the decoder record ---------------------------------------------------------------------
//
// One zero-filled `trvd_inst` per decoder instance, allocated by the caller with
// sizeof(trvd_inst) bytes on a 16-byte boundary. The resource fields are filled by the
// dictionary, lexicon and language-model resources and the decoding module; Trellis owns the
// rest. Natural 64-bit layout: callers use the field names, not byte offsets.

// Objects the decoder keeps in its pools and work arrays; their layout is Trellis's own.
struct trvd_token;
struct trvd_word_end;
struct trvd_lat_wnode;
struct trvd_lat_warc;
struct trvd_cand;
struct trvd_group;
struct trvd_la_entry;
struct trvd_pool_block;
struct trvd_lat_node;
struct trvd_lat_arc;

// One feature frame: 40 features, then 16 bytes that stay zero; 16-byte aligned.
struct alignas(16) trvd_frame_slot {
  int16_t feat[trvd::FEATURE_DIMS];
  uint8_t zero[16];
};

// Pool of objects of one size. Cells hold a free-list link and the object; blocks are chained
// and go back to the system only when the pool is destroyed.
struct trvd_pool {
  trvd_pool_block* m_pNewest;  // newest block; each block header: memory, next header
  int32_t m_nBlockNum;
  int32_t m_nObjectNum;        // objects in all blocks
  int32_t m_nPerBlock;
  int32_t m_nObjectSize;
  void* m_pFree;               // first free cell
};

// Language-model look-ahead cache: the look-ahead arrays of the most recently used history
// words, least recently used replaced.
struct trvd_la_cache {
  const trvd::LmBigramView* m_pLm;     // forward model
  int32_t m_nLen;                      // array length = look-ahead node count
  const trvd::LaNode* m_pLaNodes;
  int32_t m_nPrnNum;
  const trvd::WordPrnInfo* m_pPrnInfo;
  int32_t m_nBound;                    // maxima propagate down to index bound + 1
  int32_t m_nLmWeight;                 // DEC_LM_SCALE
  int32_t m_nBuiltLen;                 // array length the block was built for
  int32_t m_nHistNum;                  // entries of the history map
  trvd::LaNode* m_pLaCopy;             // the look-ahead node table inside the block
  trvd_la_entry* m_pTail;              // least recently used
  trvd_la_entry* m_pHead;              // most recently used
  trvd_la_entry** m_ppHistMap;         // per history word: its entry, or null
  int32_t* m_pnTemplate;               // m_nLen values, all LOG_ZERO
  void* m_pBlock;
};

// A token list: head sentinel and tail.
struct trvd_tok_list {
  trvd_token* m_pHead;
  trvd_token* m_pTail;
};

struct alignas(16) trvd_inst {
  int32_t m_nState;      // 0 idle, 1 utterance running, 2 running but failed (out of memory)
  int32_t m_nFrameNum;   // frames received in the running utterance
  int32_t m_nCurFrame;   // frame the search step handles next
  trvd_frame_slot m_FeatRing[5];  // frame t in slot t mod 5

  // dictionary resource
  int32_t m_nPrnNum;
  int32_t m_nWordNum;
  int32_t m_nNamePoolSize;
  const trvd::WordPrnInfo* m_pPrnInfo;
  const trvd::WordInfo* m_pWordInfo;
  const char* m_pcWordNamePool;

  // lexicon resource (and the decoder's token table for it)
  int32_t m_nNodeNum;
  int32_t m_nTokTableSize;
  int32_t m_nRootSuccNum;
  const trvd::LexNode* m_pNodes;
  int32_t m_nSilNodeNum;
  const trvd::LexNode* m_pSilNodes;
  const int32_t* m_pSilSucc;
  const int16_t* m_pSilCost;
  int32_t m_nLaNodeNum;
  const trvd::LaNode* m_pLaNodes;

  // decoding module: acoustic model and language-model views
  const trvd::AcModel* m_pAcModel;
  int32_t m_nCacheStateNum;
  const trvd::AcPhoneTable* m_pAcModelPhone;
  float m_fAcScale;
  trvd::LmBigramView* m_pForwardLm;
  trvd::LmTrigramView* m_pBackwardLm;

  // state scores and frames
  int16_t* m_psScoreCache;     // [frame][state], 0 = not computed
  int16_t* m_psRingScore[5];   // per ring slot, scores computed ahead
  trvd_frame_slot* m_pFeatStore;

  trvd_la_cache m_LaCache;

  // search
  trvd_token* m_pSilTok[2];    // [0] leading silence, [1] silence between words and at the end
  trvd_token** m_ppNodeTok;    // per lexicon node
  trvd_tok_list m_TokList[3][2];  // per class A, B, C: [0] active, [1] created this frame
  int32_t* m_pnWordEndCount;
  trvd_word_end** m_ppWordEndTable;  // [frame][20]
  trvd_word_end* m_pWordEndList;     // sentinel; newest frame first
  int32_t m_nBest[3];
  int32_t m_nPrevBest;
  int32_t m_nThresh[3];
  uint16_t m_sHist[3][512];
  int32_t m_nBeam[3];
  int32_t m_nRightCtxNum;            // dictionary resource
  const int16_t* m_pRightCtx;        // dictionary resource; may be only 2-aligned
  trvd_pool* m_pTokPool;
  trvd_pool* m_pWordEndPool;
  const trvd::LexNode* m_pBackSilNodes;  // lexicon resource
  const int32_t* m_pBackSilSucc;
  const int16_t* m_pBackSilCost;

  // backward pass
  int32_t m_nGroupNum;
  int32_t m_nChainRecNum;
  trvd_lat_wnode* m_pLatEnd;
  trvd_lat_wnode* m_pLatStart;
  trvd_word_end** m_ppBucket;        // word-end records grouped by frame
  int32_t* m_pnBucketStart;          // first position of each frame's bucket
  trvd_cand** m_ppCand;
  trvd_group** m_ppGroupList;
  trvd_group* m_pGroupTable;
  trvd_token** m_ppChain;
  int32_t* m_pnBucketCount;          // per time bucket: nodes kept
  int32_t* m_pnBucketThresh;         // per time bucket: threshold
  trvd_lat_wnode* m_pNewHead;
  trvd_lat_wnode* m_pNewTail;
  trvd_lat_wnode* m_pAgendaHead;
  trvd_lat_wnode* m_pAgendaTail;
  trvd_lat_wnode* m_pLastNode;       // newest live node (allocation order)
  trvd_lat_warc* m_pLastArc;         // newest live arc
  int32_t* m_pnSortStack;
  int32_t* m_pnPrnStamp;
  int32_t m_nStamp;
  int32_t m_nCandNum;
  int32_t m_nMinStart;
  int32_t m_nChainLen;
  int32_t m_nSharedLen;
  int32_t m_nBoundWindow;

  // output lattice
  int32_t m_nLatNodeNum;
  int32_t m_nLatArcNum;
  int32_t* m_pnNodeSortStack;
  trvd_lat_wnode** m_ppLatNodes;     // output index -> node
  int32_t m_nLatStartIndex;
  trvd_lat_node* m_pLatNodeOut;
  trvd_lat_arc* m_pLatArcOut;
  trvd_pool* m_pLatNodePool;
  trvd_pool* m_pLatArcPool;
  trvd_pool* m_pLinkPool;

  // decoding module's other decoder kinds; Trellis neither reads nor writes them
  int32_t* m_pDbnScore;
  int32_t m_nDbnScoreNum;
  int16_t* m_pStateMap;
  int32_t m_nStateMapLen;
};

// ---- output records ---------------------------------------------------------------------------

// One word of the best path (byte-exact, 40 bytes). The text fills the field without a
// terminator when the name is 28 bytes or longer; callers zero-fill the array.
struct trvd_word_result {
  char text[28];
  int32_t start;
  int32_t end;
  float confidence;
};

// A link of a node's arc list.
struct trvd_lat_link {
  int32_t arc;
  trvd_lat_link* next;
};

struct trvd_lat_node {
  int32_t work;       // stays 0 (for the caller)
  int32_t id;         // = array index
  int32_t frame;      // frame at which the node's word ends
  int32_t in_count;
  int32_t out_count;
  trvd_lat_link* in;
  trvd_lat_link* out;
  int32_t best_out;   // -1 without out-arcs
};

// An arc (byte-exact, 64 bytes); it carries the to-node's word.
struct trvd_lat_arc {
  int32_t index;
  int32_t from;
  int32_t to;
  int32_t word;
  int32_t ac_score;
  int32_t lm_score;    // weighted
  float backward;      // backward log score of the to-node
  float forward;       // forward log score of the from-node
  float posterior;
  char text[28];       // zero-terminated
};

// The output lattice: node and arc arrays (null pair without a lattice).
struct trvd_lattice {
  trvd_lat_node* nodes;
  trvd_lat_arc* arcs;
};

static_assert(sizeof(trvd_frame_slot) == 96 && alignof(trvd_frame_slot) == 16);
static_assert(alignof(trvd_inst) == 16 && sizeof(trvd_inst) % 16 == 0);
static_assert(std::is_standard_layout_v<trvd_inst> && std::is_trivial_v<trvd_inst>);
static_assert(offsetof(trvd_inst, m_FeatRing) % 16 == 0);
static_assert(sizeof(trvd_word_result) == 40 && std::is_standard_layout_v<trvd_word_result>);
static_assert(offsetof(trvd_word_result, start) == 28 && offsetof(trvd_word_result, confidence) == 36);
static_assert(sizeof(trvd_lat_arc) == 64 && std::is_standard_layout_v<trvd_lat_arc>);
static_assert(offsetof(trvd_lat_arc, posterior) == 32 && offsetof(trvd_lat_arc, text) == 36);
static_assert(std::is_standard_layout_v<trvd_lat_node> && std::is_standard_layout_v<trvd_lattice>);
