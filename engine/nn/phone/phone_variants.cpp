#include "engine/nn/phone/phone_variants.h"

#include <map>
#include <set>

#include "engine/nn/phone/transfer_rules.h"

namespace phone {

namespace {

const std::vector<std::string>& variant_candidates() {
  static const std::vector<std::string> k = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH",
                                             "IY", "OW", "OY", "UH", "UW", "R",  "D",  "T",  "K", "P"};
  return k;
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
  const double bound = is_vowel(expected) == is_vowel(heard) ? mark_gop : mark_gop + k_cross_class_extra;
  return gop <= -bound && !native_variant(expected, heard, previous, next);
}

std::vector<std::vector<std::string>> native_readings(const std::vector<std::string>& reading) {
  std::vector<std::vector<std::string>> out;
  std::set<std::vector<std::string>> seen = {reading};
  const auto add = [&](std::vector<std::string> run) {
    if (!run.empty() && seen.insert(run).second) out.push_back(std::move(run));
  };
  for (std::size_t i = 0; i < reading.size(); ++i) {
    const std::string previous = i > 0 ? reading[i - 1] : "";
    const std::string next = i + 1 < reading.size() ? reading[i + 1] : "";
    for (const std::string& heard : variant_candidates()) {
      if (heard == reading[i] || !native_variant(reading[i], heard, previous, next)) continue;
      // The flapped t is a t between sounds, never a word's first.
      if (i == 0 && (reading[i] == "T" || reading[i] == "D")) continue;
      std::vector<std::string> run = reading;
      run[i] = heard;
      add(std::move(run));
    }
    if (reading[i] == "R" && i > 0 && is_vowel(previous) && (next.empty() || !is_vowel(next))) {
      std::vector<std::string> run = reading;
      run.erase(run.begin() + static_cast<std::ptrdiff_t>(i));
      add(std::move(run));
    }
  }
  return out;
}

}  // namespace phone
