#include "engine/nn/phone/phone_variants.h"

#include <map>
#include <set>

namespace phone {

namespace {

bool vowel(const std::string& p) {
  static const std::set<std::string> k_vowels = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                                 "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
  return k_vowels.count(p) > 0;
}

}  // namespace

bool native_variant(const std::string& expected, const std::string& heard, const std::string& previous,
                    const std::string& next) {
  // Reduced vowels (IH, AH, IY, ER, UH for one another; EH and OW reduced to AH), r-colouring (ER,
  // R, AH), the BATH and LOT vowels of the two standards (AA, AE, AO), strong forms of the weak
  // words (AE, AH: "and", "that"), "our" (AA, AW), the flapped t (T, D).
  static const std::map<std::string, std::set<std::string>> k_variants = {
      {"IH", {"AH", "IY", "EH"}},       {"IY", {"IH", "EY", "AH"}}, {"AH", {"IH", "ER", "AA", "UH", "AE"}},
      {"ER", {"AH", "R"}},              {"R", {"ER", "AH"}},        {"UW", {"UH", "AH"}},
      {"UH", {"UW", "AH"}},             {"AA", {"AO", "AH", "AE", "AW"}},
      {"AO", {"AA"}},                   {"AE", {"AA", "AH"}},       {"AW", {"AA"}},
      {"EH", {"AH"}},                   {"OW", {"AH"}},
      {"D", {"T"}},                     {"T", {"D"}},
  };
  // After S the stops are unaspirated: the dictionary writes them voiced.
  static const std::map<std::string, std::string> k_after_s = {{"G", "K"}, {"D", "T"}, {"B", "P"}};
  if (previous == "S") {
    const auto s = k_after_s.find(expected);
    if (s != k_after_s.end() && s->second == heard) return true;
  }
  // Before a nasal the American AE is raised towards EH.
  if (expected == "AE" && heard == "EH" && (next == "N" || next == "M" || next == "NG")) return true;
  const auto at = k_variants.find(expected);
  return at != k_variants.end() && at->second.count(heard) > 0;
}

bool confident_change(const std::string& expected, const std::string& heard, const std::string& previous, double gop,
                      double mark_gop, const std::string& next) {
  const double bound = vowel(expected) == vowel(heard) ? mark_gop : mark_gop + k_cross_class_extra;
  return gop <= -bound && !native_variant(expected, heard, previous, next);
}

}  // namespace phone
