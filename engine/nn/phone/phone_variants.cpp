#include "engine/nn/phone/phone_variants.h"

#include <map>
#include <set>

namespace phone {

bool native_variant(const std::string& expected, const std::string& heard) {
  // Reduced vowels (IH, AH, IY, ER, UH for one another), r-colouring (ER, R, AH), the BATH and LOT
  // vowels of the two standards (AA, AE, AO), strong forms of the weak words (AE, AH: "and",
  // "that"), "our" (AA, AW), the flapped t (T, D).
  static const std::map<std::string, std::set<std::string>> k_variants = {
      {"IH", {"AH", "IY", "EH"}},       {"IY", {"IH", "EY"}},   {"AH", {"IH", "ER", "AA", "UH", "AE"}},
      {"ER", {"AH", "R"}},              {"R", {"ER", "AH"}},    {"UW", {"UH", "AH"}},
      {"UH", {"UW", "AH"}},             {"AA", {"AO", "AH", "AE", "AW"}},
      {"AO", {"AA"}},                   {"AE", {"AA", "AH"}},   {"AW", {"AA"}},
      {"D", {"T"}},                     {"T", {"D"}},
  };
  const auto at = k_variants.find(expected);
  return at != k_variants.end() && at->second.count(heard) > 0;
}

}  // namespace phone
