#pragma once
// Tests only: an imitation item in a test's engine home. The shipped units name no imitation
// category, and the hosts send only the shipped units' category names, so a scoring unit of the
// home (the shipped read_sentence chain with further categories after the sentence scores, and
// the named values of the recognised paper's root in the result XML) is staged in place of
// read_chapter's. The imitation paper is the standard recording's: the standard read aloud is
// evaluated with the read_sentence unit, and its "std_rec_paper" result is the paper with the
// recognised paper's image after "[std_rec_paper]".
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/framework/cipher.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace pexapi_test {

// The sentence of the build's imitation readings (tools/espeakset/lists/imitation_road.tsv).
inline constexpr const char* k_imitation_text = "The little girl walked to the park with her mother.";

// The scoring unit staged as read_chapter's: categories after the sentence scores, their
// sections, and root_values written on the recognised paper's root in the result XML. The paper
// is compiled as a sentence, whose recognised paper's root is "read_sentence", or, as_chapter, as
// a chapter, whose root is "read_chapter" (the root the client's chapter reader reads).
inline void stage_scoring_unit(const engine_home& home, const std::string& categories, const std::string& sections,
                               const std::string& root_values, bool as_chapter = false) {
  std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  const std::string root = as_chapter ? "read_chapter" : "read_sentence";
  const std::string sentence_parser = "parser_type = read_sentence\n";
  const std::size_t parser = text.find(sentence_parser);
  ASSERT_NE(parser, std::string::npos);
  text.replace(parser, sentence_parser.size(), "parser_type = " + root + "\n");
  text += R"(
[module\scorecalc\score_mapping]
score_category = score_regression_chpt|score_regression_muti_chpt_pron|score_regression_muti_chpt_fc|score_regression_muti_chpt_lr|score_regression_muti_chpt_gra|score_regression_word|)" +
          categories + R"(
min_score = 0
max_score = 5
final_pw_res_default = score_final_pw

[module\outputctl\strategy]
xml_result_type = read_chapter,version<rec_paper<)" +
          root + ",total_score,is_rejected," + root_values + R"(<sentence,content<word,content,total_score,dp_message<phone,content
)" + sections;
  testutil::WriteText((home.root / "cfg" / "category" / "read_chapter.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// The imitation unit: the imitation category and its two scores ("tone_score" and the rhythm's
// "speeking_speed"). The standard's reading needs a result type outside the known ones, which
// gives the paper with the recognised paper's image; the shipped read_sentence unit lists none,
// so the home's lists one.
inline void stage_imitation_unit(const engine_home& home, bool as_chapter = false) {
  stage_scoring_unit(home, "score_imitate_read_sent", "", "tone_score,speeking_speed", as_chapter);
  override_category(home.root, "read_sentence",
                    "[param\\result_type]\nvalue_type = string\nvalue = score|rec_paper|rec_binary|inner_data|std_rec_paper\n");
}

// Waits (bounded) until h's evaluation has ended: the status event comes just before.
inline bool wait_evaluated(const pexapi_lib& pxe, HPXEINST h) {
  for (int i = 0; i < 12000; ++i) {
    int status = 0;
    if (pxe.pxeGetStatus(h, &status) == 0 && status == pexa::status_final_evaluated) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The enciphered imitation paper of a standard recording of text, made through the initialised
// interface pxe of a home staged by stage_imitation_unit (one evaluation: status_events counts
// it); empty when the standard's evaluation gives no image.
inline std::string imitation_paper(const pexapi_lib& pxe, const std::string& standard_wav, const std::string& text) {
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return {};
  std::string image;
  const char* type = "std_rec_paper";
  int size = 0;
  if (pxe.pxeSetParam(h, "category", "read_sentence", 13) == 0 && pxe.pxeSetParam(h, "region", "en", 2) == 0 &&
      pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), standard_wav.data(),
                            static_cast<int>(standard_wav.size()), &status_events::on_status, nullptr, 1) == 0 &&
      wait_evaluated(pxe, h) && pxe.pxeSetParam(h, "result_type", type, static_cast<int>(std::strlen(type))) == 0 &&
      pxe.pxeGetResultBinSize(h, &size) == 0 && size > 0) {
    image.assign(static_cast<std::size_t>(size), '\0');
    if (pxe.pxeGetResultBin(h, image.data(), size, 0) != 0) image.clear();
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  if (image.find("[std_rec_paper]") == std::string::npos) return {};
  return paper_fixture::encipher_raw(image);
}

}  // namespace pexapi_test
