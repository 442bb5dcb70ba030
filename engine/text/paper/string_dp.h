#pragma once
// Word-string alignment: a dynamic-programming alignment of a first word string (the reference:
// a text's own words, a paper's word labels, title words) with a second string (the words a front
// end, a recogniser or an answer gave) that maximises a score and reports, step by step, a
// pairing of equal words, a pairing of different words, or an unpaired word of either string.
// A pairing may also jump over first-string words at mismatch_cost per word.
//
// Kinds of the alignment entries (dp::result_dir):
//   0   equal words paired              word: the first-string word
//   16  first-string word unpaired, or  word: the first-string word
//       reached by a jump
//   32  second-string word unpaired     word: the second-string word
//   64  as 32 in mode 1 while the word's weight is above -3
//   128 different words paired          word: the second-string word, other_word: the first's
#include <cstdint>
#include <string>
#include <vector>

namespace dp {

enum result_dir : int {
  op_match = 0,
  op_delete = 16,       // a first-string word with no counterpart
  op_insert = 32,       // a second-string word with no counterpart
  op_insert_weak = 64,  // the same in mode 1 while the word's weight is above -3
  op_substitute = 128,  // word: the second string's word; other_word: the first string's
};

struct align_entry {
  int kind = op_match;
  std::string word;
  std::string other_word;
};

struct align_input {
  std::vector<std::string> first;
  std::vector<std::string> second;
  // One weight per second-string word, or empty. Mode 0 raises the reward of an equal pair to
  // 1 + weight_gain x weight when given; mode 1 needs them and also uses runs and positions.
  std::vector<float> weights;
  std::uint8_t mode = 0;  // 1 selects mode 1, any other value mode 0
};

class string_dp {
 public:
  string_dp() = default;
  string_dp(float skip_second, float skip_first, float mismatch, float weight, float run, float position)
      : skip_second_cost(skip_second), skip_first_cost(skip_first), mismatch_cost(mismatch), weight_gain(weight),
        run_gain(run), position_gain(position) {}
  virtual ~string_dp() = default;

  float skip_second_cost = -1.0f;  // a second-string word left unpaired
  float skip_first_cost = -1.0f;   // a first-string word left unpaired
  float mismatch_cost = -1.2f;     // two different words paired; per first-string word jumped over
  float weight_gain = 0.1f;
  float run_gain = 0.1f;       // mode 1
  float position_gain = 0.1f;  // mode 1

  // Result of the last alignment (the weighted alignment's Q_ins and Q).
  float accuracy = 0.0f;      // Q_ins: (matches - unpaired second-string words) / E
  float correct_rate = 0.0f;  // Q: matches / E
  std::vector<align_entry> entries;

  // Aligns and replaces the result: 0; 6 "无效参数" with an empty result for mode 1 with fewer
  // weights than second-string words. E = matches (jumps included) + different pairs + unpaired
  // first-string words; both rates are 0 when E is 0. Ties: a pairing wins only when strictly
  // better than both skips, the smallest jump origin wins among equal pairings, and skipping the
  // second-string word wins over skipping the first only when strictly better.
  int align(const align_input& input);

  // The same without the shortcut that leaves out the jump scan when mismatch_cost is below
  // skip_first_cost (where a jump can never win): the reference for tests and benchmarks.
  int align_full_scan(const align_input& input);

  // The phone alignment (weights, mode and the jump scan unused): agreements earn 1.0, an unpaired
  // second-string phone skip_second_cost, an unpaired first-string phone skip_first_cost, two
  // different phones mismatch_cost, and a vowel paired with a non-vowel -10000.0 (never chosen
  // while a skip is possible). Ties: the pairing only when strictly better than both skips, then
  // the second-string skip when strictly better than the first-string one. Replaces the result
  // and both rates (E = matches + different pairs + unpaired first-string phones; 0 when E is 0)
  // and returns the total: mismatch_cost x different + skip_first_cost x unpaired first +
  // matches + skip_second_cost x unpaired second.
  float align_phones(const align_input& input);

 private:
  int run(const align_input& input, bool allow_shortcut);
};

// The 1-based position of text among the 20 vowels aa, ae, ah, ao, ar, aw, ax, ay, eh, er, ey, ih,
// ir, iy, oo, ow, oy, uh, ur, uw; -1 when it is not one of them.
int vowel_index(const std::string& text);

}  // namespace dp
