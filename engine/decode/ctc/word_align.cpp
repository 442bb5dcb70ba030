#include "engine/decode/ctc/word_align.h"

#include <algorithm>

#include "engine/text/paper/string_dp.h"

namespace ctc {

bool one_letter_apart(const std::string& a, const std::string& b) {
  const std::string& longer = a.size() > b.size() ? a : b;
  const std::string& shorter = a.size() > b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  return longer.compare(i + 1, std::string::npos, shorter, i, std::string::npos) == 0;
}

std::vector<word_pair> align_words(const std::vector<std::string>& paper, const std::vector<std::string>& heard,
                                   const word_align_options& options) {
  dp::string_dp dp(-1.0f, -1.0f, -1.2f, 0.0f, 0.0f, 0.0f);
  dp::align_input in;
  in.first = paper;
  in.second = heard;
  in.mode = 0;
  dp.align(in);
  std::vector<word_pair> out;
  out.reserve(dp.entries.size());
  int p = 0, h = 0;
  for (const dp::align_entry& e : dp.entries) {
    word_pair pair;
    switch (e.kind) {
      case dp::op_match:
        pair = {pair_kind::matched, p++, h++, false};
        break;
      case dp::op_substitute: {
        pair = {pair_kind::substituted, p++, h++, false};
        const std::string& a = paper[static_cast<std::size_t>(pair.paper)];
        const std::string& b = heard[static_cast<std::size_t>(pair.heard)];
        const auto shortest = static_cast<std::size_t>(std::max(0, options.near_min_letters));
        if (options.near_spelling && a.size() >= shortest && b.size() >= shortest && one_letter_apart(a, b)) {
          pair.kind = pair_kind::matched;
          pair.near = true;
        }
        break;
      }
      case dp::op_delete:
        pair = {pair_kind::deleted, p++, -1, false};
        break;
      default:  // op_insert (mode 0 writes no op_insert_weak)
        pair = {pair_kind::inserted, -1, h++, false};
        break;
    }
    out.push_back(pair);
  }
  return out;
}

}  // namespace ctc
