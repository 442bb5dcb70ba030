#include "tools/acmodel/refalign/aligner.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

namespace refalign {

namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

// One HMM of the graph: its model, what it stands for, and its states' node indices.
struct Unit {
  const sres::hmm_def* hmm = nullptr;
  std::string phone;
  int word = -1;
  int first_node = 0;
};

struct Node {
  const sres::hmm_state* state = nullptr;
  int unit = 0;
  double self = 0;
  std::vector<std::pair<int, double>> next;  // target node, log probability
};

// A chain of units through one pronunciation (or one pause). A word's first and last units take
// their outer contexts either from the neighbouring word or from a pause between; `enter` and
// `leave` say which the chain assumed (0 the word, 1 a pause, -1 either: the models are the same).
struct Branch {
  std::vector<int> units;
  int enter = -1;
  int leave = -1;
};

// Slots of the graph in order: words and, between them and at both ends, optional pauses.
struct Slot {
  std::vector<Branch> branches;
  bool optional = false;  // a pause, which may be passed over
};

class Graph {
 public:
  std::vector<Unit> units;
  std::vector<Node> nodes;
  std::vector<Slot> slots;

  int add_unit(const sres::hmm_def* hmm, const std::string& phone, int word) {
    Unit u{hmm, phone, word, static_cast<int>(nodes.size())};
    const int n = static_cast<int>(hmm->state_count) - 2;
    for (int i = 0; i < n; ++i) {
      Node node;
      node.state = hmm->states[i];
      node.unit = static_cast<int>(units.size());
      node.self = hmm->states[i]->self_loop;
      nodes.push_back(node);
    }
    units.push_back(u);
    return static_cast<int>(units.size()) - 1;
  }
  int first(int unit) const { return units[unit].first_node; }
  int last(int unit) const { return units[unit].first_node + static_cast<int>(units[unit].hmm->state_count) - 3; }
  double exit_prob(int unit) const { return nodes[last(unit)].state->forward; }

  // Links states inside units, units inside branches, and branch ends to what may follow them.
  void link() {
    for (int u = 0; u < static_cast<int>(units.size()); ++u)
      for (int k = first(u); k < last(u); ++k) nodes[k].next.emplace_back(k + 1, nodes[k].state->forward);
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (const auto& b : slots[s].branches) {
        const auto& u = b.units;
        for (std::size_t j = 0; j + 1 < u.size(); ++j) nodes[last(u[j])].next.emplace_back(first(u[j + 1]), exit_prob(u[j]));
        for (int t : follows(s, b)) nodes[last(u.back())].next.emplace_back(t, exit_prob(u.back()));
      }
    }
  }
  // First nodes of the branches that may follow branch b of slot s: a pause only after a branch
  // that assumed one (or either), a word straight after a word only where neither assumed a pause,
  // a word after a pause only where it did not assume the word before.
  std::vector<int> follows(std::size_t s, const Branch& b) const {
    std::vector<int> out;
    const bool from_pause = slots[s].optional;
    for (std::size_t n = s + 1; n < slots.size(); ++n) {
      for (const auto& c : slots[n].branches) {
        const bool ok = slots[n].optional ? b.leave != 0
                        : from_pause      ? c.enter != 0
                                          : b.leave != 1 && c.enter != 1;
        if (ok) out.push_back(first(c.units.front()));
      }
      if (!slots[n].optional) break;
    }
    return out;
  }
  // First nodes where a path may start (the leading pause or the first word).
  std::vector<int> starts() const {
    std::vector<int> out;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (const auto& b : slots[s].branches) out.push_back(first(b.units.front()));
      if (!slots[s].optional) break;
    }
    return out;
  }
  // Last nodes where a path may end.
  std::vector<int> ends() const {
    std::vector<int> out;
    for (std::size_t s = slots.size(); s-- > 0;) {
      for (const auto& b : slots[s].branches) out.push_back(last(b.units.back()));
      if (!slots[s].optional) break;
    }
    return out;
  }
};

std::string context_left(const std::vector<std::string>* prev) { return prev ? prev->back() : "sil"; }
std::string context_right(const std::vector<std::string>* next) { return next ? next->front() : "sil"; }

}  // namespace

bool read_dictionary(const std::string& path, Dictionary* out, std::string* error, const std::set<std::string>& only) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream t(line);
    std::string word, phone;
    if (!(t >> word)) continue;
    if (!only.empty() && !only.count(word)) continue;
    std::vector<std::string> phones;
    while (t >> phone) phones.push_back(phone);
    if (!phones.empty()) (*out)[word].push_back(std::move(phones));
  }
  return true;
}

