#pragma once
// The free decoding aligned word by word with the paper through the engine's string alignment
// (dp::string_dp, mode 0: an equal pair earns 1, a different pair -1.2, a word of either side
// left alone -1, so a different pair beats leaving both alone and no pairing jumps over paper
// words). Words compare as given (the caller folds them).
//
// Near spellings: a different pair one letter apart by a letter put in or left out, both at least
// near_min_letters long ("colour" / "color", "travelled" / "traveled"), counts as matched and
// near; so does one replaced letter in words of at least near_replace_min_letters ("conference" /
// "conferencs", "participants" / "participanes": the letter network's way of writing a long
// word's unstressed vowel), but not in shorter words ("house" / "horse", "where" / "there",
// "disables" / "disabled" are other words the reading must show).
//
// Word breaks: a run of at most k_join_pairs consecutive unmatched pairs (or a single different
// pair) holding paper and heard words that spell the same letters once the breaks (and
// apostrophes) are dropped ("today" / "to day", "every day" / "everyday", the parts of
// "twenty-one" / "twentyone", "don't" / "dont") counts as matched and joined.
//
// Far longer: a different pair whose heard word has at least twice the paper word's letters and
// at least far_longer_extra more ("a" / "gotter", "is" / "happier") is another word said in its
// place whatever the paper word's own frames show (`longer`): a short word's span can be a frame
// or two beside the heard word, which its letters fit however it was read.
#include <string>
#include <vector>

namespace ctc {

enum class pair_kind { matched, substituted, deleted, inserted };

struct word_pair {
  pair_kind kind = pair_kind::matched;
  int paper = -1;  // index into the paper words (-1 for inserted)
  int heard = -1;  // index into the heard words (-1 for deleted)
  bool near = false;
  bool joined = false;  // one of a joined run: its first pair holds the first paper and heard
                        // words, the run's further heard words follow it (paper -1), then its
                        // further paper words (heard -1), all matched
  bool longer = false;  // substituted by a heard word far longer than the paper word (above)
};

inline constexpr int k_join_pairs = 4;

struct word_align_options {
  bool near_spelling = true;
  int near_min_letters = 5;
  int near_replace_min_letters = 9;
  bool join_breaks = true;  // word breaks as above
  int far_longer_extra = 3;  // far longer as above; 0 or less turns the rule off
};

// The pairs in order: every paper word and every heard word exactly once.
std::vector<word_pair> align_words(const std::vector<std::string>& paper, const std::vector<std::string>& heard,
                                   const word_align_options& options);

// True when the longer word is the shorter with one letter put in.
bool one_letter_apart(const std::string& a, const std::string& b);
// True when the words are as long and differ in exactly one letter.
bool one_letter_replaced(const std::string& a, const std::string& b);
// True when heard has at least twice paper's letters and at least extra more (extra > 0).
bool far_longer(const std::string& paper, const std::string& heard, int extra);

}  // namespace ctc
