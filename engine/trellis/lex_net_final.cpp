// LexNet: the final breadth-first arrays, the silence networks, and the temporary tree rebuilt
// from the final arrays for appending.
#include <cstdio>

#include "engine/trellis/ac_view.h"
#include "engine/trellis/lex_net.h"
#include "engine/trellis/lex_net_internal.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"

namespace trellisres {

int32_t LexNet::build_final_tree() {
  if (!root_) {
    std::printf("LexNet::BuildFinalTree temp tree is NULL!\n");
    return kFormat;
  }
  // Numbering pass, breadth first. A branching node gives each successor its own look-ahead
  // index; a single successor inherits the node's.
  std::vector<TempNode*> order{root_};
  int32_t la_count = 1;
  int32_t leaves = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    TempNode* n = order[i];
    n->final_index = static_cast<int32_t>(i);
    if (n->succ_count == 0) ++leaves;
    int32_t listed = 0;
    for (TempNode* c = n->first_child; c; c = c->next_sibling) {
      c->parent_final = n->final_index;
      if (n->succ_count > 1) {
        c->la = la_count++;
        c->parent_la = n->la;
      } else {
        c->la = n->la;
        c->parent_la = n->la;
      }
      order.push_back(c);
      ++listed;
    }
    // Successor counts are int16 in the final arrays.
    if (listed != n->succ_count || listed > INT16_MAX) {
      std::printf("LexNet::BuildFinalTree child number is wrong!\n");
      return kFormat;
    }
  }
  const int32_t P = dict_ ? dict_->prn_count() : 0;
  if (leaves + trvd::RESERVED_WORDS != P) {
    std::printf("LexNet::BuildFinalTree [ERROR] iLeafNum = %d, m_pDictResNum = %d\n", leaves, P);
    return kFormat;
  }

  // Filling pass in the same order. Only successors of a branching node own a LaNode.
  std::vector<trvd::LexNode> nodes(order.size(), trvd::LexNode{});
  std::vector<trvd::LaNode> la(la_count, trvd::LaNode{trvd::NO_SCORE, 0});
  la[0].parent = root_->parent_la;
  for (std::size_t i = 0; i < order.size(); ++i) {
    TempNode* n = order[i];
    trvd::LexNode& out = nodes[i];
    out.index = static_cast<int32_t>(i);
    if (n == root_) {
      out.state = out.state2 = -1;
      out.parent = -1;
    } else {
      out.type = n->type;
      out.parent = n->parent_final;
      out.state = n->state;
      out.state2 = n->state2;
      out.centre = n->centre;
      out.context = n->right >= 0 ? n->right : (n->left >= 0 ? n->left : 0);
      if (n->centre >= 0) {
        out.self_cost = n->self_cost;
        out.exit_cost = n->exit_cost;
      }
    }
    out.succ_count = static_cast<int16_t>(n->succ_count);
    if (n->first_child) {
      out.first_succ = n->first_child->final_index;
    } else {
      out.first_succ = n->prn;
      dict_->set_leaf(n->prn, out.index);
    }
    out.look_ahead = n->la;
    if (n->la != -1) la[n->la].parent = n->parent_la;
    if (n->succ_count <= 1 && n->first_child) n->first_child->la = n->first_child->parent_la = -1;
  }
  for (TempNode* n : order) pool_->give(n);
  root_ = nullptr;

  // Each pronunciation takes the look-ahead index of the nearest owning node above its leaf.
  for (int32_t p = trvd::RESERVED_WORDS; p < P; ++p) {
    const int64_t N = static_cast<int64_t>(nodes.size());
    int32_t node = dict_->prn(p)->leaf;
    for (int64_t steps = 0; node >= 0 && node < N && nodes[node].look_ahead == -1 && steps < N; ++steps) {
      node = nodes[node].parent;
    }
    dict_->set_look_ahead(p, node >= 0 && node < N ? nodes[node].look_ahead : -1);
  }
  nodes_ = std::move(nodes);
  la_ = std::move(la);
  final_valid_ = true;
  return kOk;
}

