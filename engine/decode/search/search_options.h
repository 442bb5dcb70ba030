#pragma once
// The Viterbi search's options: the beam and pruning of every frame and the streaming decisions'
// bounds, one record registered under the decoding module's [sub_module\search] (each key may be
// left out and keeps the value below; a category's unit may set any of them), and the switches
// the sub-module that runs the search turns on from its own records (search_modes). The search's
// state (its tokens, path links and buffers) is viterbi_decode's and is none of these.
#include "engine/framework/cfg_keys.h"

struct search_options {  // [sub_module\search]
  int max_active = 2000;      // bucket pruning keeps about this many nodes a frame
  float beam_width = 250.0f;  // a node this far below the frame's best is dropped (natural log)
  int word_window = 12;       // a node more words than this from the best node's word is dropped (0: no window)
  int max_states = 7;         // tokens a node holds: the most states an HMM of the network may have
  bool prune = true;          // the beam prunes (without bucket pruning)
  int check_period = 10;      // frames between two streaming checks (0: none)
  int rollback_period = 50;   // frames between two garbage-rollback checks (0: none)
  int filler_frames = 50;     // a leading filler longer than this is reported
  int min_sentence = 2;       // the sentence from which settled sentences are committed
  float short_ratio = 0.6f;   // the last word is credible with fewer of its phones this short
  float min_avg_score = -36.8f;  // ... and a mean frame score at least this

  // Every key optional, with the value above for its default.
  void register_keys(cfg_keys k);
};

// What the running sub-module asks of the search (from its own records' keys).
struct search_modes {
  bool bucket_prune = false;        // prune by score buckets, at most max_active nodes
  bool cut_exp_phone = false;       // the best path's end is trimmed
  bool realtime_decision = false;   // the final path is committed as it settles
  bool realtime_give_path = false;  // partial paths every check period
  bool realtime_check = false;      // the end of the reading is checked every check period
  bool path_by_sentence = false;    // settled sentences are committed every check period
  bool garbage_rollback = false;    // filler runs roll the position back (with partial paths)
  int track_type = 0;               // the rollback's rules: 1 easy, else hard
  float cm_threshold = 3.0f;        // the margin a frame over the filler score a rollback needs
};

inline void search_options::register_keys(cfg_keys k) {
  const search_options d;
  k.add_optional("max_active", &max_active, d.max_active, "nodes bucket pruning keeps a frame").at_least(1);
  k.add_optional("beam_width", &beam_width, d.beam_width,
                 "a node this far below the frame's best score is dropped (natural log)")
      .at_least(0);
  k.add_optional("word_window", &word_window, d.word_window,
                 "a node of a paper word more words than this ahead of or behind the frame's best node's word is "
                 "dropped (0: no window)")
      .at_least(0);
  k.add_optional("max_states", &max_states, d.max_states,
                 "tokens a search node holds: the most states an HMM of the network may have")
      .at_least(2);
  k.add_optional("prune", &prune, d.prune, "the beam prunes every frame (bucket pruning aside)");
  k.add_optional("check_period", &check_period, d.check_period,
                 "frames between two streaming checks (partial path, end of reading, sentences; 0: none)")
      .at_least(0);
  k.add_optional("rollback_period", &rollback_period, d.rollback_period,
                 "frames between two garbage-rollback checks (0: none)")
      .at_least(0);
  k.add_optional("filler_frames", &filler_frames, d.filler_frames,
                 "a leading filler of more frames is reported as the reader's silence")
      .at_least(0);
  k.add_optional("min_sentence", &min_sentence, d.min_sentence,
                 "settled sentences are committed from this sentence on")
      .at_least(0);
  k.add_optional("short_ratio", &short_ratio, d.short_ratio,
                 "the last word ends the reading when fewer than this share of its phones are under 6 frames")
      .within(0, 1);
  k.add_optional("min_avg_score", &min_avg_score, d.min_avg_score,
                 "... and its mean frame score is at least this (log-likelihood)")
      .within(-1000, 0);
}
