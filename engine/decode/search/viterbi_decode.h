#pragma once
// `viterbi_decode`: the built-in frame-synchronous token-passing Viterbi search over one decoding
// network of the network manager. Per frame it scores the HMM states of the active nodes (from
// Gaussian mixtures over the frame's features, or from a row of neural state scores), advances
// the tokens inside the HMMs, passes tokens across arcs, prunes (beam, frame windows, buckets) and
// records every HMM exit as a path link; links no token reaches are collected every 50th frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/decode/search/net_records.h"
#include "engine/decode/search/search_records.h"

#include "engine/decode/decinvoke/decoded_unit.h"

struct score_cache;
struct hid_output;
template <class T>
class feature_buffer;
template <class T>
class data_buffer;
template <class T>
class ring_reader;
// The path-label record of the search: the decoders' per-unit record.
using TPathLabel = decinvoke::decoded_unit;
// True for the same record, or when frames, the three phone codes and the first id agree (names
// and scores are not compared).
bool path_label_equal(const TPathLabel& a, const TPathLabel& b);
namespace sres {
class hmm_res_i;
struct hmm_def;
struct hmm_state;
}  // namespace sres

class viterbi_decode {
 public:
  // Called as callback(event, record list or null, user data, flag); the result is not used.
  using callback = void (*)(int event, std::vector<TPathLabel>* list, void* user, int flag);

  viterbi_decode();
  viterbi_decode(const viterbi_decode&) = delete;
  viterbi_decode& operator=(const viterbi_decode&) = delete;
  ~viterbi_decode();

  void set_defaults();
  int init();
  int set_param(int code, std::int32_t value);
  // Keeps the set; map is its state-id to score-column map (null: the id is the column).
  void set_hmm_set(sres::hmm_res_i* set, const std::int16_t* state_map = nullptr, int map_size = 0);
  // Score-vector mode: one row of state scores per score frame.
  void set_score_vector(const std::vector<const float*>* rows) { m_pScoreVec = rows; }
  void set_callback(int kind, callback fn, void* user);
  // Iterator mode: the source's "dbn_score" frame reader (kept unless one is set); 0x80000000
  // with a log line when the source gives none.
  int set_dbn_res(data_buffer<float>* source);
  // Hidden-data mode: the output-layer object (code 27), the hidden-row reader (28/29) and the
  // row cache shared with the module (code 30: score row -> column -> score).
  void set_hid_weights(hid_output* weights) { m_pHidWeights = weights; }
  int set_hidden_data_buf(data_buffer<float>* source);
  void set_hid_iter(ring_reader<float>* reader) { m_pHidIter = reader; }
  void set_hid_aux(std::map<int, std::map<int, float>>* cache) { m_pHidAux = cache; }
  // The state's score from a row of int16 hidden values (count values).
  float hidden_state_score(const sres::hmm_state* state, const std::int16_t* hidden, int count);
  // The reader directly (the wrapper's code 14).
  void set_dbn_iter(ring_reader<float>* reader) { m_pDbnIter = reader; }
  void set_score_cache(score_cache* cache) { m_pScoreCache = cache; }
  void set_scale(float scale) { m_fScale = scale; }

  int start(int window_slack, const net_head* network, sres::hmm_res_i* resource);
  // One frame: at least 3 x dim values.
  int process_frame(const float* values, int count);
  void clear();
  void fini();

  // Path tracing (best_path.cpp). A chain of path links back from `link` appended in time
  // order; links whose first frame is below `limit` (unsigned) end the chain.
  void trace_links(const TPathLinkList* link, std::vector<TPathLabel>* out, std::uint32_t limit) const;
  // The node's best token chain into `out` (emptied first); with `unfinished`, a record for the
  // node itself when its best token is still inside the HMM; `exit_score` scores that record
  // from the exit token.
  void trace_node(const TSearchNode* node, std::vector<TPathLabel>* out, std::uint32_t limit, bool unfinished,
                  bool exit_score) const;
  // The best path at the end: the end node's chain (with `end_node` and the end node active),
  // else the best active node's; trimmed by `is_cut_exp_phone` in the second case.
  int get_best_path(std::vector<TPathLabel>* out, bool end_node);
  int get_best_path_after(std::vector<TPathLabel>* out, std::uint32_t limit);
  // Drops the end of the path that the trimming setting names.
  void cut_path_end(std::vector<TPathLabel>* out) const;
  // Searches the frames still pending, takes the best path and makes the end reports.
  int end_search(std::vector<TPathLabel>* out, bool end_node);
  // The partial path to the kind-1 callback (event 1), and the final commit (event 2).
  void report_partial_path(bool final);
  void commit_final_path();
  const std::vector<TPathLabel>& partial_path() const { return m_vPartial; }
  const std::vector<TPathLabel>& committed_path() const { return m_vCommitted; }

