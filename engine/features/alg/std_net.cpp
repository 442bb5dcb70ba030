/*
 * Keeps a graph of reference wordings as arcs chained by the state they enter, and scores a word
 * string against it. load fills the graph line by line through add_arc and then joins the listed
 * final states into one; match_rate works only after a load that succeeded. It walks back from the
 * final state to order the states, fills a cost table of states by words, and traces the cheapest
 * path back to count its characters. Words are compared as small numeric ids, with id 0 kept for
 * the empty arc.
 */
#include "engine/features/alg/std_net.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace alg {

namespace {

// Stands for infinity in the cost table. plus passes it through unchanged, because adding a step
// to the largest 32-bit value would overflow.
constexpr std::int32_t k_none = std::numeric_limits<std::int32_t>::max();  // no path reaches the cell
// Real ids cannot reach this value: ids are handed out only for accepted arcs, of which there are
// at most 10000, plus the one for "-".
constexpr std::uint16_t k_unknown_word = 0xFFFF;                            // a word no arc carries
constexpr int k_match = 0, k_delete = 1, k_insert = 2, k_substitute = 3, k_epsilon = 4;
// Indexed by the k_ step codes above, so the two must keep the same order. A substitution (4)
// costs less than a deletion with an insertion (6), so one wrong word is aligned as a swap.
constexpr std::int32_t k_step_cost[] = {0, 3, 3, 4, 0};

std::int32_t plus(std::int32_t cost, std::int32_t step) { return cost == k_none ? k_none : cost + step; }

}  // namespace

std_net::std_net() { clear(); }

void std_net::clear() {
  words_.clear();
  arcs_.clear();
  heads_.clear();
  final_ = -1;
  highest_ = -1;
  loaded_ = false;
  ids_.clear();
  labels_.clear();
  // "-" must be entered first: its id 0 is what match_rate tests for to recognise an empty arc.
  ids_["-"] = 0;
  labels_.push_back("-");
}

// An id is the label's index in labels_, so ids_ and labels_ must grow together; the back trace
// turns ids into lengths through labels_.
std::uint16_t std_net::label_id(const std::string& label) {
  auto it = ids_.find(label);
  if (it != ids_.end()) return it->second;
  const auto id = static_cast<std::uint16_t>(labels_.size());
  ids_.emplace(label, id);
  labels_.push_back(label);
  return id;
}

// All checks come before any change, so a refused arc leaves the graph as it was.
bool std_net::add_arc(int from, int to, const std::string& label) {
  if (from < 0 || to < 0 || from >= k_max_states || to >= k_max_states) return false;
  if (static_cast<int>(arcs_.size()) >= k_max_arcs || label.empty() || label.size() > k_max_label) return false;
  const int high = from > to ? from : to;
  if (high > highest_) {
    highest_ = high;
    heads_.resize(static_cast<std::size_t>(highest_) + 1, -1);
  }
  arc a;
  a.label = label_id(label);
  a.from = static_cast<std::uint16_t>(from);
  // The new arc goes to the head of the target state's chain, so a chain is read newest first and
  // ends at -1.
  a.link = heads_[static_cast<std::size_t>(to)];
  heads_[static_cast<std::size_t>(to)] = static_cast<int>(arcs_.size());
  arcs_.push_back(a);
  return true;
}

