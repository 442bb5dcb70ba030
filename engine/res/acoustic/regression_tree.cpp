// The regression-class tree: statistics of the Gaussians, clusters, the splits and the class
// marks (see regression_tree.h).
#include "engine/res/acoustic/regression_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"

namespace sres {

namespace reg_tree {

namespace {

constexpr int k_refine_passes = 499;
constexpr double k_refine_gain = 1e-12;

// The memory comes zeroed from calloc, so these vectors must go back through std::free, as
// free_nodes and free_stats do.
float* new_vector(std::size_t n) { return static_cast<float*>(std::calloc(n ? n : 1, sizeof(float))); }

// Distance over the first dim - 1 dimensions, accumulated in single precision.
float distance(const float* a, const float* b, std::uint32_t dim) {
  float sum = 0.0f;
  // d + 1 < dim avoids dim - 1, which would wrap for an unsigned 0. With dim 3, (1, 2, 9) and (4,
  // 6, 0) are sqrt(9 + 16) = 5 apart; the third value does not count.
  for (std::uint32_t d = 0; d + 1 < dim; ++d) {
    const float x = a[d] - b[d];
    sum += x * x;
  }
  return std::sqrt(sum);
}

// Derives each mixture's sums from its mean and variance, weighted by state occupancy times
// mixture weight. Existing statistics are kept, so an occupancy set later does not reach them
// until they are freed and built again. A state without occupancy gets none.
void prepare_stats(hmm_state* st, std::uint32_t dim) {
  for (std::uint32_t x = 0; x < st->mix_count; ++x) {
    hmm_mix* mx = st->mixes[x];
    if (!mx || mx->stats || !(st->occupancy > 0.0f)) continue;
    const float w = mx->term == k_log_zero ? 0.0f : std::exp(mx->term);
    auto* s = new gauss_stats{new_vector(dim), new_vector(dim), st->occupancy * w};
    for (std::uint32_t d = 0; d < dim; ++d) {
      s->sum_x[d] = s->occupancy * mx->mean[d];
      // The second moment is variance plus squared mean. With occupancy 2, mean 3 and ivar 0.25,
      // sum_x is 6 and sum_x2 is 2 * (4 + 9) = 26, from which cluster_stats regains the variance
      // (26 - 36 / 2) / 2 = 4.
      s->sum_x2[d] = s->occupancy * (1.0f / mx->ivar[d] + mx->mean[d] * mx->mean[d]);
    }
    mx->stats = s;
  }
}

reg_cluster* new_cluster(std::uint32_t dim, std::int16_t class_index) {
  auto* c = new reg_cluster{};
  c->mean = new_vector(dim);
  c->var = new_vector(dim);
  c->class_index = class_index;
  return c;
}

reg_node* new_node(reg_cluster* c, reg_node* parent) {
  auto* n = new reg_node{};
  n->cluster = c;
  n->parent = parent;
  c->node = n;
  return n;
}

// Mean, variance and occupancy of a cluster from its members' statistics; a cluster without any
// keeps occupancy 0 and zero vectors.
void cluster_stats(reg_cluster* c, std::uint32_t dim) {
  std::vector<double> s1(dim, 0.0), s2(dim, 0.0);
  double w = 0.0;
  int members = 0;
  for (const gauss_node* g = c->list; g; g = g->next) {
    // Members without statistics count too, so the size test in pick_leaf sees the whole list.
    ++members;
    const auto* s = static_cast<const gauss_stats*>(g->mix->stats);
    if (!s) continue;
    w += s->occupancy;
    for (std::uint32_t d = 0; d < dim; ++d) {
      s1[d] += s->sum_x[d];
      s2[d] += s->sum_x2[d];
    }
  }
  c->members = members;
  c->occupancy = static_cast<float>(w);
  for (std::uint32_t d = 0; d < dim; ++d) {
    c->mean[d] = w > 0.0 ? static_cast<float>(s1[d] / w) : 0.0f;
    c->var[d] = w > 0.0 ? static_cast<float>((s2[d] - s1[d] * s1[d] / w) / w) : 0.0f;
  }
}

// Reads c->mean, so cluster_stats has to run first. The result is a sum weighted by occupancy, not
// an average, so heavily occupied clusters tend to be split earlier.
void cluster_distortion(reg_cluster* c, std::uint32_t dim) {
  float sum = 0.0f;
  for (const gauss_node* g = c->list; g; g = g->next) {
    const auto* s = static_cast<const gauss_stats*>(g->mix->stats);
    if (s) sum += distance(g->mix->mean, c->mean, dim) * s->occupancy;
  }
  c->distortion = sum;
}

// In order (left, node, right): the leaf of the largest distortion among those with more than
// `min_members` members and some occupancy.
void pick_leaf(reg_node* n, int min_members, reg_node** best) {
  if (!n) return;
  pick_leaf(n->left, min_members, best);
  const reg_cluster* c = n->cluster;
  // Children are made in pairs, so a missing left means a leaf. Of equal distortions the leftmost
  // leaf wins.
  if (!n->left && c->members > min_members && c->occupancy > 0.0f &&
      (!*best || c->distortion > (*best)->cluster->distortion))
    *best = n;
  pick_leaf(n->right, min_members, best);
}

// The members nearer to plus (strictly) and the rest, as two lists.
void assign(gauss_node* list, const float* plus, const float* minus, std::uint32_t dim, gauss_node** p, gauss_node** m) {
  *p = *m = nullptr;
  // Relinks the nodes in place, so next is read before it is overwritten and the old list must not
  // be used afterwards. Pushing at the front reverses the order within each side.
  for (gauss_node* g = list; g;) {
    gauss_node* next = g->next;
    gauss_node** side = distance(g->mix->mean, plus, dim) < distance(g->mix->mean, minus, dim) ? p : m;
    g->next = *side;
    *side = g;
    g = next;
  }
}

// A centroid moved to its members' summed sums of x over their summed occupancies.
void move_centroid(const gauss_node* list, float* centroid, std::uint32_t dim) {
  std::vector<double> s1(dim, 0.0);
  double w = 0.0;
  for (const gauss_node* g = list; g; g = g->next) {
    const auto* s = static_cast<const gauss_stats*>(g->mix->stats);
    if (!s) continue;
    w += s->occupancy;
    for (std::uint32_t d = 0; d < dim; ++d) s1[d] += s->sum_x[d];
  }
  // A side without occupancy keeps its centroid, which avoids a division by zero.
  if (w > 0.0)
    for (std::uint32_t d = 0; d < dim; ++d) centroid[d] = static_cast<float>(s1[d] / w);
}

// Adds to *w without resetting it, so one w started at 0 collects the occupancy of both sides.
double weighted_distortion(const gauss_node* list, const float* centroid, std::uint32_t dim, double* w) {
  double sum = 0.0;
  for (const gauss_node* g = list; g; g = g->next) {
    const auto* s = static_cast<const gauss_stats*>(g->mix->stats);
    if (!s) continue;
    sum += static_cast<double>(distance(g->mix->mean, centroid, dim)) * s->occupancy;
    *w += s->occupancy;
  }
  return sum;
}

// Back into one list (order kept within each side).
gauss_node* join(gauss_node* a, gauss_node* b) {
  if (!a) return b;
  gauss_node* tail = a;
  while (tail->next) tail = tail->next;
  tail->next = b;
  return a;
}

// Splits a leaf in two by alternating between assigning members to the nearer centroid and moving
// the centroids. The leaf becomes an inner node whose children get next_class and next_class + 1.
void split(reg_node* leaf, std::uint32_t dim, std::int16_t next_class) {
  reg_cluster* c = leaf->cluster;
  std::vector<float> plus(dim), minus(dim);
  for (std::uint32_t d = 0; d < dim; ++d) {
    // Mean 1 and variance 0.5 start the centroids at 1.1 and 0.9. If the variance is zero
    // throughout, the distances tie and the first pass puts all members on the minus side.
    plus[d] = c->mean[d] + 0.2f * c->var[d];
    minus[d] = c->mean[d] - 0.2f * c->var[d];
  }
  gauss_node* list = c->list;
  gauss_node *p = nullptr, *m = nullptr;
  double before = static_cast<double>(c->distortion) + k_refine_gain;
  for (int pass = 0; pass < k_refine_passes; ++pass) {
    assign(list, plus.data(), minus.data(), dim, &p, &m);
    move_centroid(p, plus.data(), dim);
    move_centroid(m, minus.data(), dim);
    double w = 0.0;
    const double sum = weighted_distortion(p, plus.data(), dim, &w) + weighted_distortion(m, minus.data(), dim, &w);
    const double now = w > 0.0 ? sum / w : 0.0;
    // assign takes a single list, so the sides are joined before the next pass or the final
    // assignment.
    list = join(p, m);
    if (before - now <= k_refine_gain) break;
    before = now;
  }
  // The centroids moved after the last assignment, so the members are assigned once more to match
  // them.
  assign(list, plus.data(), minus.data(), dim, &p, &m);
  // The list nodes now belong to the children; left here as well, they would be deleted twice by
  // free_nodes.
  c->list = nullptr;
  reg_cluster* left = new_cluster(dim, next_class);
  reg_cluster* right = new_cluster(dim, static_cast<std::int16_t>(next_class + 1));
  left->list = p;
  right->list = m;
  for (reg_cluster* side : {left, right}) {
    cluster_stats(side, dim);
    cluster_distortion(side, dim);
  }
  leaf->left = new_node(left, leaf);
  leaf->right = new_node(right, leaf);
}

// Only leaves hold members, so a mixture gets the class of the leaf that its list node ended in.
void mark(reg_node* n) {
  if (!n) return;
  if (!n->left) {
    for (gauss_node* g = n->cluster->list; g; g = g->next) g->mix->reg_class = n->cluster->class_index;
    return;
  }
  mark(n->left);
  mark(n->right);
}

// Deletes the list nodes but not the mixtures they point to.
void free_nodes(reg_node* n) {
  if (!n) return;
  free_nodes(n->left);
  free_nodes(n->right);
  if (reg_cluster* c = n->cluster) {
    std::free(c->mean);
    std::free(c->var);
    for (gauss_node* g = c->list; g;) {
      gauss_node* next = g->next;
      delete g;
      g = next;
    }
    delete c;
  }
  n->word = nullptr;
  delete n;
}

}  // namespace

// Gathers the Gaussians into one or two starting leaves, then splits the leaf of largest
// distortion until the wanted number is reached or none qualifies. Returns the highest class
// number. It overwrites set->reg_tree, so an earlier tree must be freed first.
int build(hmm_set_head* set, hmm_def* non_speech, std::int32_t classes) {
  const std::uint32_t dim = set->vec_size;
  std::unordered_set<const hmm_state*> quiet;
  // State indices stop two short of state_count: a count of 5 gives 0 to 2. Collecting these
  // states first sends a state shared with another HMM to the non-speech list, whichever HMM is
  // met first.
  if (non_speech && non_speech->states)
    for (std::uint32_t s = 0; s + 2 < non_speech->state_count; ++s) quiet.insert(non_speech->states[s]);
  gauss_node *speech = nullptr, *other = nullptr;
  std::unordered_set<const hmm_state*> seen;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    hmm_def* hmm = set->hmms[h];
    for (std::uint32_t s = 0; hmm->states && s + 2 < hmm->state_count; ++s) {
      hmm_state* st = hmm->states[s];
      if (!st || !seen.insert(st).second) continue;  // a shared state counts once
      prepare_stats(st, dim);
      gauss_node*& list = quiet.count(st) ? other : speech;
      for (std::uint32_t x = 0; x < st->mix_count; ++x)
        list = new gauss_node{list, hmm->name, static_cast<std::int32_t>(s), 0, static_cast<std::int32_t>(x), st->mixes[x]};
    }
  }
  reg_cluster* a = new_cluster(dim, 1);
  a->list = speech;
  cluster_stats(a, dim);
  cluster_distortion(a, dim);
  reg_node* root;
  std::int16_t next_class = 2;
  int splits = 1;
  if (other) {
    reg_cluster* b = new_cluster(dim, 2);
    b->list = other;
    cluster_stats(b, dim);
    cluster_distortion(b, dim);
    // The root is only a joint here: class 1, no members and zero vectors, with non-speech as
    // class 2 on its left and speech as class 3 on its right.
    root = new_node(new_cluster(dim, 1), nullptr);
    root->left = new_node(b, root);
    root->right = new_node(a, root);
    a->class_index = 3;
    next_class = 4;
    splits = 2;
  } else {
    root = new_node(a, nullptr);
  }
  // With dim 39 a leaf needs at least 118 members to be split.
  const int min_members = 3 * static_cast<int>(dim);
  // splits counts the leaves; each round adds one and uses up two class numbers. With non-speech
  // states and classes 4, two rounds hand out 4 to 7 and 7 is returned.
  for (; splits < classes; ++splits) {
    reg_node* leaf = nullptr;
    pick_leaf(root, min_members, &leaf);
    if (!leaf) break;
    split(leaf, dim, next_class);
    next_class = static_cast<std::int16_t>(next_class + 2);
  }
  set->reg_tree = root;
  mark(root);
  return next_class - 1;
}

// A repeated call finds a null tree and does nothing. The reg_class marks in the mixtures stay.
void free_tree(hmm_set_head* set) {
  if (!set) return;
  free_nodes(static_cast<reg_node*>(set->reg_tree));
  set->reg_tree = nullptr;
}

void free_stats(hmm_set_head* set) {
  for (hmm_state* st : hmm_image::distinct_states(set)) {
    for (std::uint32_t x = 0; x < st->mix_count; ++x) {
      hmm_mix* mx = st->mixes[x];
      auto* s = mx ? static_cast<gauss_stats*>(mx->stats) : nullptr;
      if (!s) continue;
      std::free(s->sum_x);
      std::free(s->sum_x2);
      delete s;
      // Clearing the pointer keeps a mixture shared by several states from being freed twice and
      // lets prepare_stats fill it anew.
      mx->stats = nullptr;
    }
  }
}

}  // namespace reg_tree

