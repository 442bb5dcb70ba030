/*
 * Builds HMMs and bound network blocks directly in memory, so that a search can run without a
 * model file or a paper. Calls to model_set::add come first, since the nodes of a net_plan refer
 * to the returned definitions; make_net then lays the plan out as one net_block. The block's nodes
 * keep bare pointers to those definitions, so the model_set has to outlive every block made from
 * it. Vectors of 39 floats, as frame_of returns, serve as means.
 */
#pragma once
// Tests only: small sets of 1-Gaussian HMMs in the image's record layout, and network blocks
// built from a plan of nodes and arcs (start first, end last), for the search and its wrappers.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "engine/decode/search/net_records.h"
#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"

namespace small_search {

inline constexpr float LZ = k_search_log_zero;

// A small set of 1-Gaussian HMMs with chosen transitions, in the image's record layout.
struct model_set {
  struct hmm_rec {
    sres::hmm_def def{};
    std::vector<sres::hmm_state> states;
    std::vector<sres::hmm_state*> state_ptrs;
    std::vector<sres::hmm_mix> mixes;
    std::vector<sres::hmm_mix*> mix_ptrs;
    std::vector<float> trans;
  };
  // A deque, because add hands out the address of a record's def: growing at the end leaves
  // earlier records where they are.
  std::deque<hmm_rec> hmms;
  std::deque<std::vector<float, std::allocator<float>>> keep;
  std::vector<float*> vectors;
  // Runs on across HMMs, so ids are unique in the set: a first HMM with N = 5 takes 0 to 2, the
  // next one starts at 3.
  int next_state = 0;
  ~model_set() {
    for (float* v : vectors) std::free(v);
  }
  // Copies 39 floats from src, which must hold that many, into a zeroed block of 40. The extra
  // float makes it 160 bytes, a multiple of the alignment as aligned_alloc requires.
  float* vec(const float* src) {
    auto* v = static_cast<float*>(std::aligned_alloc(16, 40 * sizeof(float)));
    std::memset(v, 0, 40 * sizeof(float));
    std::memcpy(v, src, 39 * sizeof(float));
    vectors.push_back(v);
    return v;
  }
  // N states; means[j] is the 39-value mean of emitting state j; self/forward log probabilities.
  sres::hmm_def* add(const char* name, int N, const std::vector<std::vector<float>>& means, float self,
                     float fwd, std::vector<float> gconst = {1.0f}) {
    hmms.emplace_back();
    hmm_rec& r = hmms.back();
    copy_field(r.def.name, name);
    r.def.state_count = N;
    // An N x N matrix by rows, with every move impossible until set. For N = 5, index 1 enters
    // state 1 with log probability 0, state 1 has its self loop at 6 and its forward move at 7,
    // and index 19 leads from state 3 to the exit state 4.
    r.trans.assign(N * N, LZ);
    r.trans[0 * N + 1] = 0.0f;
    for (int j = 1; j <= N - 2; ++j) {
      r.trans[j * N + j] = self;
      r.trans[j * N + j + 1] = fwd;
    }
    r.def.transp = r.trans.data();
    r.states.resize(N - 2);
    r.mixes.resize(N - 2);
    std::vector<float> ones(39, 1.0f);
    for (int j = 0; j < N - 2; ++j) {
      sres::hmm_mix& m = r.mixes[j];
      m.term = 0.0f;
      // Short lists are reused in turn, so one mean or one gconst serves all states; neither list
      // may be empty.
      m.gconst = gconst[j % gconst.size()];
      m.mean = vec(means[j % means.size()].data());
      m.ivar = vec(ones.data());
      r.states[j].id = next_state++;
      r.states[j].mix_count = 1;
    }
    // mix_ptrs is filled completely before the next loop takes addresses inside it, because a
    // push_back may move its elements.
    for (int j = 0; j < N - 2; ++j) r.mix_ptrs.push_back(&r.mixes[j]);
    for (int j = 0; j < N - 2; ++j) {
      r.states[j].mixes = &r.mix_ptrs[j];
      r.state_ptrs.push_back(&r.states[j]);
    }
    r.def.states = r.state_ptrs.data();
    return &r.def;
  }
};

// A network block: nodes in the given order (start first, end last) and arcs.
struct net_plan {
  struct node {
    int type;
    const sres::hmm_def* hmm;
    const char* label;
    int begin = 0, end = 0;
    int value = 0;
    int expected = 0;
  };
  struct arc {
    // Indexes into nodes; make_net uses them unchecked.
    int from, to;
    float w;
  };
  std::vector<node> nodes;
  std::vector<arc> arcs;
};

// Owns the single allocation with head, nodes and arcs, so one free releases all three. The nodes'
// label_info pointers lead into infos, which must keep its size once make_net has filled it.
struct net_block {
  net_head* head = nullptr;
  std::vector<node_label_info> infos;
  ~net_block() { std::free(head); }
};

inline std::unique_ptr<net_block> make_net(const net_plan& plan, const std::vector<float>& penalties = {}) {
  auto out = std::make_unique<net_block>();
  const std::size_t nn = plan.nodes.size(), na = plan.arcs.size();
  const std::size_t size = sizeof(net_head) + nn * sizeof(net_node) + na * sizeof(net_arc);
  // Rounded up to a multiple of 16 for aligned_alloc, so 100 would become 112; total_size keeps
  // the unrounded figure.
  const std::size_t alloc = (size + 15) / 16 * 16;
  auto* h = static_cast<net_head*>(std::aligned_alloc(16, alloc));
  std::memset(h, 0, alloc);
  h->total_size = static_cast<std::uint32_t>(size);
  h->version = k_net_version;
  h->node_count = static_cast<int>(nn);
  h->arc_count = static_cast<int>(na);
  h->nodes = reinterpret_cast<net_node*>(h + 1);
  h->arcs = reinterpret_cast<net_arc*>(h->nodes + nn);
  out->infos.resize(nn);
  for (std::size_t i = 0; i < nn; ++i) {
    net_node& n = h->nodes[i];
    init_empty_net_node(&n);
    n.type = plan.nodes[i].type;
    n.hmm = const_cast<sres::hmm_def*>(plan.nodes[i].hmm);
    copy_field(n.label, plan.nodes[i].label);
    copy_field(n.name, plan.nodes[i].label);
    n.begin_frame = plan.nodes[i].begin;
    n.end_frame = plan.nodes[i].end;
    n.value = plan.nodes[i].value;
    n.expected = static_cast<std::uint8_t>(plan.nodes[i].expected);
    n.index = static_cast<int>(i);
    init_label_info(&out->infos[i]);
    // Nodes beyond the end of penalties get 0, so the list may be shorter than the plan.
    out->infos[i].penalty = i < penalties.size() ? penalties[i] : 0.0f;
    n.label_info = &out->infos[i];
  }
  h->start = &h->nodes[0];
  h->end = &h->nodes[nn - 1];
  // Holds the tail of each node's outgoing list, which keeps arcs in plan order. With arcs 0 to 1
  // and 0 to 2, the first becomes node 0's first_out and the second hangs on the first one's
  // next_out.
  std::vector<net_arc*> last(nn, nullptr);
  for (std::size_t k = 0; k < na; ++k) {
    net_arc& a = h->arcs[k];
    a.from = &h->nodes[plan.arcs[k].from];
    a.to = &h->nodes[plan.arcs[k].to];
    a.score = plan.arcs[k].w;
    if (last[plan.arcs[k].from]) last[plan.arcs[k].from]->next_out = &a;
    else a.from->first_out = &a;
    last[plan.arcs[k].from] = &a;
  }
  out->head = h;
  return out;
}

inline std::vector<float> frame_of(float v) { return std::vector<float>(39, v); }

}  // namespace small_search
