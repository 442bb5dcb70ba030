#pragma once
// The linking sub-module "conti_read": a word read as expected (dp_message 0) that the paper links
// to the next one (bit 0x10 of "property") must run into that word: the next word follows it in
// the paper ("index" + 1) and starts where it ends or on the frame after its last ("end_pos" is
// the aligner's last frame of the word), or a filler "fil" starts there, the two
// boundary phones are shorter than their rate times the mean length of their class in the
// sentence, their joint length lies in (time_min_threshold, time_max_threshold], the pitch gap
// across the join is below min_pitch_size frames and the word's "diff_like" is not above
// like_diff_threshold. A join that fails any of these sets bit 0x200 in the word's "werr_msg"
// (other bits kept).
//
// The class means are computed once per sentence and kept on it as "vowel_len" and
// "consonant_len" (a class without phones gives 0, and a boundary phone of that class then fails
// its length test). With conti_read\strategy\is_output_file every examined word appends one line
// to "continuas_check.txt" in the module's debug folder (skipped when it cannot be opened). The
// run never stops early: failed reads leave 0 and it answers the code of the last recorded access
// (reads of "dp_message", of the next word's "beg_pos", of the pitch bounds, the "werr_msg" write).
#include <cstdint>
#include <string>

#include "engine/checks/detectcalc/sub_module_base.h"

namespace detectcalc {

// A phone that is neither silence, filler, "sp" or "null" nor a vowel.
bool is_consonant_phone(const std::string& content);

class conti_read : public sub_module_base {
 public:
  conti_read() : sub_module_base("conti_read") {}

  int init() override;
  int final_run(int pass) override;

  // The mean consonant and vowel lengths of the phones below parent, cached on it.
  int get_vowel_consonant_len(DOMElement* parent, float* consonant_mean, float* vowel_mean);
  // time_len over the mean of the phone's class; the phone is recorded in the first free boundary
  // record. *not_consonant and *rate tell the class used.
  float boundary_phone_ratio(float consonant_mean, float vowel_mean, DOMElement* phone, bool* not_consonant,
                             float* rate);
  // False only when the word has a "diff_like" above like_diff_threshold.
  bool diff_like_ok(DOMElement* word);

 private:
  // The two boundary phones of the join being examined: [0] the word's last, [1] the next word's
  // first; an empty content marks a free record.
  struct boundary {
    std::string content;
    std::int32_t time_len = 0;
    float mean = 0.0f, rate = 0.0f;
    bool used = false;
  };
  void trace_line(DOMElement* word, DOMElement* next, std::int32_t gap, std::int32_t add_phone_size, bool error);

  float consonant_rate_ = 1.0f, vowel_rate_ = 1.0f, min_pitch_size_ = 3.0f;
  boundary phones_[2];
  float next_sil_like_ = 0.0f, prev_sil_like_ = 0.0f, like1_ = 0.0f, like2_ = 0.0f;
  float diff_like_ = 0.0f;
  float time_min_threshold_ = 6.0f, time_max_threshold_ = 50.0f;
  std::string trace_path_;
};

}  // namespace detectcalc
