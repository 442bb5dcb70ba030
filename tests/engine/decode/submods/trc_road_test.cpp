// Road test of the Trellis recognition: free-speaking answers (espeak-ng, the American and the
// British voice at two rates) to topic papers compiled by the engine (pxeParsePaper), evaluated on
// the shipped "topic" chain.
//  - Through the staged EvalHost ("domark"): every answer is scored (refused as off-topic only
//    where it was heard more than half wrong), the result carries "one_best" and "cn_net" and every
//    recognised word its "gwpp"; the word error rate of the words against the spoken text, beside
//    pocketsphinx_continuous on the same audio with the same merged forward model (the engine
//    saves it as ARPA text for the item) and pocketsphinx-en-us's acoustic model; a silent answer
//    gets the audio check's silence.
//  - Through the interface in this program: two instances on two threads decode the same items
//    with the same results; with is_realtime_get_onebest each utterance's event 14 comes in order.
// The short forms run by default (one answer); the full forms (thirty answers through the host,
// three on each thread) under "slow".
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"

namespace trc_road_test {

namespace fs = std::filesystem;
using trc_test::topic;

// One answer: its topic and recording.
struct answer {
  std::size_t topic = 0;
  espeak_fixture::recording rec;
};

// The first count answers of the list, the topics in turn (the list speaks each topic's sentences
// in the voices and rates in turn).
std::vector<answer> answers(const std::vector<topic>& topics, std::size_t count) {
  std::vector<std::vector<answer>> by_topic(topics.size());
  for (espeak_fixture::recording& r : espeak_fixture::read_list("trc_road")) {
    std::size_t t = 0;
    while (t < topics.size() && r.name.rfind(topics[t].name + "_", 0) != 0) ++t;
    if (t < topics.size()) by_topic[t].push_back({t, std::move(r)});
  }
  std::vector<answer> out;
  for (std::size_t i = 0; out.size() < count; ++i) {
    bool any = false;
    for (auto& list : by_topic)
      if (i < list.size() && out.size() < count) {
        out.push_back(list[i]);
        any = true;
      }
    if (!any) break;
  }
  return out;
}

// The engine home of a test: the decoder library added (the interface's test home leaves it out)
// and the recogniser's settings changed as given (key = value lines of [trc\strategy]).
void prepare_home(pexapi_test::engine_home& home, const std::vector<std::pair<std::string, std::string>>& settings) {
  trc_test::add_decoder_library(home);
  const fs::path unit = home.root / "cfg" / "decinvoke.cfu";
  std::string text = testutil::ReadText(unit.string());
  const std::size_t section = text.find("[trc\\strategy]");
  ASSERT_NE(section, std::string::npos);
  for (const auto& [key, value] : settings) {
    const std::size_t at = text.find("\n" + key + " = ", section);
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + " = " + value);
  }
  testutil::WriteText(unit.string(), text);
}

// The compiled papers of the topics, by an interface of the home loaded in this program.
// Only the topics an answer needs (the others stay empty).
std::vector<std::string> compile_papers(pexapi_test::engine_home& home, const std::vector<topic>& topics,
                                        const std::vector<answer>& items) {
  std::vector<std::string> out(topics.size());
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  EXPECT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  for (const answer& a : items) {
    if (!out[a.topic].empty()) continue;
    out[a.topic] = trc_test::compile_topic(pxe, trc_test::topic_text(topics[a.topic]));
    EXPECT_FALSE(out[a.topic].empty()) << topics[a.topic].name << "\n" << home.all_logs().substr(0, 20000);
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
  return out;
}

// What a result says: the recognised words (the tree's, sentence marks left out), their
// posteriors, and the texts of the tree's root.
struct heard {
  std::vector<std::string> words;
  std::vector<std::string> gwpp;
  std::string one_best, cn_net;
  bool parsed = false;
};
heard read_result(const std::string& xml) {
  heard h;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return h;
  h.parsed = true;
  std::vector<const tinyxml2::XMLElement*> stack{doc.RootElement()};
  while (!stack.empty()) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (const char* t = e->Attribute("one_best")) h.one_best = t;
    if (const char* t = e->Attribute("cn_net")) h.cn_net = t;
    std::vector<const tinyxml2::XMLElement*> children;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    if (std::string(e->Name()) != "word") continue;
    const std::string content = e->Attribute("content") ? e->Attribute("content") : "";
    if (content.empty() || content == "<s>" || content == "</s>" || content == "sil" || content == "fil" || content == "sp")
      continue;
    h.words.push_back(content);
    h.gwpp.push_back(e->Attribute("gwpp") ? e->Attribute("gwpp") : "");
  }
  return h;
}

