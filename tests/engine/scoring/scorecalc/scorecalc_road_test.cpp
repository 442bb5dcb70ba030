// Road test: the score-computation module in the shipped sentence chain, loaded by the engine
// interface from a private engine home: the score mapping writes the sentence's total (and
// nothing without a region), the flow decision (in a sentence chain that lists it) reads it, and a
// unit without one of its keys fails the chain's init with the reader's line. An imitation item: the standard recording's paper (the
// engine's own recognised paper of an espeak-ng reading, after "[std_rec_paper]") and the
// imitation category's tone and rhythm scores of two answers. A passage of four sentence items:
// the score sum's total of the passage in the paper's result XML. One answer scored by two systems:
// the score fusion's total and disagreement mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/paper/paper_util.h"
#include "client/paper/score_result.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/imitation_unit.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/inner/inner_data_operator.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tests/engine/scoring/scorecalc/testutil/final_pass_units.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using namespace pexapi_test;

using events = pexapi_test::status_events;
using namespace final_pass_units;
namespace fs = std::filesystem;

// Rewrites key's line in section of the home's plain unit scorecalc.cfu; an empty value with
// drop removes the line.
void edit_unit(const engine_home& home, const std::string& section, const std::string& key, const std::string& value,
               bool drop = false) {
  const std::string path = (home.root / "cfg" / "scorecalc.cfu").string();
  std::string text = testutil::ReadText(path);
  const std::size_t at = text.find("[" + section + "]\n");
  ASSERT_NE(at, std::string::npos) << section;
  const std::size_t k = text.find("\n" + key + " = ", at);
  ASSERT_NE(k, std::string::npos) << key;
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k, drop ? std::string() : key + " = " + value + "\n");
  testutil::WriteText(path, text);
}

// An espeak-ng reading of the paper's sentence.
std::string reading() {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150_padded.wav");
}

int score_offline(const pexapi_lib& pxe, HPXEINST* h, const char* region = "en", const std::string& wav = reading(),
                  const std::string& paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?")),
                  const char* category = "read_sentence") {
  if (pxe.pxeCreateInstance(h, nullptr, nullptr) != 0) return -1;
  if (pxe.pxeSetParam(*h, "category", category, static_cast<int>(std::strlen(category))) != 0) return -1;
  if (*region && pxe.pxeSetParam(*h, "region", region, static_cast<int>(std::strlen(region))) != 0) return -1;
  return pxe.pxeOfflineProcess(*h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                               static_cast<int>(wav.size()), &events::on_status, nullptr, 1);
}

// The result XML of the last evaluation of h.
std::string result_xml(const pexapi_lib& pxe, HPXEINST h) {
  int size = 0;
  if (pxe.pxeGetResultXMLSize(h, &size) != 0 || size <= 0) return {};
  std::string xml(static_cast<std::size_t>(size), '\0');
  if (pxe.pxeGetResultXML(h, xml.data(), size, nullptr) != 0) return {};
  xml.resize(std::strlen(xml.c_str()));
  return xml;
}

// The value of the attribute name of the first element "<element ...>".
std::string attribute(const std::string& xml, const std::string& element, const std::string& name) {
  const std::size_t at = xml.find("<" + element + " ");
  if (at == std::string::npos) return "(no element)";
  const std::size_t close = xml.find('>', at);
  const std::size_t k = xml.find(" " + name + "=\"", at);
  if (k == std::string::npos || k > close) return "(no attribute)";
  const std::size_t from = k + name.size() + 3;
  return xml.substr(from, xml.find('"', from) - from);
}

// The answer's score record: its score and exception code (-1 and -1 when the call fails).
struct answer_record {
  float score = -1;
  int exception = -1;
};
answer_record whole_answer(const pexapi_lib& pxe, HPXEINST h) {
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  answer_record r;
  int pron = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  if (pxe.pxeGetResult(h, &whole, &r.score, &pron, &r.exception, name.data(), &begin, &end) != 0) return {};
  return r;
}

