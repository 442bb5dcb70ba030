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

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/framework/cipher.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace final_pass_units {

using pexapi_test::engine_home;
using pexapi_test::pexapi_lib;
namespace fs = std::filesystem;

// The shipped unit of a category, as text.
inline std::string shipped_unit(const std::string& category) {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/" + category + ".cfu");
}

// text with the first from replaced by to (a failure when text has none).
inline std::string with_line(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// A shipped unit's item indexes set to values ("1|2": the items of a paper its flow answers).
inline std::string with_item_indexes(const std::string& text, const std::string& values) {
  return with_line(text, "[param\\item_index]\nvalue_type = int\nvalue = 0\n",
                   "[param\\item_index]\nvalue_type = int\nvalue = " + values + "\n");
}

// The unit text enciphered into the home as category name's unit.
inline void write_unit(const engine_home& home, const std::string& name, const std::string& text) {
  testutil::WriteText((home.root / "cfg" / "category" / (name + ".cfu")).string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
}

// The settings every flow of the paper reads, as a shipped unit gives them.
inline const std::string k_common_sections = R"(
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

// sections moved below the group's name (the sections of a group item's flow).
inline std::string nested_in(const std::string& group, const std::string& sections) {
  std::string nested;
  std::istringstream lines(sections);
  for (std::string line; std::getline(lines, line);)
    nested += (line.size() > 1 && line.front() == '[' ? "[" + group + "\\" + line.substr(1) : line) + "\n";
  return nested;
}

// A passage unit of the test's home in place of read_chapter's: a passage group (item 5) of four
// sentence items (1-4), each scored by the shipped read_sentence chain. The passage itself has no
// audio: the paper's final pass runs its flow, the score sum and the result XML with its total.
// The paper's own item (0) only writes its result.
inline void stage_passage_unit(const engine_home& home) {
  const std::string shipped = shipped_unit("read_chapter");
  std::string text = with_item_indexes(shipped.substr(0, shipped.find("[module]\n")), "1|2|3|4");
  const std::string passage = k_common_sections + R"(
[module]
value = scorecalc|outputctl

[flow_structure]
flow1 = rec_paper

[module\scorecalc\sub_module]
value = score_sum

[module\outputctl\strategy]
xml_result_type = read_chapter,version<rec_paper,total_score
)";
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
)" + k_common_sections + nested_in("passage", passage);
  write_unit(home, "read_chapter", text);
  // The sentence items' unit: the shipped read_sentence chain, its item indexes those of the
  // passage's sentences (an item's flow takes the item's own parameters).
  write_unit(home, "passage_sentence", with_item_indexes(shipped_unit("read_sentence"), "1|2|3|4"));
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
  const std::string shipped = shipped_unit("read_chapter");
  std::string text = with_line(with_item_indexes(shipped.substr(0, shipped.find("[module]\n")), "1"),
                               "[param\\flow_type]\nvalue_type = int\nvalue = 1\n",
                               "[param\\flow_type]\nvalue_type = int\nvalue = 1|2\n");
  // What the paper's result shows: each system's total on its paper's root, the words aligned.
  const std::string output =
      "xml_result_type = read_chapter,version<item1<NODE_RESULT,total_score<sa<sb<read_sentence,total_score<sentence"
      "<word,content\n";
  // Items 2 and 4: the result written.
  const std::string writer = k_common_sections + "\n[module]\nvalue = outputctl\n\n[flow_structure]\nflow1 = rec_paper\n\n"
                             "[module\\outputctl\\strategy]\n" + output;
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
)" + output + k_common_sections + nested_in("g", writer) + nested_in("h", writer);
  write_unit(home, "read_chapter", text);
  // The systems' units: the shipped read_sentence chain with the sentence's item index, each
  // system's recognised paper under its own name, the second with its own final map.
  const std::string sentence = with_item_indexes(shipped_unit("read_sentence"), "1");
  auto system = [&](const std::string& name, const std::string& pw, const std::string& flow) {
    std::string unit = with_line(sentence, "rec_paper_name = rec_paper\n", "rec_paper_name = " + name + "\n");
    unit = with_line(unit, "flow1 = rec_paper\n", "flow1 = " + name + "\n");
    unit = with_line(unit, "final_pw_res_default = score_final_pw\n", "final_pw_res_default = " + pw + "\n");
    unit = with_line(unit, "<rec_paper<sentence", "<" + name + "<sentence");
    if (!flow.empty())
      unit = with_line(unit, "value = textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl\n",
                       "value = " + flow + "\n");
    write_unit(home, name == "sa" ? "sys_a" : "sys_b", unit);
  };
  system("sa", "score_final_pw", "");
  system("sb", pw_b, second_flow);
  // A final map of the second system's own: the regression's total less 1.5.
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