bool std_net::load(const char* text) {
  clear();
  if (!text) {
    std::printf("Error in load std net\n");
    return false;
  }
  std::vector<int> finals;
  // Counts the arcs leaving each state as read from the text. The "-" arcs added after parsing are
  // not counted, so they cannot influence which final state is chosen.
  std::vector<int> outgoing(k_max_states, 0);
  bool ok = true;
  const char* p = text;
  while (ok && *p) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    const std::size_t len = static_cast<std::size_t>(end - p);
    if (len > k_max_line) {
      ok = false;
      break;
    }
    if (len > 0) {
      char line[k_max_line + 1];
      std::memcpy(line, p, len);
      line[len] = '\0';
      int a = 0, b = 0;
      char word[k_max_line + 1];
      // The width 259 with its terminator fits word exactly. A word over 103 characters is still
      // read here, but add_arc then refuses it and the load fails.
      if (std::sscanf(line, "T %d %d %259s", &a, &b, word) == 3) {
        ok = add_arc(a, b, word);
        if (ok) ++outgoing[static_cast<std::size_t>(a)];
      } else if (std::sscanf(line, "F %d", &a) == 1) {
        ok = a >= 0 && a < k_max_states && static_cast<int>(finals.size()) < k_max_finals;
        if (ok) finals.push_back(a);
      }
    }
    p = end;
    while (*p == '\r' || *p == '\n') ++p;
  }
  if (!ok) {
    std::printf("Error in load std net\n");
    clear();
    return false;
  }
  // With arcs 0-1 "a" and 1-2 "b" and final states 1 and 2, state 1 has an outgoing arc, so 2 is
  // chosen and 1 gets a "-" arc to it: both "a" and "a b" are then complete answers.
  int chosen = -1;
  for (int s : finals) {
    if (outgoing[static_cast<std::size_t>(s)] != 0 || s == chosen) continue;
    if (chosen < 0) chosen = s;
    else std::printf(" %d duplicate finals\n", s);
  }
  if (chosen < 0) {
    std::printf("Error: nFnl = -1\n");
    clear();
    return false;
  }
  final_ = chosen;
  // The chosen state has no outgoing arcs, so these arcs cannot close a cycle. They count towards
  // the arc limit like the others.
  for (int s : finals) {
    if (s == chosen) continue;
    if (!add_arc(s, chosen, "-")) {
      std::printf("Error in load std net\n");
      clear();
      return false;
    }
  }
  // An F line may name a state that no arc touches; heads_ must still cover it, since match_rate
  // starts its walk at heads_[final_].
  if (highest_ < final_) {
    highest_ = final_;
    heads_.resize(static_cast<std::size_t>(highest_) + 1, -1);
  }
  loaded_ = true;
  return true;
}