// pocketsphinx_continuous on a wav with a language model (its words over pocketsphinx-en-us's
// dictionary and acoustic model).
std::vector<std::string> pocketsphinx(const fs::path& wav, const fs::path& lm) {
  const std::string model = "/usr/share/pocketsphinx/model/en-us";
  const std::string cmd = "pocketsphinx_continuous -infile " + wav.string() + " -lm " + lm.string() + " -dict " + model +
                          "/cmudict-en-us.dict -hmm " + model + "/en-us -logfn /dev/null 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return trc_test::words_of(out);
}

using trc_test::newest_saved_model;

// The host process of a test, ended (by its id) when the test leaves, also on a failure.
struct host_process {
  DWORD pid = 0;
  ~host_process() {
    if (pid && win::IsProcessAlive(pid) && !win::WaitForProcessExit(pid, 30000)) win::KillProcess(pid);
  }
};

void host_road(std::size_t count, double pinned_wer) {
  const std::vector<topic> topics = trc_test::topics();
  ASSERT_EQ(topics.size(), 3u);
  for (const topic& t : topics) ASSERT_EQ(t.sentences.size(), 10u) << "no recordings (target espeak_fixtures)";
  const std::vector<answer> items = answers(topics, count);
  evalhost_test::staged_host staged;
  // The network's words where the package has the model (the shipped setting).
  prepare_home(staged.home, {{"is_save_mergered_lm", "true"}, {"is_use_speech_network", "true"}});
  trc_test::add_paper_dictionaries(staged.home);
  const std::vector<std::string> papers = compile_papers(staged.home, topics, items);
  for (const answer& a : items) ASSERT_FALSE(papers[a.topic].empty());
  for (std::size_t t = 0; t < papers.size(); ++t)
    testutil::WriteText(staged.dir.path() + "/topic" + std::to_string(t) + ".ppr", papers[t]);

  evalhost_test::Peer client("VekTrcClient");
  host_process process;
  process.pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekTrcClient", "false", "false"});
  ASSERT_NE(process.pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  struct closer {
    HWND host;
    ~closer() { PostMessage(host, WM_CLOSE, 0, 0); }
  } close_at_end{host};
  int ref_words = 0, engine_errors = 0, sphinx_errors = 0, refused = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const answer& a = items[i];
    SCOPED_TRACE(a.rec.name);
    const std::string wav = staged.dir.path() + "/" + a.rec.name + ".wav";
    testutil::WriteText(wav, espeak_fixture::padded_wav(a.rec.samples));
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(i + 1), "domark",
                                                       evalhost_test::MarkContent(staged.dir.path() + "/topic" +
                                                                                      std::to_string(a.topic) + ".ppr",
                                                                                  wav, "topic", ""),
                                                       "1", "VekTrcClient"));
    ASSERT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000))
        << staged.home.all_logs().substr(0, 20000);
    const evalhost_test::Received reply = client.of("resultmark")[before];
    const heard h = read_result(reply.c("resultxml"));
    if (const char* dump = std::getenv("VEK_TRC_LOG_DUMP"); dump && *dump)
      testutil::WriteText(dump, staged.home.all_logs());
    ASSERT_TRUE(h.parsed) << reply.text;
    EXPECT_FALSE(h.one_best.empty()) << reply.c("resultxml");
    EXPECT_FALSE(h.cn_net.empty()) << reply.c("resultxml");
    EXPECT_EQ(h.cn_net.rfind("align 0 ", 0), 0u) << h.cn_net;
    for (std::size_t w = 0; w < h.words.size(); ++w) {
      EXPECT_FALSE(h.gwpp[w].empty()) << h.words[w];
      // A posterior probability, the form the free-text features' thresholds take.
      EXPECT_GE(std::atof(h.gwpp[w].c_str()), 0.0) << h.words[w];
      EXPECT_LE(std::atof(h.gwpp[w].c_str()), 1.0) << h.words[w];
    }
    const std::vector<std::string> ref = trc_test::words_of(a.rec.text);
    const int errors = trc_test::word_errors(ref, h.words);
    // Every answer is one of its paper's own sentences, so it is scored, not refused, when it was
    // heard. The off-topic check judges the words heard: an answer heard more than half wrong
    // ("my sister has a white cat" as "my sister fatalist") may have lost what tells its topic from
    // another's, and its refusal (28676, its result still given) is the check's verdict on those
    // words. A refused answer heard better than that is a fault.
    const std::string code = reply.c("msgcode");
    if (code == "28676") {
      EXPECT_GT(2 * errors, static_cast<int>(ref.size())) << "refused as off-topic though heard well\n" << reply.text;
      ++refused;
    } else {
      EXPECT_EQ(code, "0") << reply.text;
    }
    // pocketsphinx on the same audio with the item's merged forward model.
    const fs::path saved = newest_saved_model(staged.home);
    ASSERT_FALSE(saved.empty()) << "no merged model saved";
    const fs::path lm = fs::path(staged.dir.path()) / (a.rec.name + ".arpa");
    fs::copy_file(saved, lm, fs::copy_options::overwrite_existing);
    const std::vector<std::string> sphinx = pocketsphinx(wav, lm);
    const int sphinx_err = trc_test::word_errors(ref, sphinx);
    ref_words += static_cast<int>(ref.size());
    engine_errors += errors;
    sphinx_errors += sphinx_err;
    std::string said, rec, ps;
    for (const auto& w : ref) said += w + " ";
    for (const auto& w : h.words) rec += w + " ";
    for (const auto& w : sphinx) ps += w + " ";
    std::printf("%s (%s, %s)\n  said:        %s\n  engine (%d): %s\n  sphinx (%d): %s\n", a.rec.name.c_str(), code.c_str(),
                reply.c("resultfs").c_str(), said.c_str(), errors, rec.c_str(), sphinx_err, ps.c_str());
  }
  {  // A silent answer: the audio check's silence (28673), as without the network (an empty hub
     // cache gives the same), not a recognition of the paper's words or a failure.
    const std::string wav = staged.dir.path() + "/silence.wav";
    testutil::WriteText(wav, espeak_fixture::padded_wav({}));
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request("silence", "domark",
                                                       evalhost_test::MarkContent(staged.dir.path() + "/topic0.ppr", wav,
                                                                                  "topic", ""),
                                                       "1", "VekTrcClient"));
    ASSERT_TRUE(evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000));
    const evalhost_test::Received reply = client.of("resultmark")[before];
    EXPECT_EQ(reply.c("msgcode"), "28673") << reply.text;
  }
  const double wer = ref_words ? static_cast<double>(engine_errors) / ref_words : 1.0;
  const double sphinx_wer = ref_words ? static_cast<double>(sphinx_errors) / ref_words : 1.0;
  std::printf("trc road: %zu answers (%d refused as off-topic), %d words: engine WER %.3f, pocketsphinx_continuous WER %.3f\n",
              items.size(), refused, ref_words, wer, sphinx_wer);
  // Target 0.20; the full form is pinned at the level reached with the speech model of the hub
  // cache, which hears the answers in place of the decoder (0.184; the decoder alone reached
  // 0.408: docs/performance.md); the short form only prints its one answer's rate.
  EXPECT_LE(wer, pinned_wer);
}

