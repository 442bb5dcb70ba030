#pragma once
// Weighted character edit distance between two byte strings. With the shipped costs (insertion
// and deletion 1, substitution 100000.203125, transposition off) a differing character costs a
// deletion plus an insertion, so the distance is len_a + len_b - 2 x (longest common
// subsequence). The optional trace receives the operations from the start of the strings
// (0 match, 1 insertion, 2 deletion, 3 substitution, 4 transposition) followed by 5; it needs
// room for len_a + len_b + 1 ints. Ties keep deletion, then insertion, then the diagonal.
#include <cstddef>

namespace eftr {

struct edit_costs {
  float match;
  float insertion;
  float deletion;
  float substitution;
  float transposition;  // a value <= 0 disables transpositions
};

inline constexpr edit_costs k_char_edit_costs{0.0f, 1.0f, 1.0f, 100000.203125f, -1.0f};

// Largest working matrix (cells) one call takes; a larger one counts as memory not obtained.
inline constexpr std::size_t k_edit_cells_max = std::size_t{1} << 24;

// The distance, or -1 when the working matrices cannot be had (the trace is then untouched).
// Negative lengths are refused the same way.
float char_edit_distance(const char* a, int len_a, const char* b, int len_b, int* trace,
                         const edit_costs& costs = k_char_edit_costs);

}  // namespace eftr
