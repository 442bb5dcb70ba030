#pragma once
// Tests and benchmarks only: units of an engine home whose papers end in a final pass, staged in
// place of read_chapter's (the host's category names are the shipped units'), and an item of such
// a paper answered through the engine interface.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "engine/api/testutil/pexapi_home.h"
#include "engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/framework/cipher.h"
#include "platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace final_pass_units {

using pexapi_test::engine_home;
using pexapi_test::pexapi_lib;
namespace fs = std::filesystem;

// A passage unit of the test's home in place of read_chapter's: a passage group (item 5) of four
// sentence items (1-4), each scored by the shipped read_sentence chain. The passage itself has no
// audio: the paper's final pass runs its flow, the score sum and the result XML with its total.
// The paper's own item (0) only writes its result.
inline void stage_passage_unit(const engine_home& home) {
  const std::string shipped_index = "[param\\item_index]\nvalue_type = int\nvalue = 0\n";
  const std::string sentence_index = "[param\\item_index]\nvalue_type = int\nvalue = 1|2|3|4\n";
  std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_chapter.cfu");
  text = text.substr(0, text.find("[module]\n"));
  const std::size_t index = text.find(shipped_index);
  ASSERT_NE(index, std::string::npos);
  text.replace(index, shipped_index.size(), sentence_index);
  // Settings both flows read.
  const std::string common = R"(
[module\common\res]
package = en
hmm_res = hmm_main
hmm_res_study_part = hmm_main
is_calc_edit_dist = false
hmm_dict = dict_main

[module\common\flow_msg]
ac_ftr_name = NODE_WORKED_MFCC
rec_paper_name = rec_paper
user_model_name = user_model
resplit_rec_paper_name = resplit_rec_paper
is_output_str = false
)";
  std::string passage = common + R"(
[module]
value = scorecalc|outputctl

[flow_structure]
flow1 = rec_paper

[module\scorecalc\sub_module]
value = score_sum

[module\outputctl\strategy]
xml_result_type = read_chapter,version<rec_paper,total_score
)";
  // The passage's sections are below its group's name.
  std::string nested;
  std::istringstream lines(passage);
  for (std::string line; std::getline(lines, line);)
    nested += (line.size() > 1 && line.front() == '[' ? "[passage\\" + line.substr(1) : line) + "\n";
  text += R"(
[category_structure]
item1 = passage\passage_sentence
item2 = passage\passage_sentence
item3 = passage\passage_sentence
item4 = passage\passage_sentence
item5 = passage\

[module]
value = outputctl

[flow_structure]
flow1 = rec_paper

