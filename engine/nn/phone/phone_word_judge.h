#pragma once
// A word said alone, judged three ways on the phone ear's posteriors of the whole answer: as the
// paper word, as the paper word with a learner's phone change (transfer_rules.h), or as another
// word. Each hypothesis is the best CTC path of its phones over every frame (phone_align.h: the
// silence around the word blanks), so the hypotheses compare as log-likelihoods of the same
// frames (nats):
//   paper    the best of the paper word's readings;
//   accent   the best variant's path less its rules' cost;
//   rival    the best other word's path, less extra_word_cost for each word past its first.
// A rival whose phones are those of a paper reading or of a variant is no rival: a homophone
// ("write" for "right") is the word, and a learner's change that makes another word ("think"
// said "sink") stays an accent. The call:
//   other    a rival beats the better of paper and accent by more than other_margin;
//   accent   else, the accent beats the paper;
//   as_read  else.
// Frames that cannot hold the paper's phones give other when a rival fits, else no judgement.
#include <string>
#include <vector>

#include "engine/nn/phone/phone_head.h"
#include "engine/nn/phone/phone_lexicon.h"
#include "engine/nn/phone/transfer_rules.h"

namespace phone {

enum class word_call { as_read, accent, other };
const char* call_name(word_call c);

struct rival_word {
  std::string text;  // lower case, words joined by " "
  phone_run phones;  // the words' phones one after another
  int words = 1;
};

struct word_judge_options {
  // Nats a rival must win by: fitted on the fitting half's native and Mandarin-voiced words
  // (docs/models.md, "Single words judged on the phone ear").
  double other_margin = 16.0;
  double extra_word_cost = 4.0;  // nats a rival pays for each word past its first
};

struct phone_word_judgement {
  bool judged = false;  // a paper reading or a rival fitted the frames
  word_call call = word_call::as_read;
  double paper = 0.0;   // -inf when no reading fits
  double accent = 0.0;  // the best variant's path less its cost (-inf without one)
  phone_run accent_phones;
  std::string accent_rules;
  double rival = 0.0;   // -inf without one
  std::string rival_text;
  phone_run rival_phones;
  double margin = 0.0;  // max(paper, accent) - rival (finite only when both are)
  // max(paper, accent) less the free phone reading's path (free_phones), the best path any phones
  // have: at most 0, and what needs no dictionary (finite only when both are, else 0).
  double free_margin = 0.0;
};

// The best path's score of phones over every frame; -inf when a phone is not the head's or the
// frames cannot hold them.
double phones_score(const phone_posteriors& post, const head& h, const phone_run& phones);

// The free phone reading: each frame's best phone, repeats joined, blanks dropped.
phone_run free_phones(const phone_posteriors& post, const head& h);

// The free phone reading's rivals: the dictionary's words nearest it, up to this many phones away
// and this many words (the reading of another word said is often not a dictionary word itself:
// "pool" said by the Mandarin voice is read "P JH UW M L").
constexpr int k_free_edits = 2;
constexpr std::size_t k_free_words = 24;

// The rivals to hold against the paper word: the heard words together (each in the lexicon) and
// each alone, the free search's texts (all their words in the lexicon), the words nearest the
// free phone reading, the words one phone away from a paper reading; every reading of each, the
// paper word itself left out.
std::vector<rival_word> phone_rivals(const phone_lexicon& lexicon, const std::string& paper,
                                     const std::vector<phone_run>& paper_readings,
                                     const std::vector<std::string>& heard, const std::vector<std::string>& searched,
                                     const phone_run& free_reading, const std::vector<std::string>& inventory);

phone_word_judgement judge_word(const phone_posteriors& post, const head& h, const std::vector<phone_run>& readings,
                                const std::vector<phone_variant>& variants, const std::vector<rival_word>& rivals,
                                const word_judge_options& options = {});

// Both ears together: the phone margin (`margin`, or `free_margin`) plus letter_weight times the
// letter network's own margin
// for the same answer (the better of word and accent less the best rival on the letters, nats),
// another word below -other_margin (fitted with the phone margin, docs/models.md). An accent or a
// reading as written keeps the phone call's; without a finite margin on either ear the phone call
// stands alone (with free_reading: another word when free_margin alone is below -other_margin).
// With free_reading the phone margin is free_margin instead (the rivals are not needed, so no
// dictionary of phones either), fitted at 23 nats.
struct joint_options {
  double letter_weight = 0.5;
  double other_margin = 20.0;
  bool free_reading = false;
};
constexpr double k_free_joint_margin = 23.0;
word_call joint_call(const phone_word_judgement& phones, double letter_margin, const joint_options& options = {});

}  // namespace phone
