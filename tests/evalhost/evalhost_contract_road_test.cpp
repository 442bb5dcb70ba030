// Road test: the result contract between the engine and the client. The staged host program over
// the shipped chains and package scores espeak-ng answers of every shipped category (read_sentence:
// a clean reading, a word substituted, a word dropped and words inserted mid-sentence, another
// sentence read, a silence; read_word: a word read and another word read). For every reply:
//   - every value the category's output rule (data/engine/cfg/category/<category>.cfu) lists is
//     written on every element it names (silence and filler words carry their content only; the
//     silence gets no phone score);
//   - the client's readers (the paper's result parser, the engine reply's score reader and the exam
//     windows' reply judge) show exactly the XML's values: the total, the sub-scores, the words'
//     scores, the rejection and its message code;
//   - the layout of the committed replies the windows' own tests read (client/exam/testdata) is the
//     engine's, so those tests keep reading real results.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/exam/score_reply.h"
#include "client/paper/paper_util.h"
#include "client/scoring/engine_util.h"
#include "engine/control/outputctl/outputctl.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"

namespace evalhost_contract_road_test {

namespace fs = std::filesystem;
using evalhost_test::Peer;
using evalhost_test::Received;

// The output rule of a shipped category, as its unit writes it.
output_rule_list shipped_rules(const std::string& category) {
  const std::string unit = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/" + category + ".cfu");
  const std::string key = "xml_result_type = ";
  const std::size_t at = unit.find(key);
  EXPECT_NE(at, std::string::npos) << category;
  output_rule_list rules;
  if (at != std::string::npos) outputctl::parse_strategy(unit.substr(at + key.size(), unit.find('\n', at) - at - key.size()), &rules);
  return rules;
}

bool speech_word(const char* content) {
  const std::string c = content ? content : "";
  return c != "sil" && c != "fil" && c != "sp";
}

// The recognised paper's root of a result: category element, rec_paper, its one element (named
// read_chapter in a sentence result, the category's name otherwise).
const tinyxml2::XMLElement* rec_root(const tinyxml2::XMLDocument& doc, const std::string& category) {
  const tinyxml2::XMLElement* e = doc.RootElement();
  e = e ? e->FirstChildElement(category.c_str()) : nullptr;
  e = e ? e->FirstChildElement("rec_paper") : nullptr;
  return e ? e->FirstChildElement(category == "read_sentence" ? "read_chapter" : category.c_str()) : nullptr;
}

// Every value the rules list is on every element they name (the category's own rule on the
// category element and the recognised paper's root together: the writer names both alike), but
// "werr_msg", which is on a word only where the error detection marked it.
void expect_rules_met(const tinyxml2::XMLDocument& doc, const std::string& category, const std::string& what) {
  const tinyxml2::XMLElement* outer = doc.RootElement() ? doc.RootElement()->FirstChildElement(category.c_str()) : nullptr;
  const tinyxml2::XMLElement* root = rec_root(doc, category);
  ASSERT_NE(outer, nullptr) << what;
  ASSERT_NE(root, nullptr) << what;
  for (const output_rule& rule : shipped_rules(category)) {
    std::vector<const tinyxml2::XMLElement*> named;
    if (rule.element == category) {
      for (const std::string& a : rule.attributes) {
        // The phone score is a rule over the phones' posteriors: an answer with no spoken phone
        // (the silence) gets none, which the client reads as 0.
        if (a == "phone_score" && what == "silence") continue;
        EXPECT_TRUE(outer->Attribute(a.c_str()) || root->Attribute(a.c_str())) << what << ": " << a << " of " << category;
      }
      continue;
    }
    std::vector<const tinyxml2::XMLElement*> stack{root};
    while (!stack.empty()) {
      const tinyxml2::XMLElement* e = stack.back();
      stack.pop_back();
      if (rule.element == e->Name()) named.push_back(e);
      for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) stack.push_back(c);
    }
    if (rule.element == "sentence" || rule.element == "word") EXPECT_FALSE(named.empty()) << what << ": no " << rule.element;
    for (const tinyxml2::XMLElement* e : named) {
      if (rule.element == "word" && !speech_word(e->Attribute("content"))) continue;
      for (const std::string& a : rule.attributes) {
        // The error detection's word mark is on a word only where it found an error.
        if (a == "werr_msg") continue;
        EXPECT_NE(e->Attribute(a.c_str()), nullptr) << what << ": " << a << " of " << rule.element << " "
                                                     << (e->Attribute("content") ? e->Attribute("content") : "");
      }
    }
  }
}

