// Road test: the feature sub-module in the shipped sentence chain, loaded by the engine interface
// from a private engine home (with the decoder's dictionary stand-in), on espeak-ng recordings of
// one sentence at two speaking rates: the recognition paper's root holds the configured score and
// rejection features, every word its word features, and the slower reading is the longer one;
// the same recording evaluated again in the same process gives the same outcome to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tests/engine/api/testutil/status_events.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/score_list.h"
#include "engine/framework/getters.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

using namespace pexapi_test;

using events = pexapi_test::status_events;

std::string fixture(const std::string& name) {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/" + name);
}

using feature_map = std::map<std::string, float>;

// A list of the shipped read_sentence unit ("<key> = a|b|..."), names in their configured order.
std::vector<std::string> shipped_list(const std::string& key) {
  const std::string text =
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/read_sentence.cfu");
  const std::size_t at = text.find("\n" + key + " = ");
  std::vector<std::string> out;
  if (at == std::string::npos) return out;
  const std::size_t from = at + key.size() + 4, end = text.find('\n', from);
  std::string name;
  for (char c : text.substr(from, end - from) + "|") {
    if (c != '|') {
      name += c;
    } else if (!name.empty()) {
      out.push_back(name);
      name.clear();
    }
  }
  return out;
}

std::vector<std::string> names_of(const eftr::score_list* l) {
  std::vector<std::string> out;
  if (l)
    for (const auto& e : *l) out.push_back(e.first);
  return out;
}

// Evaluates the recording offline and reads the recognition paper's root lists.
void evaluate(const char* wav_name, feature_map* scores, std::vector<std::string>* score_names,
              std::vector<std::string>* rej_names, std::int32_t* end_frame) {
  engine_home home;
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  HPXEINST h = 0;
  ASSERT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  ASSERT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("The weather is lovely this morning."));
  const std::string wav = fixture(wav_name);
  ASSERT_FALSE(wav.empty());
  ASSERT_EQ(pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                                  static_cast<int>(wav.size()), &events::on_status, nullptr, 1),
            0)
      << home.all_logs();
  // The evaluation runs on the instance's thread: wait for its final status.
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (std::chrono::steady_clock::now() < until) {
    events::wait_for(events::count() + 1, std::chrono::seconds(1));
    ASSERT_EQ(pxe.pxeGetStatus(h, &status), 0);
    if (status == pexa::status_final_evaluated) break;
  }
  ASSERT_EQ(status, pexa::status_final_evaluated) << home.all_logs();
  auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
  ASSERT_NE(ctl, nullptr);
  pexa::pexainst_i* inst = ctl->get_inst(h);
  ASSERT_NE(inst, nullptr);
  eva_data_mgr_i* data = inst->data_mgr();
  ASSERT_NE(data, nullptr);
  DOMElement* item = data->current_item();
  ASSERT_NE(item, nullptr);
  DOMElement* node = data->find_by_path("rec_paper", item);
  ASSERT_NE(node, nullptr) << home.all_logs();
  paper_info_mgr_i* rec = data->get_paper_info(node);
  ASSERT_NE(rec, nullptr);
  // Every word of the paper carries its word features; the silences the alignment found around
  // the reading are words of their own.
  std::int32_t words = 0;
  for (DOMElement* w = rec->first_at_level(rec->get_root(), "word", paper_info_mgr_i::kind_node); w;
       w = rec->next_of_kind(w, paper_info_mgr_i::kind_node, rec->get_root())) {
    std::string content;
    get_private_attr_text("content", w, &content);
    if (content.rfind("sil", 0) == 0 || content.rfind("fil", 0) == 0) continue;
    eftr::score_list* l = nullptr;
    get_private_attr_data("score_eftr", w, &l);
    EXPECT_EQ(names_of(l), shipped_list("eftr_list_word"));
    ++words;
  }
  EXPECT_EQ(words, 6);
  if (DOMElement* s = rec->first_at_level(rec->get_root(), "sentence", paper_info_mgr_i::kind_node))
    get_private_value("end_pos", s, end_frame);
  eftr::score_list* score = nullptr;
  eftr::score_list* rej = nullptr;
  get_private_attr_data("score_eftr", rec->get_root(), &score);
  get_private_attr_data("rej_eftr", rec->get_root(), &rej);
  ASSERT_NE(score, nullptr) << home.all_logs();
  ASSERT_NE(rej, nullptr);
  *score_names = names_of(score);
  *rej_names = names_of(rej);
  for (const auto& [name, s] : *score) (*scores)[name] = s.score;
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

