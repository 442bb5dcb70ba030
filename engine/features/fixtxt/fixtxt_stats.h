#pragma once
// The level statistics of the fixed-text calculators: one calculator per level (phones,
// syllables, words, sentences) counts and sums over its record list once per node and keeps the
// results in a table of named statistics ("RIGHT_PH_CNT", "BOUND_SENT_TIME_LEN" ...) that the
// other fixed-text calculators read by key through calc (or their stat helper). Their own value
// is no feature. A key that the table lacks reads as the largest finite float.
//
// Unit names "sil", "silv" (silence), "fil", "filv" (filler) and "sp" (short pause, phones only)
// are compared exactly. Outcome codes: 0 right, 16 deleted, 32 inserted, 64 repeated, 128 replaced.
#include <map>
#include <string>

#include "engine/features/featextract/calculator.h"

namespace eftr {

class fixtxt_level_base : public fixtxt_calculator_base {
 public:
  using fixtxt_calculator_base::fixtxt_calculator_base;
  // value() first (so the table is filled), then the key's statistic; the largest finite float
  // for a null or unknown key.
  float calc(const char* key) override;
  const std::map<std::string, float>& table() const { return table_; }

 protected:
  std::map<std::string, float> table_;
};

class fixtxt_phone_base : public fixtxt_level_base {
 public:
  fixtxt_phone_base() : fixtxt_level_base("fixtxt_phone_base") {}
  float compute() override;
};

class fixtxt_syll_base : public fixtxt_level_base {
 public:
  fixtxt_syll_base() : fixtxt_level_base("fixtxt_syll_base") {}
  float compute() override;
};

class fixtxt_word_base : public fixtxt_level_base {
 public:
  fixtxt_word_base() : fixtxt_level_base("fixtxt_word_base") {}
  float compute() override;
};

class fixtxt_sent_base : public fixtxt_level_base {
 public:
  fixtxt_sent_base() : fixtxt_level_base("fixtxt_sent_base") {}
  float compute() override;
};

// log(e^a + e^b) of two natural-log values; a difference below log(1e-10) gives the larger one
// (below -5e9 as -1e10).
float log_add(float a, float b);

bool is_sil_name(const std::string& name);     // "sil", "silv"
bool is_fil_name(const std::string& name);     // "fil", "filv"
bool is_speech_unit(const std::string& name);  // none of the four

}  // namespace eftr