// The reading with its samples changed by f (its header's sizes following).
template <typename F>
std::string changed_reading(F f) {
  const std::string wav = reading();
  std::vector<std::int16_t> x((wav.size() - 44) / 2);
  std::memcpy(x.data(), wav.data() + 44, x.size() * 2);
  f(x);
  std::string out = wav.substr(0, 44);
  const auto bytes = static_cast<std::uint32_t>(x.size() * 2);
  const std::uint32_t riff = bytes + 36;
  std::memcpy(out.data() + 4, &riff, 4);
  std::memcpy(out.data() + 40, &bytes, 4);
  out.append(reinterpret_cast<const char*>(x.data()), bytes);
  return out;
}

void the_sentence_is_scored(const char* region) {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(score_offline(pxe, &h, region), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  int status = 0;
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  // The total on the recognised paper's root, and the score record that the result reader takes.
  const std::string xml = result_xml(pxe, h);
  const std::string total = attribute(xml, "read_chapter", "total_score");
  ASSERT_FALSE(total.empty()) << xml << home.all_logs();
  const answer_record r = whole_answer(pxe, h);
  // The fitted models give the reading a total within 0 to 5; the record and the XML agree.
  EXPECT_GT(r.score, 0.0f);
  EXPECT_LE(r.score, 5.0f);
  EXPECT_NEAR(r.score, std::stof(total), 1e-5);
  EXPECT_EQ(r.exception, 0);
  // The rule row's phone score from the answer's phone posteriors, beside the sub-scores.
  const std::string phone = attribute(xml, "read_chapter", "phone_score");
  ASSERT_EQ(phone.find('('), std::string::npos) << xml;
  EXPECT_GT(std::stof(phone), 0.0f);
  EXPECT_LE(std::stof(phone), 5.0f);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// The placeholder models of the shipped package: five points for a whole reading (the streaming
// alignment finds every word of the reading), the final map leaves it. A host that sets no region gets the
// category's default region, so the score record is written then too.
TEST(ScorecalcRoad, TheShippedChainScoresTheSentence) {
  PEXAPI_ISOLATED(the_sentence_is_scored("en"));
  PEXAPI_ISOLATED(the_sentence_is_scored(""));
}

// The reading as digital silence and raised 12 times (clipped): the speech module's audio-quality check
// and the exception check's decline strategy report no input (28689) and clipping (28690) as the
// answer's exception code, and the result XML is still there.
void quality_is_reported(bool clipped, int code) {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  const std::string wav = changed_reading([clipped](std::vector<std::int16_t>& x) {
    for (std::int16_t& v : x) v = clipped ? static_cast<std::int16_t>(std::clamp(v * 12, -32768, 32767)) : 0;
  });
  ASSERT_EQ(score_offline(pxe, &h, "en", wav), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  const answer_record r = whole_answer(pxe, h);
  EXPECT_EQ(r.exception, code) << home.all_logs();
  const std::string xml = result_xml(pxe, h);
  if (!clipped) {
    EXPECT_EQ(r.score, 0.0f);
    // Silence has no spoken phone to score: no phone score (its posterior feature is not valid).
    EXPECT_EQ(attribute(xml, "read_chapter", "phone_score"), "(no attribute)") << xml;
  }
  EXPECT_NE(xml.find("<rec_paper>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("is_rejected=\"true\""), std::string::npos) << xml;
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, SilenceAndClippingAreReportedWithTheirCodes) {
  PEXAPI_ISOLATED(quality_is_reported(false, 28689));
  PEXAPI_ISOLATED(quality_is_reported(true, 28690));
}

// The audio-quality items of the binary result ("result_type" "rec_binary"): (check, engine code)
// of the message's audio-quality element.
std::vector<std::pair<int, int>> audio_info_items(const pexapi_lib& pxe, HPXEINST h) {
  const char* type = "rec_binary";
  if (pxe.pxeSetParam(h, "result_type", type, static_cast<int>(std::strlen(type))) != 0) return {};
  int size = 0;
  if (pxe.pxeGetResultBinSize(h, &size) != 0 || size <= 0) return {};
  std::vector<char> bin(static_cast<std::size_t>(size));
  if (pxe.pxeGetResultBin(h, bin.data(), size, 0) != 0) return {};
  inner_data_operator op;
  if (op.unserialize(bin.data(), size) != 0) return {};
  std::vector<std::pair<int, int>> items;
  for (const auto& element : op.message().elem_tonal_result())
    for (const auto& item : element.tonal_result_set()) items.emplace_back(item.id(), item.err_info());
  return items;
}

// A reading cut at its start (it begins 0.3 s inside the speech) or at its end (the last two fifths
// gone): no exception, a score, and the front and tail checks (items 6 and 7) among the audio-quality
// items of the binary result, whose codes map to 0.
void cut_reading_keeps_its_score(bool front) {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::string wav = changed_reading([front](std::vector<std::int16_t>& x) {
    if (front) {
      const auto speech = std::find_if(x.begin(), x.end(), [](std::int16_t v) { return std::abs(int{v}) > 1000; });
      const auto from = static_cast<std::size_t>(speech - x.begin());
      x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(x.size(), from + 4800)));
    } else {
      x.resize(x.size() * 3 / 5);
    }
  });
  ASSERT_GT(wav.size(), 44u + 16000u);
  HPXEINST h = 0;
  ASSERT_EQ(score_offline(pxe, &h, "en", wav), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  const answer_record r = whole_answer(pxe, h);
  EXPECT_EQ(r.exception, 0) << home.all_logs();
  EXPECT_GT(r.score, 0.0f);
  const std::vector<std::pair<int, int>> items = audio_info_items(pxe, h);
  for (int check : {6, 7}) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.first == check; });
    ASSERT_NE(found, items.end()) << "check " << check << " of " << items.size() << " items";
    EXPECT_EQ(found->second, 0) << "check " << check;
  }
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, ACutReadingKeepsItsScoreAndShowsInTheAudioQualityItems) {
  PEXAPI_ISOLATED(cut_reading_keeps_its_score(true));
  PEXAPI_ISOLATED(cut_reading_keeps_its_score(false));
}

