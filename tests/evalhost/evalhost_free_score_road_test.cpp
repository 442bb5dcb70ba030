// Road test of the score of free answers: topic and retell items through the staged EvalHost
// ("domark"), as a client sends them, on the shipped chains (the Trellis recognition, the speech
// network's words when the hub cache holds the model, the free-text features and the score rows).
// A small topic paper (one point, two reference answers about a small brown dog) is answered by
// espeak-ng recordings of the build's lists: the reference itself, an answer that says part of it,
// an answer about something else and silence. The reply's result XML carries the total on the
// recognised paper's root, with the accuracy and fluency it is made of, and the client's reader of
// replies takes it from there: the right answer scores
// above the partly right one, which scores above the wrong one; the wrong one, about something
// else, is refused as off-topic (28676) by what it means; silence gets no score above 0.
// The same answers score with an empty hub cache (the decoder's words), and a unit naming a score
// row the engine does not have gives the item an error code, not a score.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/scoring/engine_util.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "engine/framework/cipher.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"

namespace free_answer_score_road_test {

namespace fs = std::filesystem;

const char k_paper_text[] =
    "[topic]1. My pet||dog|brown|small\n1.1. I have a small brown dog.\n1.2. My pet is a small brown dog.\n";

// The scores of a reply: the recognised paper's root's values (absent: -1).
struct scores {
  std::string msgcode;
  float total = -1, accuracy = -1, fluency = -1;
  std::string xml;
};

float attr_of(const tinyxml2::XMLElement* e, const char* name) {
  const char* v = e ? e->Attribute(name) : nullptr;
  return v ? static_cast<float>(std::atof(v)) : -1.0f;
}

// The first element of that name carrying the attribute (the item's place "rec_paper" holds the
// recognised paper's root of the same name).
const tinyxml2::XMLElement* find_element(const tinyxml2::XMLElement* e, const char* name, const char* attr) {
  for (; e; e = e->NextSiblingElement()) {
    if (std::string(e->Name()) == name && e->Attribute(attr)) return e;
    if (const tinyxml2::XMLElement* below = find_element(e->FirstChildElement(), name, attr)) return below;
  }
  return nullptr;
}

scores read_scores(const evalhost_test::Received& reply) {
  scores s;
  s.msgcode = reply.c("msgcode");
  s.xml = reply.c("resultxml");
  tinyxml2::XMLDocument doc;
  if (doc.Parse(s.xml.c_str()) != tinyxml2::XML_SUCCESS) return s;
  const tinyxml2::XMLElement* root = find_element(doc.RootElement(), "rec_paper", "total_score");
  s.total = attr_of(root, "total_score");
  s.accuracy = attr_of(root, "accuracy_score");
  s.fluency = attr_of(root, "fluency_score");
  return s;
}

// The host process of a test, ended (by its id) when the test leaves, also on a failure.
struct host_process {
  DWORD pid = 0;
  ~host_process() {
    if (pid && win::IsProcessAlive(pid) && !win::WaitForProcessExit(pid, 30000)) win::KillProcess(pid);
  }
};

// A recording of a build list by its name, padded as the lists' road tests pad them.
std::vector<std::int16_t> samples_of(const std::string& list, const std::string& name) {
  for (espeak_fixture::recording& r : espeak_fixture::read_list(list))
    if (r.name == name) return r.samples;
  ADD_FAILURE() << "no recording " << name << " in " << list << " (target espeak_fixtures)";
  return {};
}

struct answer {
  std::string name;
  std::vector<std::int16_t> samples;
};

// The answers of the set: right, partly right, wrong, silent.
std::vector<answer> answer_set() {
  return {{"right", samples_of("trc_road", "pets_0_en_us_140")},
          {"partly", samples_of("freetxt_road", "small_cat")},
          {"wrong", samples_of("freetxt_road", "weather")},
          {"silent", {}}};
}

// Replaces the one line of text starting with head by line.
void replace_line(std::string* text, const std::string& head, const std::string& line) {
  const std::size_t at = text->find("\n" + head);
  ASSERT_NE(at, std::string::npos) << head;
  const std::size_t end = text->find('\n', at + 1);
  text->replace(at + 1, end - at - 1, line);
}

// Every answer of the set as an item of the category through a staged host; hub: the hub cache
// the host sees (empty: the inherited one). unit_edit: a change to the shipped unit of the
// category, staged enciphered in the host's engine home.
std::map<std::string, scores> score_all(const std::string& category, const std::string& hub,
                                        const std::function<void(std::string*)>& unit_edit = {}) {
  std::map<std::string, scores> out;
  std::optional<testutil::ScopedEnv> cache;
  if (!hub.empty()) cache.emplace("HF_HUB_CACHE", hub);
  evalhost_test::staged_host staged;
  trc_test::add_decoder_library(staged.home);
  trc_test::add_paper_dictionaries(staged.home);
  if (unit_edit) {
    std::string text = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/" + category + ".cfu");
    unit_edit(&text);
    testutil::WriteText((staged.home.root / "cfg" / "category" / (category + ".cfu")).string(),
                        encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  }
  std::string paper;
  {
    pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
    EXPECT_EQ(pxe.pxeInitialize(nullptr), 0) << staged.home.log();
    paper = trc_test::compile_topic(pxe, k_paper_text);
    EXPECT_EQ(pxe.pxeUninitialize(), 0);
  }
  EXPECT_FALSE(paper.empty()) << staged.home.all_logs().substr(0, 20000);
  if (paper.empty()) return out;
  const std::string ppr = staged.dir.path() + "/pet.ppr";
  testutil::WriteText(ppr, paper);

  evalhost_test::Peer client("VekScoreClient");
  host_process process;
  process.pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekScoreClient", "false", "false"});
  EXPECT_NE(process.pid, 0u);
  if (!process.pid || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
    ADD_FAILURE() << "the host did not start";
    return out;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  EXPECT_NE(host, nullptr);
  if (!host) return out;
  struct closer {
    HWND host;
    ~closer() { PostMessage(host, WM_CLOSE, 0, 0); }
  } close_at_end{host};
  int id = 0;
  for (const answer& a : answer_set()) {
    const std::string wav = staged.dir.path() + "/" + a.name + ".wav";
    testutil::WriteText(wav, espeak_fixture::padded_wav(a.samples));
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(++id), "domark",
                                                       evalhost_test::MarkContent(ppr, wav, category, ""), "1",
                                                       "VekScoreClient"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000)) {
      ADD_FAILURE() << a.name << ": no reply\n" << staged.home.all_logs().substr(0, 20000);
      return out;
    }
    out[a.name] = read_scores(client.of("resultmark")[before]);
    if (const char* dump = std::getenv("VEK_SCORE_LOG_DUMP"); dump && *dump)
      testutil::WriteText(dump, staged.home.all_logs());
  }
  return out;
}

// The order the score gives the answers, the answer about something else refused as off-topic,
// and silence at 0. The total is what the answer says (the accuracy) weighed a little by how it
// was said: at most the accuracy, at least 0.85 of it.
void expect_ordered(const std::map<std::string, scores>& s) {
  ASSERT_EQ(s.size(), 4u);
  for (const char* name : {"right", "partly", "wrong"}) {
    const scores& a = s.at(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(a.msgcode, std::string(name) == "wrong" ? "28676" : "0") << a.xml;
    ASSERT_GE(a.total, 0.0f) << a.xml;
    EXPECT_LE(a.total, 5.0f);
    ASSERT_GE(a.accuracy, 0.0f) << a.xml;
    ASSERT_GE(a.fluency, 0.0f) << a.xml;
    EXPECT_LE(a.total, a.accuracy + 1e-3) << a.xml;
    EXPECT_GE(a.total, 0.85f * a.accuracy - 1e-3) << a.xml;
    // The client's reader of a reply takes the same total.
    int except = -1;
    bool rejected = false;
    double client_total = -1;
    EXPECT_EQ(EngineUtil::ParseResultXmlScore(CString(a.xml.c_str()), CString(), except, rejected, client_total), 0);
    EXPECT_NEAR(client_total, a.total, 1e-4);
    std::printf("%s: total %.3f accuracy %.3f fluency %.3f\n", name, a.total, a.accuracy, a.fluency);
  }
  EXPECT_GT(s.at("right").total, s.at("partly").total);
  EXPECT_GT(s.at("partly").total, s.at("wrong").total);
  EXPECT_GT(s.at("right").accuracy, s.at("partly").accuracy);
  EXPECT_GT(s.at("partly").accuracy, s.at("wrong").accuracy);
  // Silence: the audio check's code and no score above 0.
  const scores& silent = s.at("silent");
  EXPECT_NE(silent.msgcode, "0") << silent.xml;
  EXPECT_LE(silent.total, 0.0f) << silent.xml;
}

TEST(FreeAnswerScoreRoad, TopicAnswersScoreInOrderOfWhatTheySay) {
  ASSERT_TRUE(trc_test::speech_model_cached()) << "the hub's speech model is not in its cache (scripts/bootstrap.sh)";
  ASSERT_TRUE(trc_test::meaning_model_cached()) << "the hub's sentence-meaning model is not in its cache (scripts/bootstrap.sh)";
  expect_ordered(score_all("topic", ""));
}

TEST(FreeAnswerScoreRoad, RetellAnswersScoreInOrderOfWhatTheySay) {
  ASSERT_TRUE(trc_test::speech_model_cached()) << "the hub's speech model is not in its cache (scripts/bootstrap.sh)";
  ASSERT_TRUE(trc_test::meaning_model_cached()) << "the hub's sentence-meaning model is not in its cache (scripts/bootstrap.sh)";
  expect_ordered(score_all("retell", ""));
}

// Without the speech model (an empty hub cache, so no sentence-meaning model either) the decoder's
// words are scored as before the meaning features: by the shares of words, (accuracy + fluency) /
// 2, nothing refused as off-topic. The
// decoder hears these short answers less well (it finds some of the paper's words in every one of
// them), so only the right answer above the wrong one is asked of it.
TEST(FreeAnswerScoreRoad, WithoutTheSpeechModelTheDecodersWordsAreScored) {
  testutil::ScratchDir empty{"/tmp/vek-score-hub-XXXXXX"};
  const std::map<std::string, scores> s = score_all("topic", empty.path());
  ASSERT_EQ(s.size(), 4u);
  for (const char* name : {"right", "partly", "wrong"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.at(name).msgcode, "0") << s.at(name).xml;
    EXPECT_GE(s.at(name).total, 0.0f) << s.at(name).xml;
    EXPECT_NEAR(s.at(name).total, (s.at(name).accuracy + s.at(name).fluency) / 2, 1e-3) << s.at(name).xml;
    std::printf("no network, %s: total %.3f accuracy %.3f fluency %.3f\n", name, s.at(name).total,
                s.at(name).accuracy, s.at(name).fluency);
  }
  EXPECT_GT(s.at("right").total, s.at("wrong").total);
  EXPECT_LE(s.at("silent").total, 0.0f);
}

// A unit whose score rows name one the engine does not have: each answer's item ends with an
// error code and no total, and the host goes on answering.
TEST(FreeAnswerScoreRoad, AUnitNamingAnUnknownScoreRowIsAnErrorNotAScore) {
  const std::map<std::string, scores> s = score_all("topic", "", [](std::string* text) {
    replace_line(text, "score_category =", "score_category = rule_perc_score|perc_total_no_such_score|score_perc_rule_chpt");
  });
  ASSERT_EQ(s.size(), 4u);
  for (const char* name : {"right", "partly", "wrong"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(s.at(name).msgcode, "0") << s.at(name).xml;
    EXPECT_NE(s.at(name).msgcode, "(missing)");
    EXPECT_LT(s.at(name).total, 0.0f) << s.at(name).xml;
    std::printf("unknown score row, %s: msgcode %s\n", name, s.at(name).msgcode.c_str());
  }
}

}  // namespace free_answer_score_road_test
