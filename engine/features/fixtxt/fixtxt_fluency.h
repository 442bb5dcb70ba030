#pragma once
// Fluency and correctness. fluency (fixtxt_spec_sent_flu) turns the rhythm of a reading into
// (143.4 - 5.5 A - 10 B) / 100 from the duration measure A (average frames per content phone,
// adjusted for short readings and drawn-out phones) and the disfluency count B (fillers,
// inserted or repeated words, long pauses); 0 when both are 0. sent_improper_cnt is B alone
// (gated by the paper size). correct_value is the share of the paper's words read right,
// discounting right words below "word_wpp_thr" in sentences whose average posterior is not
// above "sent_wpp_thr"; 0 with valid cleared when the paper has no words.
#include <cstddef>
#include <vector>

#include "engine/features/featextract/calculator.h"

namespace eftr {

struct word_rec;
struct phone_rec;

class fixtxt_spec_sent_flu : public fixtxt_calculator_base {
 public:
  explicit fixtxt_spec_sent_flu(const char* name) : fixtxt_calculator_base(name) {}
  // "without_sent_start", "without_sent_end" (true each).
  void register_keys(cfg_keys k) override;
  float compute() override;
  // Fills A; a range that starts after its end contributes no phones.
  virtual void duration_measure();
  // Fills B.
  virtual void disfluency_count();

  bool without_sent_start = true;
  bool without_sent_end = true;
  float A = 0.0f;
  float B = 0.0f;
};

class fixtxt_sent_improper_cnt : public fixtxt_calculator_base {
 public:
  explicit fixtxt_sent_improper_cnt(const char* name) : fixtxt_calculator_base(name) {}
  float compute() override;
};

class fixtxt_correct_value : public fixtxt_calculator_base {
 public:
  explicit fixtxt_correct_value(const char* name) : fixtxt_calculator_base(name) {}
  // "sent_wpp_thr", "word_wpp_thr" (0 each).
  void register_keys(cfg_keys k) override;
  float compute() override;

  float sent_wpp_thr = 0.0f;
  float word_wpp_thr = 0.0f;
};

// The disfluency count over word records in order.
float disfluency_events(const std::vector<word_rec>& words);
// The duration measure over word and phone records.
float duration_measure_of(const std::vector<word_rec>& words, const std::vector<phone_rec>& phones,
                          bool without_start, bool without_end);

}  // namespace eftr