void flow_decision_clears_the_flag() {
  engine_home home;
  // The shipped sentence chain has one flow and no flow decision: a chain that lists it.
  override_category(home.root, "read_sentence", "[module\\scorecalc\\sub_module]\nvalue = score_mapping|flow_decision\n");
  edit_unit(home, "flow_decision\\fd_gd", "decision_flow", "pld_flow1");
  edit_unit(home, "flow_decision\\fd_gd", "score_thrd_flow1", "-1");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(score_offline(pxe, &h), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  int status = 0;
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
  ASSERT_NE(ctl, nullptr);
  pexa::pexainst_i* inst = ctl->get_inst(h);
  ASSERT_NE(inst, nullptr);
  eva_data_mgr_i* data = inst->data_mgr();
  ASSERT_NE(data, nullptr);
  DOMElement* item = data->current_item();
  ASSERT_NE(item, nullptr);
  // The placeholder models give 5: -1 > 20 x 5 is false.
  bool flag = true;
  EXPECT_EQ(get_ref_attr("ATTR_FLOW_FLAG", item, data, &flag), 0);
  EXPECT_FALSE(flag);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, TheFlowDecisionClearsTheItemsFlag) { PEXAPI_ISOLATED(flow_decision_clears_the_flag()); }

void a_missing_key_fails_the_init() {
  engine_home home;
  edit_unit(home, "score_mapping", "is_little_item_pw", "", true);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  EXPECT_EQ(score_offline(pxe, &h), 23);  // the module's code, through the procedure's load
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  const std::string logs = home.all_logs();
  EXPECT_NE(logs.find("stepper::load_mod_unit module [scorecalc]->init have failed!"), std::string::npos) << logs;
  EXPECT_NE(logs.find("scorecalc::cfghelper::reg_cfg_var1 cannot find cfg \"score_mapping\" - \"is_little_item_pw\""),
            std::string::npos)
      << logs;
}

TEST(ScorecalcRoad, AUnitWithoutAKeyFailsTheChainsInit) { PEXAPI_ISOLATED(a_missing_key_fails_the_init()); }

// ---- imitation reading ----------------------------------------------------------------------------

struct imitation_scores {
  float tone = -1, speed = -1;
};

// The tone and rhythm scores of an answer to the imitation paper, from the result XML.
imitation_scores imitate(const pexapi_lib& pxe, const engine_home& home, const std::string& paper,
                         const std::string& answer, int evaluation) {
  HPXEINST h = 0;
  EXPECT_EQ(score_offline(pxe, &h, "en", answer, paper, "read_chapter"), 0) << home.all_logs();
  EXPECT_TRUE(events::wait_for(evaluation));
  EXPECT_TRUE(wait_evaluated(pxe, h));
  const std::string xml = result_xml(pxe, h);
  imitation_scores s;
  // The recognised paper's root, named by the paper's type.
  const std::string tone = attribute(xml, "read_sentence", "tone_score");
  const std::string speed = attribute(xml, "read_sentence", "speeking_speed");
  EXPECT_EQ(tone.find('('), std::string::npos) << xml << home.all_logs();
  if (tone.find('(') == std::string::npos) s.tone = std::stof(tone);
  if (speed.find('(') == std::string::npos) s.speed = std::stof(speed);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  return s;
}

// The standard recording read aloud by espeak-ng is evaluated with the shipped read_sentence
// unit; its "rec_paper" result is the imitation paper (the paper with the recognised paper's
// image after "[std_rec_paper]"). The same voice answering scores at least 4.5 on both scores;
// the sentence read at about half the speed with a flattened pitch range scores lower on both.
void imitation_is_scored() {
  const std::string standard = espeak_fixture::padded_file(espeak_fixture::list_dir("imitation_road") / "imit_standard.wav");
  const std::string slow = espeak_fixture::padded_file(espeak_fixture::list_dir("imitation_road") / "imit_slow_flat.wav");
  ASSERT_FALSE(standard.empty());
  ASSERT_FALSE(slow.empty());
  engine_home home;
  stage_imitation_unit(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  const std::string text_paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(k_imitation_text));
  const std::string paper = imitation_paper(pxe, standard, k_imitation_text);
  ASSERT_FALSE(paper.empty()) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));

  const imitation_scores own = imitate(pxe, home, paper, standard, 2);
  EXPECT_GE(own.tone, 4.5f);
  EXPECT_GE(own.speed, 4.5f);
  const imitation_scores other = imitate(pxe, home, paper, slow, 3);
  // Reached: 2.25 and 2.02 (the own voice 5, lowered by the random amount below 0.1).
  EXPECT_LT(other.tone, 3.0f);
  EXPECT_LT(other.speed, 3.0f);
  // Without the image the imitation category fails the item (6): no scores.
  EXPECT_EQ(score_offline(pxe, &h, "en", standard, text_paper, "read_chapter"), 0);
  ASSERT_TRUE(events::wait_for(4));
  ASSERT_TRUE(wait_evaluated(pxe, h));
  EXPECT_EQ(attribute(result_xml(pxe, h), "read_sentence", "tone_score").find('('), 0u);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, AnImitationItemIsScoredAgainstItsStandardRecording) { PEXAPI_ISOLATED(imitation_is_scored()); }

