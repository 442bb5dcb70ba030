#pragma once
// `viterbi_decode`: the built-in frame-synchronous token-passing Viterbi search over one decoding
// network of the network manager. Per frame it scores the HMM states of the active nodes (through
// its frame scorer: Gaussian mixtures over the frame's features, or the network's scores), advances
// the tokens inside the HMMs, passes tokens across arcs, prunes (beam, frame windows, buckets) and
// records every HMM exit as a path link; links no token reaches are collected every 50th frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/decode/search/frame_scorer.h"
#include "engine/decode/search/gmm_frame_scorer.h"
#include "engine/decode/search/hidden_frame_scorer.h"
#include "engine/decode/search/net_records.h"
#include "engine/decode/search/net_row_scorer.h"
#include "engine/decode/search/search_options.h"
#include "engine/decode/search/search_records.h"
#include "engine/decode/search/search_state.h"

#include "engine/decode/decinvoke/decoded_unit.h"

struct score_cache;
struct hid_output;
template <class T>
class feature_buffer;
template <class T>
class data_buffer;
template <class T>
class ring_reader;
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

  int init();
  // The decoder wrapper's integer options, forwarded from its own (its interface passes every
  // code it does not keep itself here): 81 max_active, 82 beam_width, 83 max_states (at least 2; the nodes
  // start afresh), 84 prune, 86 feature_dim, 88 short_ratio in hundredths, 89 -min_avg_score,
  // 96 neural frames every second frame, 100 cut_exp_phone, 101 bucket_prune, 102 the reader
  // follows the current row, 103 skip phase, 104 row shift; 85 and 87 are taken and ignored.
  int set_param(int code, std::int32_t value);
  // The search's options (a new max_states starts the nodes afresh, as code 83 does); the engine's
  // own code sets them here, by their fields.
  const search_options& options() const { return options_; }
  int set_options(const search_options& options);
  // The node beam alone (search_options::beam_width).
  void set_beam_width(float beam) { options_.beam_width = beam; }
  // Keeps the set; map is its state-id to score-column map (null: the id is the column).
  void set_hmm_set(sres::hmm_res_i* set, const std::int16_t* state_map = nullptr, int map_size = 0);
  // The frame scorer is chosen by what is given: a list of the network's score rows first, then
  // its output layer with hidden rows, then a reader of its score rows, else the mixtures.
  // Score-vector mode: one row of state scores per score frame.
  void set_score_vector(const std::vector<const float*>* rows);
  void set_callback(int kind, callback fn, void* user);
  // Iterator mode: the source's "dbn_score" frame reader (kept unless one is set); 0x80000000
  // with a log line when the source gives none.
  int set_dbn_res(data_buffer<float>* source);
  // Hidden-data mode: the output-layer object (code 27), the hidden-row reader (28/29) and the
  // row cache shared with the module (code 30: score row -> column -> score).
  void set_hid_weights(hid_output* weights);
  int set_hidden_data_buf(data_buffer<float>* source);
  void set_hid_iter(ring_reader<float>* reader);
  void set_hid_aux(std::map<int, std::map<int, float>>* cache) { hidden_.set_row_cache(cache); }
  // The reader directly (the wrapper's code 14).
  void set_dbn_iter(ring_reader<float>* reader);
  void set_score_cache(score_cache* cache) { source.cache = cache; }
  void set_scale(float scale) { source.score_scale = scale; }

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
  const std::vector<TPathLabel>& partial_path() const { return state_.partial; }
  const std::vector<TPathLabel>& committed_path() const { return state_.committed; }

  // Streaming decisions (streaming.cpp). Sentence commits: the settled sentences of the best
  // path go to the sentence path and the kind-0 callback (event 0, the final flag), and every token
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
  const std::vector<TPathLabel>& sent_path() const { return state_.sent_path; }
  std::size_t seg_score_count() const { return state_.segment_scores.size(); }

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

  // The scorer the search's frames go through.
  const frame_scorer& scorer() const { return *scorer_; }

  // Read access for callers and tests.
  net_head* network() const { return state_.network; }
  float best_score() const { return state_.best_score; }
  TSearchNode* best_node() const { return state_.best_node; }
  int received_frames() const { return state_.received; }
  int searched_frames() const { return state_.frame_index; }
  int last_error() const { return state_.error; }
  // The farthest, in words, that the last best path lay from the window's centre (-1: no window).
  int window_reach() const { return state_.window_reach; }
  CSearchInst& inst() { return state_.inst; }
  CSearchPath& paths() { return state_.paths; }
  // The score row a frame reads in score-vector mode (-1 when none).
  int score_vec_row(int frame, int offset) const;

  // What the running sub-module turns on.
  search_modes modes;
  // What the frame scorers read (set_param codes and the setters above).
  frame_source source;

 private:
  search_options options_;
  search_state state_;
  // The token run a node holds (at least 2, else invalid_arg): a new count starts the nodes afresh.
  int set_max_states(int states);
  int frame_step();
  float calc_like(int* err);
  void update_node(TSearchNode* node, bool* link_failed);
  // The frame's states the update may ask for, given to the scorer together.
  void list_frame_states();
  // The scorer of what was given (the setters' order of choice).
  void choose_scorer();
  gmm_frame_scorer gmm_{&source};
  net_row_scorer rows_{&source};
  hidden_frame_scorer hidden_{&source};
  frame_scorer* scorer_ = &gmm_;
  const sres::hmm_state* filler_ = nullptr;  // the "fil" model's first state (with a resource)
  int propagate_pass(float threshold, bool use_threshold);
  int propagate_node(TSearchNode* node, float threshold, bool use_threshold, int depth);
  void bucket_prune();
  void collect_links();
  void window_prune();
  void fail_clear(int code);
  // Drops the search's nodes and links (the committed path stays).
  void clear_search();

  // A frame's values: source.feature_dim statics, then as many deltas and accelerations.
  int frame_values() const { return 3 * source.feature_dim; }
  // Makes the frame's room for frame_values() values (zeros), at least the scorer's 40.
  void make_frame_room();
  callback real_time_fn_ = nullptr, path_fn_ = nullptr, final_fn_ = nullptr, sent_fn_ = nullptr;
  void* user_data_ = nullptr;
  TSearchNode* best_active_node() const;
  std::unique_ptr<viterbi_decode> rescore_;  // the rescoring search (made when first needed)
  // Streaming helpers (streaming.cpp).
  void drop_inconsistent_tokens(std::size_t before, const std::vector<TPathLabel>& committed);
  bool check_last_word(const TPathLinkList* last) const;
  // The free score of frames [first, last]; false when it cannot be had (the word is skipped).
  bool free_score(int first, int last, std::vector<float>* frames, float* out);
  void send_event(int event);
  sres::hmm_res_i* model_res_ = nullptr;
  int make_features();
  // A copy of the buffered frames (3 x dim values each).
  std::vector<float> feature_copy() const;
  TPathLabel make_label(const net_node& n, int first, int end, float score) const;
  void free_network();
};