double state_log_density(const sres::hmm_state* s, const std::vector<float>& x, int dims) {
  double best = kNone;
  std::vector<double> ll(s->mix_count);
  for (std::uint32_t k = 0; k < s->mix_count; ++k) {
    const sres::hmm_mix* m = s->mixes[k];
    double quad = 0;
    for (int d = 0; d < dims; ++d) {
      const double diff = x[d] - m->mean[d];
      quad += diff * diff * m->ivar[d];
    }
    ll[k] = m->term - 0.5 * (m->gconst + quad);
    best = std::max(best, ll[k]);
  }
  if (best == kNone) return kNone;
  double sum = 0;
  for (double v : ll) sum += std::exp(v - best);
  return best + std::log(sum);
}

bool align(sres::hmm_res& model, const Dictionary& dict, const std::vector<std::string>& words, const Frames& frames,
           Alignment* out, std::string* error) {
  Pronunciations prons;
  for (const auto& w : words) {
    auto it = dict.find(w);
    if (it == dict.end()) {
      *out = Alignment{};
      *error = "no pronunciation of \"" + w + "\"";
      return false;
    }
    prons.push_back(&it->second);
  }
  return align_pronunciations(model, prons, words, frames, out, error);
}

bool align_pronunciations(sres::hmm_res& model, const Pronunciations& prons, const std::vector<std::string>& words,
                          const Frames& frames, Alignment* out, std::string* error) {
  *out = Alignment{};
  const int dims = static_cast<int>(model.GetVecSize());
  if (prons.size() != words.size() || std::find(prons.begin(), prons.end(), nullptr) != prons.end()) {
    *error = "one pronunciation list per word expected";
    return false;
  }
  Graph g;
  auto hmm_of = [&](const std::string& l, const std::string& c, const std::string& r) {
    return static_cast<const sres::hmm_def*>(model.GetHMMByPhoneNames(l.c_str(), c.c_str(), r.c_str()));
  };
  const sres::hmm_def* sil = hmm_of("sil", "sil", "sil");
  const sres::hmm_def* sp = hmm_of("sil", "sp", "sil");
  if (!sil || !sp) {
    *error = "the model has no sil or sp";
    return false;
  }
  auto pause = [&](bool with_sp) {
    Slot s;
    s.optional = true;
    s.branches.push_back({{g.add_unit(sil, "sil", -1)}});
    if (with_sp) s.branches.push_back({{g.add_unit(sp, "sp", -1)}});
    g.slots.push_back(s);
  };
  pause(false);
  for (std::size_t w = 0; w < words.size(); ++w) {
    // Cross-word contexts read the neighbours' first pronunciations, or silence where a pause
    // comes between; a chain is doubled only where the two contexts give different models.
    const auto* prev = w > 0 ? &prons[w - 1]->front() : nullptr;
    const auto* next = w + 1 < words.size() ? &prons[w + 1]->front() : nullptr;
    Slot s;
    for (const auto& phones : *prons[w]) {
      const std::size_t n = phones.size();
      if (n == 0) continue;
      auto models = [&](const std::string& left, const std::string& right, std::vector<const sres::hmm_def*>* out) {
        out->clear();
        for (std::size_t p = 0; p < n; ++p) {
          const std::string l = p > 0 ? phones[p - 1] : left;
          const std::string r = p + 1 < n ? phones[p + 1] : right;
          const sres::hmm_def* h = hmm_of(l, phones[p], r);
          if (!h || h->state_count < 3) {
            *error = "no model of " + l + "-" + phones[p] + "+" + r;
            return false;
          }
          out->push_back(h);
        }
        return true;
      };
      // (context, flag) choices on each side; -1 where there is no neighbour.
      std::vector<std::pair<std::string, int>> lefts{{context_left(prev), prev ? 0 : -1}};
      std::vector<std::pair<std::string, int>> rights{{context_right(next), next ? 0 : -1}};
      if (prev) lefts.push_back({"sil", 1});
      if (next) rights.push_back({"sil", 1});
      std::vector<std::vector<std::vector<const sres::hmm_def*>>> chains(lefts.size(),
                                                                         std::vector<std::vector<const sres::hmm_def*>>(rights.size()));
      for (std::size_t a = 0; a < lefts.size(); ++a)
        for (std::size_t b = 0; b < rights.size(); ++b)
          if (!models(lefts[a].first, rights[b].first, &chains[a][b])) return false;
      const bool split_left = lefts.size() == 2 && (chains[0][0] != chains[1][0] || chains[0].back() != chains[1].back());
      const bool split_right = rights.size() == 2 && (chains[0][0] != chains[0][1] || chains.back()[0] != chains.back()[1]);
      for (std::size_t a = 0; a < (split_left ? 2u : 1u); ++a) {
        for (std::size_t b = 0; b < (split_right ? 2u : 1u); ++b) {
          Branch br;
          br.enter = split_left ? lefts[a].second : -1;
          br.leave = split_right ? rights[b].second : -1;
          for (std::size_t p = 0; p < n; ++p)
            br.units.push_back(g.add_unit(chains[a][b][p], phones[p], static_cast<int>(w)));
          s.branches.push_back(std::move(br));
        }
      }
    }
    g.slots.push_back(s);
    pause(w + 1 < words.size());
  }
  g.link();

  const int T = static_cast<int>(frames.size());
  const int N = static_cast<int>(g.nodes.size());
  if (T == 0) {
    *error = "no frames";
    return false;
  }
  std::unordered_map<const sres::hmm_state*, std::vector<double>> cache;
  auto emit = [&](const sres::hmm_state* s, int t) {
    auto& v = cache[s];
    if (v.empty()) v.assign(T, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(v[t])) v[t] = state_log_density(s, frames[t], dims);
    return v[t];
  };
  std::vector<double> score(N, kNone), next(N);
  std::vector<std::vector<int>> back(T, std::vector<int>(N, -1));
  for (int n : g.starts()) {
    score[n] = emit(g.nodes[n].state, 0);
    back[0][n] = n;
  }
  for (int t = 1; t < T; ++t) {
    std::fill(next.begin(), next.end(), kNone);
    for (int n = 0; n < N; ++n) {
      if (score[n] == kNone) continue;
      const double stay = score[n] + g.nodes[n].self;
      if (stay > next[n]) {
        next[n] = stay;
        back[t][n] = n;
      }
      for (const auto& [m, lp] : g.nodes[n].next) {
        if (score[n] + lp > next[m]) {
          next[m] = score[n] + lp;
          back[t][m] = n;
        }
      }
    }
    for (int n = 0; n < N; ++n)
      if (next[n] != kNone) next[n] += emit(g.nodes[n].state, t);
    score.swap(next);
  }
  int best = -1;
  for (int n : g.ends())
    if (score[n] != kNone && (best < 0 || score[n] > score[best])) best = n;
  if (best < 0) {
    *error = "no path through " + std::to_string(T) + " frames";
    return false;
  }
  out->score = score[best];
  std::vector<int> path(T);
  for (int t = T - 1, n = best; t >= 0; --t) {
    path[t] = n;
    n = back[t][n];
  }

  // The best context-independent state of each frame: the GOP's reference.
  std::vector<double> free_best(T, kNone);
  const sres::hmm_set_head* set = model.GetHMMSet();
  for (std::uint32_t p = 0; set && p < set->phone_count && p < set->hmm_count; ++p) {
    const sres::hmm_def* h = set->hmms[p];
    for (std::uint32_t i = 0; i + 2 < h->state_count; ++i)
      for (int t = 0; t < T; ++t) free_best[t] = std::max(free_best[t], emit(h->states[i], t));
  }
  out->path.resize(T);
  for (int t = 0, step = 0; t < T; ++t) {
    const Node& node = g.nodes[path[t]];
    if (t > 0 && node.unit != g.nodes[path[t - 1]].unit) ++step;
    out->path[t] = PathFrame{node.state, g.units[node.unit].hmm, g.units[node.unit].phone, path[t] - g.first(node.unit), step};
  }
  // Segments: runs of frames in one unit (a unit is one pass through one HMM).
  for (int t = 0; t < T;) {
    const int u = g.nodes[path[t]].unit;
    int e = t;
    while (e + 1 < T && g.nodes[path[e + 1]].unit == u) ++e;
    const Unit& unit = g.units[u];
    Segment seg{unit.phone, unit.word, t, e, 0, 0};
    if (unit.word >= 0) {
      double sum = 0, sum_ci = 0;
      const std::int32_t id = model.GetPhoneId(unit.phone.c_str());
      const sres::hmm_def* ci = set && id >= 0 && static_cast<std::uint32_t>(id) < set->phone_count &&
                                        static_cast<std::uint32_t>(id) < set->hmm_count
                                    ? set->hmms[id]
                                    : nullptr;
      for (int k = t; k <= e; ++k) {
        sum += emit(g.nodes[path[k]].state, k) - free_best[k];
        double own = kNone;
        for (std::uint32_t i = 0; ci && i + 2 < ci->state_count; ++i) own = std::max(own, emit(ci->states[i], k));
        sum_ci += (ci ? own : emit(g.nodes[path[k]].state, k)) - free_best[k];
      }
      seg.gop = sum / (e - t + 1);
      seg.gop_ci = sum_ci / (e - t + 1);
      if (out->words.empty() || out->words.back().word != unit.word)
        out->words.push_back(Segment{words[unit.word], unit.word, t, e, 0, 0});
      else
        out->words.back().last = e;
    }
    out->phones.push_back(seg);
    t = e + 1;
  }
  return true;
}

}  // namespace refalign