// The rule and percentage rows in the chain: "rule_perc_score" writes "phone_score" from the
// answer's "rsp_gwpp" (1.75 x + 6.25, clamped), "perc_total_acc_score" the mean of the named
// features x 5 under its own name. A clean espeak-ng reading of the paper: the phone score in
// range, the integrity and right ratio of a whole reading near 5.
void rule_and_percentage_rows_score() {
  const std::string standard = espeak_fixture::padded_file(espeak_fixture::list_dir("imitation_road") / "imit_standard.wav");
  ASSERT_FALSE(standard.empty());
  engine_home home;
  stage_scoring_unit(home, "rule_perc_score|perc_total_acc_score",
                     "\n[module\\scorecalc\\score_mapping\\perc_total_acc_score]\n"
                     "score_eftr_list = integrity|right_ratio\nscore_name = perc_acc_score\n",
                     "phone_score,perc_acc_score");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(k_imitation_text));
  ASSERT_EQ(score_offline(pxe, &h, "en", standard, paper, "read_chapter"), 0) << home.all_logs();
  ASSERT_TRUE(events::wait_for(1));
  ASSERT_TRUE(wait_evaluated(pxe, h));
  const std::string xml = result_xml(pxe, h);
  const std::string phone = attribute(xml, "read_sentence", "phone_score");
  const std::string acc = attribute(xml, "read_sentence", "perc_acc_score");
  ASSERT_EQ(phone.find('('), std::string::npos) << xml << home.all_logs();
  ASSERT_EQ(acc.find('('), std::string::npos) << xml;
  EXPECT_GT(std::stof(phone), 0.0f);
  EXPECT_LE(std::stof(phone), 5.0f);
  EXPECT_NEAR(std::stof(acc), 5.0f, 0.5f);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, RuleAndPercentageRowsScoreTheAnswer) { PEXAPI_ISOLATED(rule_and_percentage_rows_score()); }