  // Streaming decisions (streaming.cpp). Sentence commits: the settled sentences of the best
  // path go to `m_vSentPath` and the kind-0 callback (event 0, the final flag), and every token
  // that disagrees with them is dropped.
  void commit_sentences(bool final);
  // The real-time end check: events 3 (leading filler), 4 (first real phone) and 5 (end of the
  // reading, after which the kind-5 callback is unregistered) through the kind-5 callback.
  void real_time_check_end();
  // The garbage-rollback check over the recent words of the best path; it may restart the
  // search after the last good word.
  void check_garbage_rollback();
  // Restarts the search at the filler that follows the link's word; a failure clears the search
  // (its code is kept as `last_error`).
  int rollback_to(const TPathLinkList* link);
  const std::vector<TPathLabel>& sent_path() const { return m_vSentPath; }
  std::size_t seg_score_count() const { return m_mapSegScore.size(); }

  // Viterbi of one HMM over frames [first, end): mixtures over frame(f) (3 x dim values), or
  // rows of the score vector at f + offset when one is set. LOG_ZERO when it cannot be left.
  float score_hmm_range(int first, const sres::hmm_def* hmm, int end,
                        const std::function<const float*(int)>& frame, int offset = 0);

  // Buffer-only results (window slack 0): every HMM node scored over its own frame window,
  // grouped by the node's unit (the end node's unit index gives the list count).
  int end_search_ex(std::vector<std::vector<TPathLabel>>* out, sres::hmm_res_i* set, int offset);
  // The same with frames [0, latest - earliest) of the buffer, one list, no offset.
  int end_search_segments(std::vector<std::vector<TPathLabel>>* out);
  // The score of the triphone "l-c+r" (or a single phone) over frames [first, end) of the buffer.
  float score_label(const char* name, sres::hmm_res_i* set, int first, int end, int offset);
  // Frames buffered since start (window slack 0, or with a resource).
  int buffered_frames() const;

  // State score for the current frame (mixtures or the score row).
  float state_score(const sres::hmm_state* state, const float* row);
  // Log-likelihood of a state's Gaussian mixture over the given feature parts.
  float mixture_score(const sres::hmm_state* state, const float* stat, const float* delta, const float* accel) const;

  // Read access for callers and tests.
  net_head* network() const { return m_pNetwork; }
  float best_score() const { return m_fBestScore; }
  TSearchNode* best_node() const { return m_pBestNode; }
  int received_frames() const { return m_nRecvFrames; }
  int searched_frames() const { return m_nVecIndex; }
  int last_error() const { return m_nError; }
  CSearchInst& inst() { return m_SearchInst; }
  CSearchPath& paths() { return m_SearchPath; }
  // The score row a frame reads in score-vector mode (-1 when none).
  int score_vec_row(int frame, int offset) const;

  // Settings (set_param codes).
  std::int32_t m_nMaxActive = 2000;
  float m_fBeam = 250.0f;
  std::int32_t m_nDim = 13;
  std::int32_t m_nWindowSlack = -1;
  bool m_bPrune = true;
  bool is_buncket_prune = false;
  bool is_dbn_skip = false;
  std::int32_t m_nSkipPhase = 0;
  std::int32_t m_nRowShift = 0;
  bool is_update_dbn_ite = false;
  bool is_cut_exp_phone = false;
  std::int32_t m_nMaxStates = 7;
  float m_fShortRatio = 0.6f;
  float m_fMinAvgScore = -36.8f;
  bool is_get_path_by_sent = false;
  bool is_realtime_decision = false;
  bool is_realtime_give_path = false;
  bool is_realtime_check = false;
  bool is_garbage_rollback = false;
  std::int32_t track_type = 0;
  float cm_threshold = 3.0f;
  std::int32_t m_nCheckPeriod = 10;
  std::int32_t m_nRollbackPeriod = 50;
  std::int32_t m_uDbnOffset = 0;
  std::int32_t m_nFillerFrames = 50;
  std::int32_t m_nSentDone = 2;
  std::int32_t m_nMinSentence = 2;
  bool m_bFillerSent = false, m_bPhoneSent = false, m_bEndSent = false;
  float m_fScale = 1.0f;