[module\outputctl\strategy]
xml_result_type = read_chapter,version<passage<rec_paper,total_score<item1<item2<item3<item4<read_sentence,total_score
)" + common + nested;
  testutil::WriteText((home.root / "cfg" / "category" / "read_chapter.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  // The sentence items' unit: the shipped read_sentence chain, its item indexes those of the
  // passage's sentences (an item's flow takes the item's own parameters).
  std::string sentence = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  const std::size_t at = sentence.find(shipped_index);
  ASSERT_NE(at, std::string::npos);
  sentence.replace(at, shipped_index.size(), sentence_index);
  testutil::WriteText((home.root / "cfg" / "category" / "passage_sentence.cfu").string(),
                      encipher_for_engine(sentence, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// A two-system unit of the test's home in place of read_chapter's: a repeating category of
// period 2 whose sentence item (1) and its repetition (3) are one node. The host answers item 1,
// scored by system "sa" (the shipped read_sentence chain); the paper's final pass scores item 3
// by system "sb" (the same chain over the same recording, its final map pw_b), then the paper's
// own item (0) fuses both systems' totals by max on the item's result node. Items 2 and 4 are the
// paper's node again and only write the result. fused names the systems the fusion reads;
// second_flow, when given, replaces the second system's module list. Run through libPexapi, the
// library the host loads: the host's "domark" answers one item and runs no paper's final pass.
inline void stage_two_system_unit(const engine_home& home, const std::string& pw_b, float threshold,
                                  const std::string& fused = "sa|sb", const std::string& second_flow = "") {
  const std::string shipped_index = "[param\\item_index]\nvalue_type = int\nvalue = 0\n";
  const std::string sentence_index = "[param\\item_index]\nvalue_type = int\nvalue = 1\n";
  const std::string shipped_flows = "[param\\flow_type]\nvalue_type = int\nvalue = 1\n";
  std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_chapter.cfu");
  text = text.substr(0, text.find("[module]\n"));
  const std::size_t index = text.find(shipped_index);
  ASSERT_NE(index, std::string::npos);
  text.replace(index, shipped_index.size(), sentence_index);
  const std::size_t flows = text.find(shipped_flows);
  ASSERT_NE(flows, std::string::npos);
  text.replace(flows, shipped_flows.size(), "[param\\flow_type]\nvalue_type = int\nvalue = 1|2\n");
  const std::string output = "xml_result_type = read_chapter,version<item1<NODE_RESULT,total_score<sa<sb<read_sentence,total_score<sentence<word,content\n";
  const std::string common =
      "\n[module\\common\\res]\npackage = en\nhmm_res = hmm_main\nhmm_res_study_part = hmm_main\n"
      "is_calc_edit_dist = false\nhmm_dict = dict_main\n\n[module\\common\\flow_msg]\nac_ftr_name = NODE_WORKED_MFCC\n"
      "rec_paper_name = rec_paper\nuser_model_name = user_model\nresplit_rec_paper_name = resplit_rec_paper\n"
      "is_output_str = false\n";
  std::string writer = common + "\n[module]\nvalue = outputctl\n\n[flow_structure]\nflow1 = rec_paper\n\n"
                       "[module\\outputctl\\strategy]\n" + output;
  std::string nested;
  for (const char* group : {"g", "h"}) {
    std::istringstream lines(writer);
    for (std::string line; std::getline(lines, line);)
      nested += (line.size() > 1 && line.front() == '[' ? "[" + std::string(group) + "\\" + line.substr(1) : line) + "\n";
  }
  text += R"(
[category_structure]
item1 = g\sys_a
item2 = g\
item3 = h\sys_b
item4 = h\

[module]
value = scorecalc|outputctl

[flow_structure]
flow1 = sa
flow2 = NODE_RESULT

[module\scorecalc\sub_module]
value = score_fusion

[module\scorecalc\score_fusion]
rec_papers = )" + fused + R"(
score_fusion_strategy = fusion_item_stg
score_fusion_type = score_itg_max
do_lt_item_itg_except = false
do_lt_item_itg_score = false
score_diff_threshold = )" + std::to_string(threshold) + R"(
ref_result_list = total_score
ptr_result_list =

[module\outputctl\strategy]
xml_result_type = read_chapter,version<item1<NODE_RESULT,total_score<sa<sb<read_sentence,total_score<sentence<word,content
)" + common + nested;
  testutil::WriteText((home.root / "cfg" / "category" / "read_chapter.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  // The systems' units: the shipped read_sentence chain with the sentence's item index, each
  // system's recognised paper under its own name, the second with its own final map.
  const std::string shipped = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  auto system = [&](const std::string& name, const std::string& pw, const std::string& flow) {
    std::string unit = shipped;
    const std::size_t at = unit.find(shipped_index);
    ASSERT_NE(at, std::string::npos);
    unit.replace(at, shipped_index.size(), sentence_index);
    auto replace_line = [&](const std::string& from, const std::string& to) {
      const std::size_t k = unit.find(from);
      ASSERT_NE(k, std::string::npos) << from;
      unit.replace(k, from.size(), to);
    };
    replace_line("rec_paper_name = rec_paper\n", "rec_paper_name = " + name + "\n");
    replace_line("flow1 = rec_paper\n", "flow1 = " + name + "\n");
    replace_line("final_pw_res_default = score_final_pw\n", "final_pw_res_default = " + pw + "\n");
    replace_line("<rec_paper<sentence", "<" + name + "<sentence");
    if (!flow.empty())
      replace_line("value = textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl\n",
                   "value = " + flow + "\n");
    testutil::WriteText((home.root / "cfg" / "category" / (name == "sa" ? "sys_a.cfu" : "sys_b.cfu")).string(),
                        encipher_for_engine(unit, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  };
  system("sa", "score_final_pw", "");
  system("sb", pw_b, second_flow);
  // A final map of the second system's own: the shipped one's total lowered by 1.5.
  const fs::path en = home.root / "data" / "en";
  testutil::WriteText((en / "score_lower_pw.txt").string(),
                      "Norvane Resource File\n[head]\nname = score_lower_pw\nres_type = 26\nversion = 1.0.0.0\n"
                      "description = test map\n\n[data]\n~s score\n1 -1.5 -32767 32767\n");
  const fs::path unit = home.root / "cfg" / "pexares.cfu";
  testutil::WriteText(unit.string(), testutil::ReadText(unit) +
                                         "\n[resource\\en\\score_lower_pw]\nfile = score_lower_pw.txt\n"
                                         "name = score_lower_pw\nmode = 5\n");
}

// Answers item index of h's paper with the reading wav of text, the instance's n-th evaluation,
// and waits (bounded) until the item's evaluation has ended: false when a step fails.
inline bool answer_item(const pexapi_lib& pxe, HPXEINST h, int index, const std::string& text, const std::string& wav,
                        int n) {
  const std::string item = std::to_string(index);
  if (pxe.pxeSetParam(h, "item_index", item.c_str(), static_cast<int>(item.size())) != 0) return false;
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  if (pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(), static_cast<int>(wav.size()),
                            &pexapi_test::status_events::on_status, nullptr, 1) != 0)
    return false;
  if (!pexapi_test::status_events::wait_for(n)) return false;
  // The status follows the event.
  for (int k = 0; k < 1000; ++k) {
    int status = 0;
    if (pxe.pxeGetStatus(h, &status) == 0 && status == pexa::status_part_evaluated) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace final_pass_units
