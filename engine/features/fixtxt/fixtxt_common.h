#pragma once
// Helpers shared by the fixed-text calculators: the five alignment outcomes (0 right, 16 deleted,
// 32 inserted, 64 repeated, 128 replaced) with their per-outcome parameter keys and statistics
// keys and the level calculator names.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/features/featextract/cfghelper_featextract.h"

namespace eftr {

namespace fixtxt {

constexpr const char* k_ph = "fixtxt_phone_base";
constexpr const char* k_syll = "fixtxt_syll_base";
constexpr const char* k_word = "fixtxt_word_base";
constexpr const char* k_sent = "fixtxt_sent_base";

constexpr const char* k_select_keys[5] = {"right_ph_select", "delete_ph_select", "insert_ph_select",
                                          "repeat_ph_select", "replace_ph_select"};
constexpr const char* k_weight_keys[5] = {"right_ph_weight", "delete_ph_weight", "insert_ph_weight",
                                          "repeat_ph_weight", "replace_ph_weight"};
constexpr const char* k_const_keys[5] = {"right_ph_gppp_const", "delete_ph_gppp_const", "insert_ph_gppp_const",
                                         "repeat_ph_gppp_const", "replace_ph_gppp_const"};
constexpr const char* k_ph_cnt[5] = {"RIGHT_PH_CNT", "DELETE_PH_CNT", "INSERT_PH_CNT", "REPEAT_PH_CNT",
                                     "REPLACE_PH_CNT"};

// The outcome slot (0 right ... 4 replaced) of a code, or -1.
inline int outcome_of(std::int32_t code) {
  switch (code) {
    case 0: return 0;
    case 16: return 1;
    case 32: return 2;
    case 64: return 3;
    case 128: return 4;
    default: return -1;
  }
}

inline float quotient(float num, float den, float fallback = 0.0f) { return den == 0.0f ? fallback : num / den; }

}  // namespace fixtxt

}  // namespace eftr