double number(const tinyxml2::XMLElement* e, const char* name) {
  const char* v = e ? e->Attribute(name) : nullptr;
  return v ? std::atof(v) : 0.0;
}

// The word list as the paper's result parser builds it, from the XML itself.
std::string xml_word_scores(const tinyxml2::XMLElement* root) {
  std::string out;
  for (const tinyxml2::XMLElement* s = root->FirstChildElement("sentence"); s; s = s->NextSiblingElement("sentence"))
    for (const tinyxml2::XMLElement* w = s->FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
      const char* content = w->Attribute("content");
      const char* dp = w->Attribute("dp_message");
      if (!speech_word(content) || (dp && std::string(dp) == "32")) continue;
      char entry[256];
      std::snprintf(entry, sizeof entry, "%s%c%.2f", content, 1, number(w, "total_score"));
      out += (out.empty() ? "" : "\x02") + std::string(entry);
    }
  return out;
}

// The element paths and value names of a result (its layout, not its values).
std::set<std::string> layout(const tinyxml2::XMLElement* e, const std::string& path = "") {
  std::set<std::string> out;
  if (!e) return out;
  const std::string here = path + "/" + e->Name();
  out.insert(here);
  for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) out.insert(here + "@" + a->Name());
  for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::set<std::string> sub = layout(c, here);
    out.insert(sub.begin(), sub.end());
  }
  return out;
}

// One answer of the test.
struct answer_case {
  std::string name, category, paper_text, wav;
  bool expect_rejected;
  std::string code = "";  // the reply's code when it is not the verdict's ("28676" rejected, else "0")
};

// What the client shows of one reply equals the XML's.
void expect_client_shows_the_xml(const answer_case& a, const Received& reply) {
  const std::string xml = reply.c("resultxml");
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << a.name << ": " << reply.text;
  const tinyxml2::XMLElement* root = rec_root(doc, a.category);
  ASSERT_NE(root, nullptr) << a.name << ": " << xml;
  expect_rules_met(doc, a.category, a.name);
  const char* rejected_text = root->Attribute("is_rejected");
  ASSERT_NE(rejected_text, nullptr) << a.name;
  EXPECT_TRUE(std::string(rejected_text) == "true" || std::string(rejected_text) == "false") << a.name << ": " << rejected_text;
  const bool rejected = std::string(rejected_text) == "true";
  EXPECT_EQ(rejected, a.expect_rejected) << a.name << ": " << xml;
  const std::string code = !a.code.empty() ? a.code : rejected ? "28676" : "0";
  EXPECT_EQ(reply.c("msgcode"), code) << a.name;
  EXPECT_NEAR(std::atof(reply.c("resultfs").c_str()), number(root, "total_score"), 1e-4) << a.name;

  // The paper's result parser (every window's detail: total, sub-scores, words, rejection).
  ScoreResultDetail detail;
  ASSERT_EQ(CPaperUtil::ParseResult(CString(), CString(xml.c_str()), CString(a.category.c_str()), detail, CString(),
                                    a.category == "read_word" ? u"" : u"", nullptr),
            0);
  EXPECT_DOUBLE_EQ(detail.totalScore, number(root, "total_score")) << a.name;
  EXPECT_DOUBLE_EQ(detail.accuracyScore, number(root, "accuracy_score")) << a.name;
  EXPECT_EQ(detail.isRejected, rejected) << a.name;
  EXPECT_EQ(detail.msgCode, rejected ? 28676 : 0) << a.name;
  if (a.category != "read_word") {
    EXPECT_DOUBLE_EQ(detail.fluencyScore, number(root, "fluency_score")) << a.name;
    EXPECT_DOUBLE_EQ(detail.integrityScore, number(root, "integrity_score")) << a.name;
    EXPECT_DOUBLE_EQ(detail.standardScore, number(root, "standard_score")) << a.name;
    EXPECT_EQ(std::string(detail.rawWordScores.GetString()), xml_word_scores(root)) << a.name;
    EXPECT_FALSE(detail.rawWordScores.IsEmpty()) << a.name;
    EXPECT_EQ(detail.version, CString(doc.RootElement()->FirstChildElement(a.category.c_str())->Attribute("version")));
  }
  for (const char* sub : {"accuracy_score", "fluency_score", "integrity_score", "standard_score", "total_score"}) {
    EXPECT_GE(number(root, sub), 0.0) << a.name << " " << sub;
    EXPECT_LE(number(root, sub), 5.0) << a.name << " " << sub;
  }

  // The engine reply's score reader (the practice routes).
  int except = 0;
  bool reader_rejected = !rejected;
  double total = -1;
  EXPECT_EQ(EngineUtil::ParseResultXmlScore(CString(xml.c_str()), CString(), except, reader_rejected, total), 0);
  EXPECT_DOUBLE_EQ(total, number(root, "total_score")) << a.name;
  EXPECT_EQ(reader_rejected, rejected) << a.name;

  // The exam windows' reply judge, with a rejection threshold above every score.
  ScoreReply parsed;
  ASSERT_TRUE(ParseScoreReply(CString(reply.text.c_str()), parsed, nullptr));
  const ScoreVerdict verdict = JudgeReply(parsed, 6.0, CString(), JobServices::Scores());
  EXPECT_EQ(verdict.rejected, (rejected || code != "0") && a.category != "read_word") << a.name;
  if (!verdict.rejected) {
    EXPECT_DOUBLE_EQ(verdict.detail.totalScore, number(root, "total_score")) << a.name;
  }
}

