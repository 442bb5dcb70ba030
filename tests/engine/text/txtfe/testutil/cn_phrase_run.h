#pragma once
// Runs Chinese text through the phrase buffer for the tests: UTF-8 in, the readings of the
// syllables out ("yin2 hang2", "-" for a syllable without a reading), and the words.
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/txtfe/cn_lexicon.h"
#include "engine/text/txtfe/cn_phrase.h"
#include "engine/text/txtfe/pinyin.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"

namespace txtfe_testutil {

// The syllable's reading as "hang2" from its initial, final and tone.
inline std::string reading_of(const txtfe::fe_cn_phrase& p, int s) {
  const int tone = p.a.syll[s].tone;
  if (tone == 0 && p.a.final_[s] == 0) return "-";
  for (int row = 0; row < txtfe::fe_pinyin_rows; ++row) {
    const auto& r = txtfe::fe_pinyin_table[row];
    if (r.initial != p.a.initial[s] || r.final_ != p.a.final_[s]) continue;
    const int t = tone >= 10 ? tone - 9 : tone - 4;
    // Rows sharing codes (y/w spellings and bare finals): the first is enough for a test.
    return std::string(r.text) + (tone == 0 ? "" : std::to_string(t)) + (tone >= 10 ? "*" : "");
  }
  return "?";
}

inline std::string readings(const txtfe::fe_cn_phrase& p) {
  std::string out;
  for (int s = 0; s < p.a.count; ++s) out += (s ? " " : "") + reading_of(p, s);
  return out;
}

// The words as GBK-free structure: "2 1 3" (lengths by the word structure).
inline std::string words_of(const txtfe::fe_cn_phrase& p, bool prosodic = false) {
  std::string out;
  const std::int8_t* w = prosodic ? p.a.pword : p.a.word;
  for (int s = 0; s < p.a.count; ++s)
    if (w[s] > 0) out += (out.empty() ? "" : " ") + std::to_string(w[s]);
  return out;
}

struct cn_run {
  txtfe::fe_context* context;
  txtfe::fe_cn_res res{};
  txtfe::fe_cn_phrase phrase{};
  cn_run(txtfe::fe_context* c, txtfe::fe_stream_set* streams) : context(c) {
    txtfe::fe_cn_res_load(context, &res, streams, 0);
  }
  ~cn_run() { txtfe::fe_cn_res_free(context, &res); }
  // Segments (and, with `finish`, tags, decides and changes tones) one phrase of UTF-8 hanzi.
  std::string run(const std::string& utf8, bool finish = true, bool surname = false) {
    txtfe::fe_cn_phrase_reset(&phrase);
    const std::string gbk = utf8_to_gbk(utf8);
    txtfe::fe_cn_append(static_cast<int>(gbk.size()), &phrase, context, &res, 1,
                        reinterpret_cast<const std::uint8_t*>(gbk.data()));
    if (finish) txtfe::fe_cn_finish(context, &res, &phrase, surname);
    else txtfe::fe_cn_close_run(&res, context, &phrase);
    return readings(phrase);
  }
};

}  // namespace txtfe_testutil