// ---- the resource's operations ----

int hmm_res::BuildRegressionTree(void* params) {
  const auto* p = static_cast<const reg_tree_params*>(params);
  if (!p || !m_pHMMSet || !m_pHMMSet->hmms || m_pHMMSet->vec_size == 0 ||
      m_pHMMSet->vec_size > static_cast<std::uint32_t>(m_PackVecSize)) {
    log_error("hmm_res::BuildRegressionTree | no parameters or no set of a known vector size.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  reg_tree::free_tree(m_pHMMSet);  // a second build replaces the tree; statistics are kept
  // When quiet is null, all states start in the one speech cluster.
  hmm_def* quiet = p->non_speech ? FindHMMByName(p->non_speech) : nullptr;
  reg_tree::build(m_pHMMSet, quiet, p->classes);
  m_bStatsBuilt = true;
  return 0;
}

int hmm_res::FreeRegressionTree() {
  reg_tree::free_tree(m_pHMMSet);
  return 0;
}

int hmm_res::FreeMixtureStats() {
  reg_tree::free_stats(m_pHMMSet);
  m_bStatsBuilt = false;
  return 0;
}

// Has to run before the statistics are built, since prepare_stats reads the occupancy. In a record
// the name starts at byte 0, the value for occupancy_n at 36 and the doubles at 48, so state 2 is
// read from byte 64. Records without a matching HMM are skipped and the result is still 0.
int hmm_res::SetStateOccupancy(void* occupancy) {
  auto* in = static_cast<state_occupancy_i*>(occupancy);
  const auto* head = in ? static_cast<const unsigned char*>(in->header()) : nullptr;
  if (!head) return scom::ret_code(scom::ec::invalid_arg);
  std::uint16_t count = 0;
  std::memcpy(&count, head + 8, sizeof count);
  for (int i = 0; i < count; ++i) {
    const auto* rec = static_cast<const unsigned char*>(in->record(i));
    if (!rec) continue;
    char name[36] = {};
    // Copying 35 bytes leaves the last zero of name in place, so a field filled to its end is
    // still terminated.
    std::memcpy(name, rec, 35);
    hmm_def* hmm = GetHMMByName(name);
    if (!hmm || !hmm->states) continue;
    std::int32_t n = 0;
    std::memcpy(&n, rec + 36, sizeof n);
    for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s) {
      double v = 0.0;
      std::memcpy(&v, rec + 48 + 8 * s, sizeof v);
      hmm->states[s]->occupancy = static_cast<float>(v);
      hmm->states[s]->occupancy_n = n;
    }
  }
  return 0;
}

}  // namespace sres