// Two instances of the interface in this program, each on its own thread, decode the same items
// (one answer of each topic) one after the other: their results are the same, and each item's
// utterance was reported at once (event 14: its number, its text's length).
void two_threads(std::size_t count) {
  const std::vector<topic> topics = trc_test::topics();
  ASSERT_EQ(topics.size(), 3u);
  const std::vector<answer> items = answers(topics, count);
  ASSERT_EQ(items.size(), count) << "no recordings (target espeak_fixtures)";
  pexapi_test::engine_home home;
  prepare_home(home, {{"is_realtime_get_onebest", "true"}});
  trc_test::add_paper_dictionaries(home);
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.log();
  std::vector<std::string> papers(topics.size());
  for (const answer& a : items)
    if (papers[a.topic].empty()) papers[a.topic] = trc_test::compile_topic(pxe, trc_test::topic_text(topics[a.topic]));
  for (const answer& a : items) ASSERT_FALSE(papers[a.topic].empty()) << home.all_logs().substr(0, 20000);
  struct run {
    std::vector<std::string> xml;
    std::vector<std::vector<std::pair<int, int>>> events;
  };
  run runs[2];
  auto work = [&](run* r) {
    for (const answer& a : items) {
      trc_test::item_events ev;
      r->xml.push_back(trc_test::evaluate(pxe, papers[a.topic], espeak_fixture::padded_wav(a.rec.samples), &ev));
      std::lock_guard<std::mutex> g(ev.lock);
      r->events.push_back(ev.onebest);
    }
  };
  std::thread first(work, &runs[0]), second(work, &runs[1]);
  first.join();
  second.join();
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].rec.name);
    ASSERT_FALSE(runs[0].xml[i].empty()) << home.all_logs().substr(0, 20000);
    EXPECT_EQ(runs[0].xml[i], runs[1].xml[i]);
    EXPECT_EQ(runs[0].events[i], runs[1].events[i]);
    // One utterance (no voice-activity record: the answer is one segment), reported with the
    // length of the decoder's text as it was decoded. Without the speech model that text is the
    // tree's words joined by blanks; with it the item's end gives the tree the network's words.
    const heard h = read_result(runs[0].xml[i]);
    std::string text;
    for (const std::string& w : h.words) text += (text.empty() ? "" : " ") + w;
    ASSERT_EQ(runs[0].events[i].size(), 1u);
    EXPECT_EQ(runs[0].events[i][0].first, 0);
    EXPECT_GT(runs[0].events[i][0].second, 0);
    if (!trc_test::speech_model_cached()) EXPECT_EQ(runs[0].events[i][0].second, static_cast<int>(text.size()));
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(TrcRoad, TwoInstancesOnTwoThreadsDecodeAlike) { two_threads(1); }
TEST(TrcRoad, TwoInstancesOnTwoThreadsDecodeAlikeFull) { two_threads(3); }
TEST(TrcRoad, FreeSpeakingAnswersThroughTheStagedHost) { host_road(1, 1.0); }
TEST(TrcRoad, FreeSpeakingAnswersThroughTheStagedHostFull) { host_road(30, 0.25); }

}  // namespace trc_road_test

