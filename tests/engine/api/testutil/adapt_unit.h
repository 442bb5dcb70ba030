#pragma once
// Tests and benchmarks only: the read_sentence unit's decoding list with the speaker adaptation
// between the first and the second alignment (sentence-wise data, one global transform), as the
// adaptation road test and its benchmarks override it; and the benchmarks' reading of about 60 s.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace pexapi_test {

// The 24 words the adaptation reads (list fa_submods).
inline constexpr const char* k_adapt_text =
    "good morning the weather is lovely this morning open the window please she sells sea shells good morning "
    "the weather is lovely this morning";

// The benchmarks' reading: the 24 words read eight times (half a second before, 0.3 s after each),
// the paper's text, and the length in seconds; empty samples when the list was not made.
struct adapt_reading {
  std::string text;
  std::vector<std::int16_t> samples;
  double seconds = 0.0;
};

inline adapt_reading adapt_reading_60s() {
  adapt_reading out;
  const espeak_fixture::recording r = espeak_fixture::find("fa_submods", k_adapt_text);
  if (r.samples.empty()) return out;
  out.samples.assign(8000, 0);
  for (int k = 0; k < 8; ++k) {
    out.samples.insert(out.samples.end(), r.samples.begin(), r.samples.end());
    out.samples.insert(out.samples.end(), 4800, 0);
    out.text += std::string(k_adapt_text) + ". ";
  }
  out.seconds = static_cast<double>(out.samples.size()) / 16000.0;
  return out;
}

inline constexpr const char* k_adapted_read_sentence =
    "[module\\decinvoke\\sub_module]\nvalue = on_1st_fa|on_1st_rec|rej|adp|off_2ndfa_after_adp\n"
    "tree_maker = tree_en_common\n"
    "[module\\decinvoke\\adp\\attribute]\ntone_adapt = false\nselete_label_gete = -100.0\n"
    "model_name =\nselect_strategy = sent_segment\n"
    "[module\\decinvoke\\adp\\strategy]\nadapt_data_frame = 0\nglobal = true\n"
    "using_rec_module = on_1st_rec\nusing_beam_module = NULL\n";

}  // namespace pexapi_test