void two_rates() {
  feature_map slow, fast;
  std::vector<std::string> score_names, rej_names, ignored;
  std::int32_t slow_end = 0, fast_end = 0;
  evaluate("en-gb_weather_r150_padded.wav", &slow, &score_names, &rej_names, &slow_end);
  if (::testing::Test::HasFatalFailure()) return;
  evaluate("en-gb_weather_r210_padded.wav", &fast, &ignored, &ignored, &fast_end);
  if (::testing::Test::HasFatalFailure()) return;
  // The lists of the shipped category, in their configured order.
  ASSERT_GT(shipped_list("score_eftr_list").size(), 18u);
  EXPECT_EQ(score_names, shipped_list("score_eftr_list"));
  EXPECT_EQ(rej_names, shipped_list("rej_eftr_list"));
  EXPECT_EQ(rej_names.size(), 21u);  // the alignment's 15 and the network's 6
  // The faster reading is the shorter one.
  EXPECT_GT(slow_end, fast_end);
  // The streaming alignment reads every word of the paper at both rates.
  for (const feature_map* m : {&slow, &fast}) {
    EXPECT_EQ(m->at("std_paper_word_cnt"), 6.0f);
    EXPECT_EQ(m->at("integrity"), 1.0f);
    EXPECT_EQ(m->at("delete_ratio"), 0.0f);
    for (const auto& [name, v] : *m) EXPECT_FALSE(std::isnan(v)) << name;
  }
}

TEST(FeatextractRoad, TheRecognitionPaperCarriesTheFeatureListsAtBothRates) { PEXAPI_ISOLATED(two_rates()); }

// ---- repeatability -----------------------------------------------------------------------------

// The evaluation's outcome as text: every word of the recognition paper with its span and word
// features, the root's score and rejection lists (values to nine digits, with their valid
// flags), then the result XML.
std::string outcome_text(const pexapi_lib& pxe, HPXEINST h) {
  std::string out;
  auto put = [&out](const eftr::score_list* l) {
    char buf[160];
    if (l)
      for (const auto& [name, s] : *l) {
        std::snprintf(buf, sizeof buf, " %s=%.9g/%d", name.c_str(), static_cast<double>(s.score), s.valid ? 1 : 0);
        out += buf;
      }
    out += "\n";
  };
  paper_info_mgr_i* rec = rec_paper_of(h);
  if (!rec) return "no recognition paper";
  for (DOMElement* w = rec->first_at_level(rec->get_root(), "word", paper_info_mgr_i::kind_node); w;
       w = rec->next_of_kind(w, paper_info_mgr_i::kind_node, rec->get_root())) {
    std::string content;
    get_private_attr_text("content", w, &content);
    std::int32_t begin = -1, end = -1;
    get_private_value("beg_pos", w, &begin);
    get_private_value("end_pos", w, &end);
    eftr::score_list* l = nullptr;
    get_private_attr_data("score_eftr", w, &l);
    out += content + " " + std::to_string(begin) + "-" + std::to_string(end);
    put(l);
  }
  for (const char* list : {"score_eftr", "rej_eftr"}) {
    eftr::score_list* l = nullptr;
    get_private_attr_data(list, rec->get_root(), &l);
    out += list;
    put(l);
  }
  int size = 0;
  if (pxe.pxeGetResultXMLSize(h, &size) != 0 || size <= 0) return out + "no result XML";
  std::vector<char> xml(static_cast<std::size_t>(size) + 1, '\0');
  if (pxe.pxeGetResultXML(h, xml.data(), size + 1, nullptr) != 0) return out + "no result XML";
  return out + xml.data();
}

// Evaluates the recording with a fresh instance: the whole recording in one offline call, or
// (piece > 0) streamed in pieces of that many bytes; the outcome's text.
std::string evaluate_text(const pexapi_lib& pxe, const std::string& wav, std::size_t piece) {
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("The weather is lovely this morning."));
  const int before = events::count();
  if (piece == 0) {
    EXPECT_EQ(pxe.pxeOfflineProcess(h, paper.data(), static_cast<int>(paper.size()), wav.data(),
                                    static_cast<int>(wav.size()), &events::on_status, nullptr, 1),
              0);
  } else {
    EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &events::on_status, nullptr), 0);
    for (std::size_t at = 0; at < wav.size(); at += piece)
      EXPECT_EQ(pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(std::min(piece, wav.size() - at))), 0);
    EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  }
  EXPECT_TRUE(events::wait_for(before + 1));
  int status = 0;
  EXPECT_EQ(pxe.pxeGetStatus(h, &status), 0);
  EXPECT_EQ(status, pexa::status_final_evaluated);
  std::string text = outcome_text(pxe, h);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  return text;
}

// One process evaluates a recording, another recording, then the first again streamed in 0.1 s
// pieces: the first and the last give the same bytes (no state of an earlier evaluation, no
// dependence on how much audio the instance's thread had when it ran).
void same_recording_twice() {
  engine_home home;
  home.set_log_level("error");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  const std::string slow = fixture("en-gb_weather_r150_padded.wav");
  const std::string fast = fixture("en-gb_weather_r210_padded.wav");
  ASSERT_FALSE(slow.empty());
  ASSERT_FALSE(fast.empty());
  const std::string first = evaluate_text(pxe, slow, 0);
  const std::string other = evaluate_text(pxe, fast, 0);
  const std::string again = evaluate_text(pxe, slow, 3200);
  EXPECT_NE(first.find("<xml_result>"), std::string::npos) << first;
  EXPECT_NE(first.find(" likelihood="), std::string::npos) << first;
  EXPECT_NE(first, other);
  EXPECT_EQ(first, again);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(FeatextractRoad, TheSameRecordingGivesTheSameOutcomeTwice) { PEXAPI_ISOLATED(same_recording_twice()); }

}  // namespace