float std_net::match_rate(const std::vector<std::string>& words) {
  if (!loaded_ || final_ < 0) return 0.0f;
  words_.assign(1, 0);  // position 0 is unused
  for (const std::string& w : words) {
    if (!w.empty() && w[0] == '<') continue;
    if (w.size() > k_max_label) return 0.0f;
    auto it = ids_.find(w);
    // A said "-" gets id 0, which no word arc carries, so it can only be substituted or inserted.
    words_.push_back(it == ids_.end() ? k_unknown_word : it->second);
  }
  const int m = static_cast<int>(words_.size()) - 1;
  if (m > k_max_words) return 0.0f;

  // The states that lead to the final state, predecessors first (a depth-first walk over the
  // incoming arcs); an arc from a state still being walked closes a cycle and is marked.
  const std::size_t n_states = static_cast<std::size_t>(highest_) + 1;
  // 0 is unseen, 1 is on the stack, 2 is finished and placed in order.
  std::vector<char> colour(n_states, 0);
  std::vector<char> back(arcs_.size(), 0);
  std::vector<int> order;
  std::vector<int> row(n_states, -1);
  {
    struct frame {
      int state;
      int next_arc;
    };
    std::vector<frame> stack{{final_, heads_[static_cast<std::size_t>(final_)]}};
    colour[static_cast<std::size_t>(final_)] = 1;
    while (!stack.empty()) {
      frame& f = stack.back();
      // The start state's cells do not depend on its incoming arcs.
      if (f.next_arc < 0 || f.state == 0) {
        colour[static_cast<std::size_t>(f.state)] = 2;
        row[static_cast<std::size_t>(f.state)] = static_cast<int>(order.size());
        order.push_back(f.state);
        stack.pop_back();
        continue;
      }
      const int a = f.next_arc;
      // Advanced before the push below, which may move the frames and leave f dangling.
      f.next_arc = arcs_[static_cast<std::size_t>(a)].link;
      const int r = arcs_[static_cast<std::size_t>(a)].from;
      if (colour[static_cast<std::size_t>(r)] == 1) {
        back[static_cast<std::size_t>(a)] = 1;
      } else if (colour[static_cast<std::size_t>(r)] == 0) {
        colour[static_cast<std::size_t>(r)] = 1;
        stack.push_back({r, heads_[static_cast<std::size_t>(r)]});
      }
    }
  }
  // The product is taken in 64 bits before the table is allocated. With 4999 words there are 5000
  // columns, which leaves room for 1677 states.
  const std::int64_t columns = m + 1;
  if (static_cast<std::int64_t>(order.size()) * columns > k_max_cells) return 0.0f;
  const std::size_t cells = order.size() * static_cast<std::size_t>(columns);
  std::vector<std::int32_t> cost(cells, k_none);
  std::vector<std::int8_t> kind(cells, -1);
  std::vector<std::int32_t> used(cells, -1);
  auto at = [&](int state, int c) {
    return static_cast<std::size_t>(row[static_cast<std::size_t>(state)]) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(c);
  };

  // Columns run outermost: a deletion or empty arc reads the source state in the same column,
  // which order has already filled, while the other steps read the column before.
  for (int c = 0; c <= m; ++c) {
    for (int s : order) {
      const std::size_t here = at(s, c);
      if (s == 0) {
        // Words said before the path begins are insertions, so state 0 costs 3 for each of them.
        cost[here] = c == 0 ? 0 : plus(cost[at(0, c - 1)], k_step_cost[k_insert]);
        kind[here] = c == 0 ? -1 : k_insert;
        continue;
      }
      std::int32_t best = k_none;
      int best_kind = -1, best_arc = -1;
      for (int a = heads_[static_cast<std::size_t>(s)]; a >= 0; a = arcs_[static_cast<std::size_t>(a)].link) {
        const arc& e = arcs_[static_cast<std::size_t>(a)];
        const bool same_column = !back[static_cast<std::size_t>(a)];
        std::int32_t cand = k_none;
        int cand_kind = -1;
        if (e.label == 0) {
          if (!same_column) continue;
          cand = cost[at(e.from, c)];
          cand_kind = k_epsilon;
        } else {
          // The source of a marked arc comes later in order, so its cell in this column is not
          // filled yet; only the diagonal step and the insertion remain for such an arc.
          const std::int32_t del = same_column ? plus(cost[at(e.from, c)], k_step_cost[k_delete]) : k_none;
          std::int32_t diag = k_none;
          int diag_kind = k_match;
          if (c >= 1) {
            diag_kind = e.label == words_[static_cast<std::size_t>(c)] ? k_match : k_substitute;
            diag = plus(cost[at(e.from, c - 1)], k_step_cost[diag_kind]);
          }
          cand = diag;
          cand_kind = diag_kind;
          if (del < diag) {
            cand = del;
            cand_kind = k_delete;
          }
          if (c >= 1) {
            const std::int32_t ins = plus(cost[at(s, c - 1)], k_step_cost[k_insert]);
            if (ins < cand) {
              cand = ins;
              cand_kind = k_insert;
            }
          }
        }
        if (cand < best) {
          best = cand;
          best_kind = cand_kind;
          best_arc = a;
        }
      }
      cost[here] = best;
      kind[here] = static_cast<std::int8_t>(best_kind);
      used[here] = best_arc;
    }
  }

  if (cost[at(final_, m)] == k_none) return 0.0f;
  std::int64_t matched = 0, total = 0;
  int s = final_, c = m;
  for (std::int64_t steps = 0; !(s == 0 && c == 0); ++steps) {
    if (steps > static_cast<std::int64_t>(cells) + 1) return 0.0f;
    const std::size_t here = at(s, c);
    const int k = kind[here];
    const int a = used[here];
    // Tested before the arc index, because the cells of state 0 are insertions without an arc.
    if (k == k_insert) {
      --c;
      continue;
    }
    if (k < 0 || a < 0) return 0.0f;
    const arc& e = arcs_[static_cast<std::size_t>(a)];
    // Lengths are in bytes. Path "the cat" against "the dog" gives 3 matched of 6, so 0.5; against
    // "the big cat" it gives 6 of 6, since inserted words are not counted.
    const std::int64_t len = e.label == 0 ? 0 : static_cast<std::int64_t>(labels_[e.label].size());
    if (k == k_match) matched += len;
    if (k != k_epsilon) total += len;
    s = e.from;
    if (k == k_match || k == k_substitute) --c;
  }
  return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(matched) / static_cast<double>(total));
}

}  // namespace alg