// The silence networks over the n states of "sil": entry 0, states 1 ... n, exit n + 1; state
// and transition ids from sil-sil+sil, costs from the context-independent "sil" model.
int32_t LexNet::build_silence() {
  AcView view(ac_, phones_);
  AcTriphoneModel model{};
  trvd::AcHmm h{};
  if (sil_ < 0 || !view.triphone(sil_, sil_, sil_, &model) || !view.hmm(sil_, &h)) return kFormat;
  const int32_t n = h.state_count;
  std::vector<uint16_t> state(n), trans(n), self(n), exit(n);
  for (int32_t j = 0; j < n; ++j) {
    if (!view.state_id(model.tri, j, &state[j]) || !view.trans_id(model.tri, j, &trans[j]) ||
        !view.self_cost(h, j, &self[j]) || !view.exit_cost(h, j, &exit[j])) {
      return kFormat;
    }
  }
  const int32_t S = n + 2;
  const int32_t A = 2 * n + 1;
  auto make = [&](bool forward) {
    SilNet net;
    net.nodes.assign(S, trvd::LexNode{});
    net.targets.assign(A, 0);
    net.costs.assign(A, 0);
    trvd::LexNode& entry = net.nodes[0];
    entry.index = 0;
    entry.state = entry.state2 = -1;
    entry.succ_count = 1;
    entry.first_succ = 0;
    entry.parent = -1;
    net.targets[0] = 1;
    net.costs[0] = forward ? 0 : static_cast<int16_t>(exit[n - 1]);
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t s = forward ? k - 1 : n - k;  // the state of node k
      trvd::LexNode& node = net.nodes[k];
      node.index = k;
      node.state = static_cast<int16_t>(state[s]);
      node.state2 = static_cast<int16_t>(trans[s]);
      node.self_cost = static_cast<int16_t>(self[s]);
      node.exit_cost = static_cast<int16_t>(exit[s]);
      node.centre = static_cast<int16_t>(sil_);
      node.succ_count = 2;
      node.first_succ = 1 + 2 * (k - 1);
      node.parent = forward ? k - 1 : -1;
      node.look_ahead = -1;
      net.targets[node.first_succ] = k;
      net.costs[node.first_succ] = static_cast<int16_t>(self[s]);
      net.targets[node.first_succ + 1] = k + 1;
      if (forward) {
        net.costs[node.first_succ + 1] = static_cast<int16_t>(exit[s]);
      } else {
        net.costs[node.first_succ + 1] = s > 0 ? static_cast<int16_t>(exit[s - 1]) : int16_t{0};
      }
    }
    trvd::LexNode& out = net.nodes[n + 1];
    out.index = n + 1;
    out.state = out.state2 = -1;
    return net;
  };
  if (n == 0) return kFormat;
  fwd_ = make(true);
  bwd_ = make(false);
  return kOk;
}

// Back from the final arrays to a temporary tree, breadth first from node 0; each node hangs
// under the node its parent index names. A node reached twice, or a parent not yet rebuilt,
// ends the rebuild (-1).
int32_t LexNet::rebuild_temp_tree() {
  const int32_t N = static_cast<int32_t>(nodes_.size());
  if (N == 0) return kFormat;
  std::vector<TempNode*> temp(N, nullptr);
  std::vector<int32_t> queue{0};
  std::vector<bool> seen(N, false);
  seen[0] = true;
  root_ = pool_->take();
  root_->type = -1;
  root_->final_index = 0;
  root_->la = 0;
  root_->parent_la = -1;
  temp[0] = root_;
  for (std::size_t qi = 0; qi < queue.size(); ++qi) {
    const trvd::LexNode& f = nodes_[queue[qi]];
    if (qi > 0) {
      if (f.parent < 0 || f.parent >= N || !temp[f.parent]) {
        release_temp_tree();
        return kFormat;
      }
      TempNode* t = pool_->take();
      t->type = f.type;
      t->final_index = f.index;
      t->parent_final = f.parent;
      t->la = f.look_ahead;
      t->centre = f.centre;
      t->state = f.state;
      t->state2 = f.state2;
      t->self_cost = f.self_cost;
      t->exit_cost = f.exit_cost;
      t->left = (f.type == trvd::LEX_INNER || f.type == trvd::LEX_LAST) ? f.context : int16_t{-1};
      t->right = (f.type == trvd::LEX_INNER || f.type == trvd::LEX_FIRST) ? f.context : int16_t{-1};
      if (f.succ_count == 0) t->prn = f.first_succ;
      temp[f.parent]->attach(t);
      temp[queue[qi]] = t;
    }
    for (int32_t s = f.first_succ; f.succ_count > 0 && s < f.first_succ + f.succ_count; ++s) {
      if (s < 0 || s >= N || seen[s]) {
        release_temp_tree();
        return kFormat;
      }
      seen[s] = true;
      queue.push_back(s);
    }
  }
  return kOk;
}

}  // namespace trellisres