std::string scorefit_wav(std::size_t index) {
  return espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(index) + ".wav"));
}

std::string sentence_paper(int sentence) {
  return paper_fixture::read_aloud_text(scorefit::k_set_texts[sentence]);
}

std::string word_paper(const std::string& word) {
  return "[word]\n" + word + "\n" + paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {word});
}

TEST(ContractRoad, EveryShippedCategorysAnswersReadAsTheirXml) {
  const std::vector<scorefit::answer> set = scorefit::answer_set(30);
  // Answers of the fitter's set (tools/espeakset's "scorefit" list): 0 reads sentence 0 clean,
  // 1 substitutes its fifth word, 3 inserts words; 9 drops sentence 1's seventh word ("sunday");
  // 15 reads another sentence against sentence 1 (one the shipped off-topic model rejects; 239
  // against sentence 29, the one before the refit on the speech network's evidence, now passes).
  // The word list "contract".
  ASSERT_EQ(set[1].kind, "substitution");
  ASSERT_EQ(set[3].kind, "insertion");
  ASSERT_EQ(set[15].kind, "offtopic");
  ASSERT_EQ(set[9].kind, "omission");
  const espeak_fixture::recording window = espeak_fixture::find("contract", "window");
  const espeak_fixture::recording garden = espeak_fixture::find("contract", "garden");
  ASSERT_FALSE(window.samples.empty()) << "no recordings (target espeak_fixtures)";
  const std::vector<answer_case> cases = {
      {"clean", "read_sentence", sentence_paper(0), scorefit_wav(0), false},
      {"substituted", "read_sentence", sentence_paper(0), scorefit_wav(1), false},
      {"inserted", "read_sentence", sentence_paper(0), scorefit_wav(3), false},
      {"dropped", "read_sentence", sentence_paper(1), scorefit_wav(9), false},
      {"offtopic", "read_sentence", sentence_paper(1), scorefit_wav(15), true},
      // The silence (no input) is no off-topic answer: it scores 0 with every word dropped, and the
      // host answers it with the silence code, which the windows reject.
      {"silence", "read_sentence", sentence_paper(0), espeak_fixture::wav16k(std::vector<std::int16_t>(32000, 0)), false,
       "28673"},
      {"word", "read_word", word_paper("window"), espeak_fixture::padded_wav(window.samples), false},
      {"other word", "read_word", word_paper("window"), espeak_fixture::padded_wav(garden.samples), false},
  };

  evalhost_test::staged_host staged;
  Peer client("VekContractClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekContractClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  std::vector<Received> replies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string paper = staged.dir.path() + "/paper" + std::to_string(i) + ".ppr";
    const std::string wav = staged.dir.path() + "/answer" + std::to_string(i) + ".wav";
    testutil::WriteText(paper, paper_fixture::make_paper(cases[i].paper_text));
    ASSERT_FALSE(cases[i].wav.empty()) << cases[i].name;
    testutil::WriteText(wav, cases[i].wav);
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(i + 1), "domark",
                                                       evalhost_test::MarkContent(paper, wav, cases[i].category, ""), "1",
                                                       "VekContractClient"));
    ASSERT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 90000))
        << staged.home.all_logs();
    replies.push_back(client.of("resultmark")[before]);
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));

  const char* dump = std::getenv("VEK_CONTRACT_DUMP");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (dump && *dump) testutil::WriteText(std::string(dump) + "/" + std::to_string(i) + ".json", replies[i].text);
    expect_client_shows_the_xml(cases[i], replies[i]);
  }
  // The committed results the windows' tests read (an answer to the paper and another sentence
  // read, rejected) have the engine's layout.
  for (const auto& [i, name] : {std::pair<std::size_t, const char*>{0, "clean"}, {4, "offtopic"}}) {
    tinyxml2::XMLDocument engine, committed;
    ASSERT_EQ(engine.Parse(replies[i].c("resultxml").c_str()), tinyxml2::XML_SUCCESS);
    const std::string path = std::string(VEK_SOURCE_DIR) + "/tests/client/exam/testdata/engine_result_read_sentence_" + name + ".xml";
    ASSERT_EQ(committed.Parse(testutil::ReadText(path).c_str()), tinyxml2::XML_SUCCESS) << path;
    EXPECT_EQ(layout(committed.RootElement()), layout(engine.RootElement())) << path;
    EXPECT_EQ(std::string(rec_root(committed, "read_sentence")->Attribute("is_rejected")),
              std::string(rec_root(engine, "read_sentence")->Attribute("is_rejected")))
        << path;
  }
  // Word flags: the clean reading drops no word; the reading without sentence 1's seventh word
  // marks that word dropped (16), inside the sentence, and no other.
  auto drops = [&](std::size_t i) {
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(replies[i].c("resultxml").c_str()), tinyxml2::XML_SUCCESS);
    std::string out;
    const tinyxml2::XMLElement* r = rec_root(doc, "read_sentence");
    const tinyxml2::XMLElement* s = r ? r->FirstChildElement("sentence") : nullptr;
    for (const tinyxml2::XMLElement* w = s ? s->FirstChildElement("word") : nullptr; w; w = w->NextSiblingElement("word"))
      if (w->Attribute("dp_message") && std::string(w->Attribute("dp_message")) == "16") out += std::string(w->Attribute("content")) + " ";
    return out;
  };
  EXPECT_EQ(drops(0), "");
  // The dropped word is marked 16; the speech network's marks (on since the refit on its
  // evidence) also mark the word before it in this espeak-ng reading ("every sunday "): its free
  // decoding does not hear "every" said into the gap. Held out on real speech the network's
  // marks put 3.7 % of right readings' words down against 15 % before (docs/models.md), so real
  // speech decides and the pin allows the one neighbour.
  const std::string dropped = drops(3);
  EXPECT_TRUE(dropped == "sunday " || dropped == "every sunday ") << dropped;
  // The silence: total 0, every word marked dropped (16).
  tinyxml2::XMLDocument silence;
  ASSERT_EQ(silence.Parse(replies[5].c("resultxml").c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = rec_root(silence, "read_sentence");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(number(root, "total_score"), 0.0);
  EXPECT_EQ(root->Attribute("phone_score"), nullptr);
  int words = 0;
  for (const tinyxml2::XMLElement* w = root->FirstChildElement("sentence")->FirstChildElement("word"); w;
       w = w->NextSiblingElement("word"), ++words)
    EXPECT_STREQ(w->Attribute("dp_message"), "16") << w->Attribute("content");
  EXPECT_EQ(words, 9);
}

}  // namespace evalhost_contract_road_test
