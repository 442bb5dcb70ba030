#pragma once
// `search_state`: what one Viterbi search holds while it runs, apart from its options and its
// scorers: the network copy, the active nodes with their tokens, the path links, the pruning's
// buckets, the current and buffered frames, the paths reported and committed, and the streaming
// decisions' progress. viterbi_decode owns one and is the only code that changes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/decode/decinvoke/decoded_unit.h"
#include "engine/decode/search/net_records.h"
#include "engine/decode/search/paper_window.h"
#include "engine/decode/search/search_records.h"

template <class T>
class feature_buffer;
namespace sres {
struct hmm_state;
}
// The path-label record of the search: the decoders' per-unit record.
using TPathLabel = decinvoke::decoded_unit;

struct search_state {
  struct free_deleter {
    void operator()(float* p) const { std::free(p); }
  };
  // The network this search runs over: a relocated copy of the manager's block.
  std::vector<std::max_align_t> network_block;
  net_head* network = nullptr;  // the copy in network_block, or null
  CSearchInst inst;             // the active nodes and their tokens
  CSearchPath paths;            // the path links (one per HMM exit)
  std::vector<TToken> work;     // one HMM's tokens (max_states; empty before init)
  std::vector<TSearchNode*> node_array;
  std::vector<TSearchNode*> buckets;
  std::vector<TSearchNode*> dropped;  // bucket pruning's dropped nodes (kept for its capacity)
  std::int32_t bucket_count = 0;
  TSearchNode* best_node = nullptr;
  // The frame's states the update may ask the scorer for, listed once each (by state id, the
  // stamp of the frame a state was last listed in) when the scorer scores them together.
  std::vector<const sres::hmm_state*> frame_states;
  std::vector<std::uint32_t> listed;
  std::uint32_t list_stamp = 0;
  paper_window window;      // the active nodes' bound over the paper's words
  int window_reach = -1;    // the last path's farthest word from the window's centre (-1: none)
  float best_score = -1e10f;
  // The current frame, zero-padded: the mixture scorer reads 40 values in aligned 16-byte loads.
  std::unique_ptr<float[], free_deleter> frame;
  std::size_t frame_room = 0;  // values frame holds room for; 0 before start
  std::unique_ptr<feature_buffer<float>> features;  // the buffered frames (window slack 0, or a resource)
  std::int32_t window_slack = -1;
  std::int32_t received = 0;     // frames given since start
  std::int32_t frame_index = 0;  // frames searched since start
  std::int32_t frame_base = 0;   // the first frame's index in the item (a rescoring search's)
  bool ending = false;
  int error = 0;  // code of a failure that cleared the search
  std::vector<TPathLabel> partial;    // the last partial path
  std::vector<TPathLabel> committed;  // the committed final path (kept over start)
  std::int32_t commit_base = 0;
  std::int32_t commit_max = 0;
  std::vector<TPathLabel> sent_path;  // records committed sentence by sentence
  std::vector<float> filler_scores;   // the filler's score of every frame (network scores)
  // Free (filler) scores of word segments, by first and last frame.
  std::map<std::pair<int, int>, float> segment_scores;
  // The streaming decisions' progress: the sentences committed, the events sent.
  std::int32_t sent_done = 2;
  bool filler_sent = false, phone_sent = false, end_sent = false;
};
