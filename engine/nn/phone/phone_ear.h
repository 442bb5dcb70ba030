#pragma once
// The phone ear: a paper's words, each as its phones, judged on one pass of the speech network
// that kept the head's layer (w2v::pass_options::keep_layer = keep_layer()): the phones aligned
// over the network's frames, each phone's and word's goodness, and the phone marks a student can
// act on: a phone the ear is confident was said as another (its goodness at or below -mark_gop:
// another phone fits its frames better by that many nats), with what it sounded like.
//
//   w2v::pass_options how;  how.keep_layer = ear.keep_layer();
//   net.forward_with(samples, n, how, &pass, &error);
//   ear.judge(pass, {{"K", "AE", "T"}, {"S", "AE", "T"}}, &judgement, &error);
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/phone/phone_gop.h"
#include "engine/nn/phone/phone_head.h"

namespace phone {

struct judged_phone {
  std::string expected;  // the paper's phone
  std::string heard;     // the best other phone in its place
  double gop = 0;
  double start_seconds = 0, end_seconds = 0;  // its frames on the path
  bool marked = false;   // gop <= -mark_gop: said as `heard`
};

struct judged_word {
  word_goodness goodness;
  std::vector<judged_phone> phones;
  bool marked = false;   // one of its phones is
};

struct ear_judgement {
  // False when the frames cannot hold the paper's phones (an answer too short for them): no
  // goodness and no marks then.
  bool aligned = false;
  double path_score = 0;  // the whole path's log posterior
  int frames = 0;
  std::vector<judged_word> words;  // one a paper word, in order
};

class ear {
 public:
  // The mark's bound (nats) the recipe's held-out figures chose: on right native readings few
  // words reach it, on one-phone changes most do (docs/models.md).
  static constexpr double k_default_mark_gop = 6.0;
  // A word's phone name for speech whose phones are not known (a word of units the ear has no
  // phones for): it keeps that speech's frames from its neighbours (phone::k_any_phone) and is
  // not judged (expected "*", heard "", goodness 0, never marked).
  static constexpr const char* k_unknown_phones = "*";

  // The head's file (phone_head.h); null and *error as head::load.
  static std::unique_ptr<ear> load(const std::string& head_path, std::string* error);
  explicit ear(std::unique_ptr<head> h, double mark_gop = k_default_mark_gop);

  const head& phone_head() const { return *head_; }
  int keep_layer() const { return head_->layer(); }
  double mark_gop() const { return mark_gop_; }

  // The words' phones (names of the head's phones or k_unknown_phones; a word may have none)
  // judged on the pass.
  // False and *error when the pass did not keep the head's layer or a phone is not the head's;
  // true with aligned false when the frames cannot hold the phones.
  bool judge(const w2v::letter_posteriors& pass, const std::vector<std::vector<std::string>>& words,
             ear_judgement* out, std::string* error) const;
  // The same on posteriors already computed.
  bool judge(const phone_posteriors& post, const std::vector<std::vector<std::string>>& words, ear_judgement* out,
             std::string* error) const;

 private:
  std::unique_ptr<head> head_;
  double mark_gop_;
};

}  // namespace phone
