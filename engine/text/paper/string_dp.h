#pragma once
// Word-sequence alignment: a dynamic-programming alignment of a reference word sequence (a text's
// own words) with a second sequence (the words or word groups a text front end made of it) that
// maximises a score and reports, word by word, a match, substitution, deletion or insertion.
#include <string>
#include <vector>

namespace dp {

enum align_op : int {
  op_match = 0,
  op_delete = 16,       // a reference word with no counterpart
  op_insert = 32,       // a word of the second sequence with no counterpart
  op_substitute = 128,  // first: the second sequence's word; second: the reference word
};

struct align_entry {
  int op = op_match;
  std::string first;
  std::string second;
};

struct align_input {
  std::vector<std::string> reference;
  std::vector<std::string> other;
  // One weight per word of the second sequence; with the switch off a non-empty list raises the
  // reward of a match to 1 + weight scale x weight. The paper parser leaves both unset.
  std::vector<float> weights;
  bool weighted = false;
};

class string_dp {
 public:
  string_dp() = default;
  virtual ~string_dp() = default;

  float insert_cost = -1.0f;
  float delete_cost = -1.0f;
  float substitute_cost = -1.2f;
  float weight_scale = 0.1f;
  float weight_factor_1 = 0.1f;
  float weight_factor_2 = 0.1f;

  // Result of the last alignment.
  float score = 0.0f;
  float match_rate = 0.0f;
  std::vector<align_entry> entries;

  // Aligns and replaces the result. Ties go to the deletion, then to the insertion; the diagonal
  // step wins only when strictly better. Score = (matches - insertions) / N and match rate =
  // matches / N with N the reference length (both 0 when N is 0). The weighting mode is not
  // offered: weighted input is aligned as unweighted.
  void align(const align_input& input);
};

}  // namespace dp