 private:
  bool neural() const { return m_pScoreVec != nullptr || m_pDbnIter != nullptr || hidden_mode(); }
  bool hidden_mode() const { return !m_pScoreVec && m_pHidWeights && m_pHidIter; }
  // Copies hidden row `row` into m_vHidden; false when the reader does not hold it.
  bool fetch_hidden_row(int row);
  // Copies score row `row` of the iterator into m_vRow; false when the reader does not hold it.
  bool fetch_dbn_row(int row);
  int dbn_row_of(int frame) const;
  int frame_step();
  float calc_like(int* err);
  void update_node(TSearchNode* node, const float* row, bool* link_failed);
  int propagate_pass(float threshold, bool use_threshold);
  int propagate_node(TSearchNode* node, float threshold, bool use_threshold, int depth);
  void bucket_prune();
  void collect_links();
  void window_prune();
  void fail_clear(int code);
  // Drops the search's nodes and links (the committed path stays).
  void clear_search();
  int column_of(const sres::hmm_state* state) const;

  float* m_pFrameBuf = nullptr;
  float* m_pStatic = nullptr;
  float* m_pDelta = nullptr;
  float* m_pAccel = nullptr;
  std::int32_t m_nRecvFrames = 0;
  bool m_bEnding = false;
  CSearchInst m_SearchInst;
  CSearchPath m_SearchPath;
  std::int32_t m_nFrameBase = 0;
  std::vector<TSearchNode*> m_ppNodeArray;
  std::int32_t m_nVecIndex = 0;
  net_head* m_pNetwork = nullptr;
  TToken* m_pWork = nullptr;
  callback m_fnRealTime = nullptr, m_fnPath = nullptr, m_fnFinal = nullptr, m_fnSent = nullptr;
  void* m_pUserData = nullptr;
  std::vector<TPathLabel> m_vPartial;    // the last partial path
  std::vector<TPathLabel> m_vCommitted;  // the committed final path (kept over start)
  std::int32_t m_nCommitBase = 0;
  std::int32_t m_nCommitMax = 0;
  TSearchNode* best_active_node() const;
  std::vector<float> m_vFilScores;
  std::vector<TPathLabel> m_vSentPath;  // records committed sentence by sentence
  // Free (filler) scores of word segments, by first and last frame.
  std::map<std::pair<int, int>, float> m_mapSegScore;
  std::unique_ptr<viterbi_decode> m_pRescore;  // the rescoring search (made when first needed)
  // Streaming helpers (streaming.cpp).
  void drop_inconsistent_tokens(std::size_t before, const std::vector<TPathLabel>& committed);
  bool check_last_word(const TPathLinkList* last) const;
  // The free score of frames [first, last]; false when it cannot be had (the word is skipped).
  bool free_score(int first, int last, std::vector<float>* frames, float* out);
  void send_event(int event);
  std::int32_t m_nFilState = -1;
  TSearchNode* m_pBestNode = nullptr;
  float m_fBestScore = -1e10f;
  sres::hmm_res_i* m_pModelRes = nullptr;
  score_cache* m_pScoreCache = nullptr;
  std::vector<TSearchNode*> m_pBuckets;
  std::vector<TSearchNode*> m_vDropped;  // bucket pruning's dropped nodes (kept for its capacity)
  std::int32_t m_nBuckets = 0;
  sres::hmm_res_i* m_pHmmSet = nullptr;
  const std::int16_t* m_pStateMap = nullptr;
  int m_nStateMapSize = 0;
  const std::vector<const float*>* m_pScoreVec = nullptr;
  ring_reader<float>* m_pDbnIter = nullptr;
  std::vector<float> m_vRow;  // the iterator's current row
  // Score-vector mode: the row of a frame whose entry the scores' producer has released (null).
  std::vector<float> m_vReleasedRow;
  const float* released_row();
  hid_output* m_pHidWeights = nullptr;
  ring_reader<float>* m_pHidIter = nullptr;
  std::map<int, std::map<int, float>>* m_pHidAux = nullptr;
  std::vector<std::int16_t> m_vHidden;  // current hidden row
  int m_nRowWidth = -1;       // values of the current row (-1: unknown, a bare vector row)
  int m_nError = 0;  // code of a failure that cleared the search
  feature_buffer<float>* m_pFeatures = nullptr;
  int make_features();
  // A copy of the buffered frames (3 x dim values each).
  std::vector<float> feature_copy() const;
  TPathLabel make_label(const net_node& n, int first, int end, float score) const;
  void free_network();
};
