#pragma once
// The answer network: the reference answers of an item as a word graph (arcs labelled with
// words, so that each wording of the answer is a path from state 0 to the final state), loaded
// from text, and the share of the best-matching path's text that a recognised word string says.
//
// Text: one item a line (lines end at CR or LF; empty lines and other lines are skipped):
//   T <from> <to> <word>   an arc; "-" labels an empty (epsilon) arc
//   F <state>              a final state
// The first listed final state without outgoing arcs becomes the single final state; every other
// listed final state gets a "-" arc to it (a further final state without arcs prints
// " %d duplicate finals\n"). No such state prints "Error: nFnl = -1\n" and the load fails.
//
// match_rate aligns the words (those beginning with '<' are passed over) with the graph by
// weighted edit distance (match 0, deletion 3, insertion 3, substitution 4, epsilon 0) and
// answers (characters of the path words said exactly) / (characters of all words on the best
// path). Ties: deletion over the diagonal step only when strictly cheaper, insertion only when
// strictly cheaper, the first incoming arc (newest first) among equal arcs.
//
// Limits, refused rather than overrun: lines of at most 259 characters, labels and words of at
// most 103, states 0..9999, 10000 arcs, 100 final lines (a text beyond them does not load);
// 4999 words and 8M alignment cells (an answer beyond them matches 0). A network that failed to
// load matches 0; a cycle is cut where the search meets a state it is still working on (such an
// arc takes no part in that column's same-column steps); a best path without characters, or no
// path at all, matches 0. Costs are 32-bit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace alg {

class std_net {
 public:
  static constexpr int k_max_states = 10000;
  static constexpr int k_max_arcs = 10000;
  static constexpr int k_max_finals = 100;
  static constexpr int k_max_words = 4999;
  static constexpr std::size_t k_max_label = 103;
  static constexpr std::size_t k_max_line = 259;
  static constexpr std::int64_t k_max_cells = 8 * 1024 * 1024;

  std_net();

  // Reads the network text: false (with its printed line) for no text, a text beyond the limits
  // or one without a final state. A failed load leaves an empty network that matches nothing.
  bool load(const char* text);
  // Appends an arc (ids for unseen labels in order of first appearance): false beyond the limits.
  bool add_arc(int from, int to, const std::string& label);
  float match_rate(const std::vector<std::string>& words);

  bool loaded() const { return loaded_; }
  int final_state() const { return final_; }
  int arc_count() const { return static_cast<int>(arcs_.size()); }
  int highest_state() const { return highest_; }

 private:
  struct arc {
    int link = -1;  // the next arc into the same state
    std::uint16_t label = 0;
    std::uint16_t from = 0;
  };
  std::uint16_t label_id(const std::string& label);
  void clear();

  std::vector<std::uint16_t> words_;  // positions 1..n
  std::vector<arc> arcs_;
  std::vector<int> heads_;            // per state: its newest incoming arc
  int final_ = -1;
  int highest_ = -1;
  bool loaded_ = false;
  std::map<std::string, std::uint16_t> ids_;
  std::vector<std::string> labels_;
};

}  // namespace alg