// ---- a passage of sentence items: the score sum -------------------------------------------------

// Every sentence item is answered with its own espeak-ng reading; after the final pass the
// passage's total is the average of the four sentences' totals as their result XMLs give them.
void passage_is_the_average_of_its_sentences() {
  const fs::path imitation = espeak_fixture::list_dir("imitation_road");
  const fs::path fluency = espeak_fixture::list_dir("fluency_road");
  struct sentence {
    std::string wav, text;
  } sentences[] = {
      {espeak_fixture::padded_file(imitation / "imit_standard.wav"), k_imitation_text},
      {reading(), "Hello, how are you today?"},
      {espeak_fixture::padded_file(fluency / "park_175.wav"), "The children played happily in the park after school."},
      {espeak_fixture::padded_file(imitation / "imit_slow_flat.wav"), k_imitation_text},
  };
  engine_home home;
  stage_passage_unit(home);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_chapter", 12), 0) << home.all_logs();
  std::vector<float> totals;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const sentence& s = sentences[i - 1];
    ASSERT_FALSE(s.wav.empty());
    ASSERT_TRUE(answer_item(pxe, h, i, s.text, s.wav, i)) << home.all_logs();
  }
  ASSERT_EQ(pxe.pxeFinalProcess(h, nullptr), 0) << home.all_logs();
  // The paper's result: the passage's total on its recognised paper's root, each sentence's total
  // on the root of its item's recognised paper.
  const std::string xml = result_xml(pxe, h);
  const std::string total = attribute(xml, "rec_paper", "total_score");
  ASSERT_EQ(total.find('('), std::string::npos) << xml << home.all_logs();
  for (int i = 1; i <= 4; ++i) {
    const std::size_t item = xml.find("<item" + std::to_string(i) + ">");
    const std::size_t at = xml.find(" total_score=\"", item);
    ASSERT_NE(item, std::string::npos) << xml;
    ASSERT_LT(at, xml.find("</item" + std::to_string(i) + ">")) << xml;
    totals.push_back(std::stof(xml.substr(at + 14)));
  }
  double sum = 0;
  for (float t : totals) sum += t;
  EXPECT_NEAR(std::stod(total), sum / 4, 1e-5) << xml;
  // The readings differ, so the average is no single sentence's total.
  EXPECT_GT(*std::max_element(totals.begin(), totals.end()) - *std::min_element(totals.begin(), totals.end()), 0.0f);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(ScorecalcRoad, APassageScoresTheAverageOfItsSentenceItems) {
  PEXAPI_ISOLATED(passage_is_the_average_of_its_sentences());
}


// ---- two systems scoring one answer: the score fusion ----------------------------------------

