#pragma once
// The backward pass: from the word-end records of the forward pass to a word lattice. Nodes are
// words ending at known frames; expanding a node finds the words that may precede it, moves the
// boundary to the best frame of a small window while rescoring the word with the cross-word
// triphones of its real neighbours, and scores the predecessor with the backward trigram model.
// Silence is absorbed into the arcs. The finished lattice is numbered in time order, given arc
// posteriors, and read out as arrays and as the best path.
#include <cstdint>

#include "engine/trellis/decoder/dec_types.h"

namespace trellis {

// Fixed work stores of the backward pass.
constexpr int32_t kMaxCand = 400;
constexpr int32_t kMaxGroups = 120;
constexpr int32_t kMaxChain = 1024;
constexpr int32_t kTimeBucketFrames = 800;
constexpr int32_t kMaxTimeBuckets = 2048;
constexpr int32_t kSortStack = 800;
constexpr int32_t kNodeBeam = 48640;          // 190 nat
constexpr int32_t kNewPerBucket = 2000;
constexpr int32_t kAgendaPerBucket = 150;
constexpr int32_t kOnePhonePenalty = 2560;

// ---- nodes, arcs and lists (lattice_graph.cpp) --------------------------------------------

trvd_lat_wnode* new_node(trvd_inst* r);
// An arc appended to the from-node's out-list and the to-node's in-list.
trvd_lat_warc* new_arc(trvd_inst* r, trvd_lat_wnode* from, trvd_lat_wnode* to, int32_t ac, int32_t lm);
// Deletes a node with its arcs; a to-node left without in-arcs and a from-node left without
// out-arcs go with it.
void delete_node(trvd_inst* r, trvd_lat_wnode* n);
// Into the new-node list or the agenda, before the first node whose total it reaches.
void insert_sorted(trvd_inst* r, int32_t list, trvd_lat_wnode* n);
void remove_from_list(trvd_inst* r, trvd_lat_wnode* n);
// Keeps per time bucket of 800 frames the first node and those within 190 nat of it, at most
// `per_bucket` nodes; deletes the others.
void prune_list(trvd_inst* r, int32_t list, int32_t per_bucket);
// After an expansion: pruning, recombination with the agenda, agenda order.
void merge_new_nodes(trvd_inst* r);

// ---- buckets and expansions (lattice_build.cpp) -------------------------------------------

// What the fixed work stores could not hold during one pass: candidates beyond 400 (or of a
// phone beyond 120), left-context groups beyond the 1024 chain records. Reported in one line.
struct Dropped {
  int32_t candidates = 0;
  int32_t groups = 0;
};

// The records of frames 0 to m_nFrameNum (all but the list's head), per frame sorted by
// pronunciation.
void build_buckets(trvd_inst* r);
// The record of pronunciation p in the bucket of frame f (the later of two silence records).
trvd_word_end* find_record(const trvd_inst* r, int32_t f, int32_t p);
void expand_word(trvd_inst* r, trvd_lat_wnode* x, Dropped* dropped = nullptr);
void expand_silence(trvd_inst* r, trvd_lat_wnode* x, Dropped* dropped = nullptr);
void connect_start(trvd_inst* r, trvd_lat_wnode* x);
// TrellisProcessBackWard: the whole pass, the output lattice and the posteriors.
void process_backward(trvd_inst* r);

// ---- output (lattice_out.cpp) -------------------------------------------------------------

// Numbers the nodes reachable from the start in time order and writes the output records.
void build_output(trvd_inst* r);
void compute_posteriors(trvd_inst* r);
// The best path: 0, or 1 with *count 0 without a lattice. *count in: capacity (0 = 200).
int get_result(trvd_inst* r, trvd_word_result* out, int32_t* count);
// Returns the lattice's objects to their pools and frees the output.
void release_lattice(trvd_inst* r);

}  // namespace trellis