namespace trc_road_test {
// Tuning aid (not registered as a CTest case): the word error rate of every answer in this
// program's interface for the settings of TRC_SETTINGS ("key=value,key=value").
TEST(TrcRoadTuning, DISABLED_Settings) {
  const std::vector<topic> topics = trc_test::topics();
  pexapi_test::engine_home home;
  std::vector<std::pair<std::string, std::string>> settings;
  const std::string given = std::getenv("TRC_SETTINGS") ? std::getenv("TRC_SETTINGS") : "";
  for (std::size_t at = 0; at < given.size();) {
    std::size_t end = given.find(',', at);
    if (end == std::string::npos) end = given.size();
    const std::string kv = given.substr(at, end - at);
    const std::size_t eq = kv.find('=');
    if (eq != std::string::npos) settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    at = end + 1;
  }
  prepare_home(home, settings);
  trc_test::add_paper_dictionaries(home);
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  std::vector<std::string> papers;
  for (const topic& t : topics) papers.push_back(trc_test::compile_topic(pxe, trc_test::topic_text(t)));
  int words = 0, errors = 0;
  for (const answer& a : answers(topics, std::getenv("TRC_ALL") ? 30 : 6)) {
    trc_test::item_events ev;
    const heard h = read_result(trc_test::evaluate(pxe, papers[a.topic], espeak_fixture::padded_wav(a.rec.samples), &ev));
    const std::vector<std::string> ref = trc_test::words_of(a.rec.text);
    words += static_cast<int>(ref.size());
    errors += trc_test::word_errors(ref, h.words);
  }
  std::printf("TUNING %s: WER %.3f (%d of %d)\n", given.c_str(), words ? double(errors) / words : 1.0, errors, words);
  pxe.pxeUninitialize();
}
}  // namespace trc_road_test