struct fused_result {
  std::string xml;
  float a = -1, b = -1;     // the systems' totals (result XML)
  float fused = -1;         // the item's total (score record of its result node)
  int exception = -1;       // the item's exception code
  int parsed = -1;          // the client's reader over the result XML
  std::string version;      // as the client's reader took it
};

// The answer scored by both systems and fused, after the paper's final pass.
fused_result fuse_two_systems(const std::string& pw_b, float threshold) {
  fused_result out;
  engine_home home;
  stage_two_system_unit(home, pw_b, threshold);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 0);
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_chapter", 12), 0) << home.all_logs();
  EXPECT_TRUE(answer_item(pxe, h, 1, "Hello, how are you today?", reading(), 1)) << home.all_logs();
  EXPECT_EQ(pxe.pxeFinalProcess(h, nullptr), 0) << home.all_logs();
  out.xml = result_xml(pxe, h);
  // A system's total on the root of its recognised paper.
  auto system_total = [&](const std::string& system) {
    const std::size_t at = out.xml.find("<" + system + ">");
    const std::string v = at == std::string::npos ? "(none)" : attribute(out.xml.substr(at), "read_sentence", "total_score");
    return v.find('(') == std::string::npos && !v.empty() ? std::stof(v) : -1.0f;
  };
  out.a = system_total("sa");
  out.b = system_total("sb");
  // The item's fused record: flow 2 of the paper names the item's result node.
  EXPECT_EQ(pxe.pxeSetParam(h, "flow_type", "2", 1), 0);
  PXE_SUB_LEVEL item{1, -1, -1, -1, -1};
  int pron = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  EXPECT_EQ(pxe.pxeGetResult(h, &item, &out.fused, &pron, &out.exception, name.data(), &begin, &end), 0)
      << home.all_logs();
  ScoreResultDetail detail;
  out.parsed = CPaperUtil::ParseResult(CString(), CString(out.xml.c_str()), CString("read_chapter"), detail, CString(), u"", nullptr);
  out.version = detail.version.GetString();
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  return out;
}

// The second system's final map decides whether the systems agree: lowered, its total lies
// further from the first's than the threshold of 1.0 (the item is marked 28705) or within 2.0
// (not marked); the shipped map gives both systems the same total.
struct fusion_case {
  const char* what;
  const char* pw_b;
  float threshold;
  bool disagree;
};

void two_systems_are_fused(const fusion_case& c) {
  const fused_result r = fuse_two_systems(c.pw_b, c.threshold);
  ASSERT_GT(r.a, 0.0f) << r.xml;
  ASSERT_GT(r.b, 0.0f) << r.xml;
  // Reached: 1.53 apart with the lowered map (1.27 with the models before the real-speech refit on
  // the network's evidence), the same total twice with the shipped one.
  if (c.disagree)
    ASSERT_GT(std::fabs(r.a - r.b), c.threshold) << r.xml;
  else
    ASSERT_LE(std::fabs(r.a - r.b), c.threshold) << r.xml;
  EXPECT_NEAR(r.fused, std::max(r.a, r.b), 1e-5) << r.xml;
  EXPECT_EQ(r.exception, c.disagree ? 28705 : 0);
  // The result XML is well formed for the client's reader: each system's paper keeps its name.
  EXPECT_EQ(r.parsed, 0);
  EXPECT_FALSE(r.version.empty()) << r.xml;
  EXPECT_EQ(count_of(r.xml, "<read_sentence "), 2) << r.xml;
  EXPECT_EQ(count_of(r.xml, "</read_sentence>"), 2) << r.xml;
}

TEST(ScorecalcRoad, TwoSystemsOfOneAnswerAreFusedByMax) {
  const fusion_case cases[] = {
      {"the systems disagree", "score_lower_pw", 1.0f, true},
      {"within a wider threshold", "score_lower_pw", 2.0f, false},
      {"the same map", "score_final_pw", 1.0f, false},
  };
  each_case_isolated(cases, two_systems_are_fused);
}

}  // namespace
