// Road test: one run through the real libraries from end to end, as a program would drive them.
// The staged host program as the client meets it: started with "RidiruVI <title> false false" in a
// private program folder whose engine home holds the real interface library, resource manager,
// small-resource loader, control module, data manager and the modules of the chain (the
// start-up stand-ins of the other engine libraries beside them). The test's window gets the start
// reply, sends a scoring task over an enciphered paper and a recording, gets the immediate reply
// and then the result of the shipped category's chain, and closes the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <regex>

#include "tests/evalhost/testutil/label_file.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/engine/api/testutil/category_override.h"

namespace {

using evalhost_test::Peer;
using evalhost_test::Received;
namespace fs = std::filesystem;


TEST(Road, TheStagedHostScoresARecordingAndEndsOnClose) {
  evalhost_test::staged_host staged;
  const std::string& program = staged.program;
  const std::string &paper = staged.paper, &wave = staged.wave;

  Peer client("VekRoadClient");
  const DWORD pid = win::StartProcess(program + "/EvalHost", {"RidiruVI", "VekRoadClient", "false", "false"});
  ASSERT_NE(pid, 0u);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000));
  const Received start = client.of("callback")[0];
  EXPECT_EQ(start["id"], "-1");
  EXPECT_EQ(start.c("msgcode"), "0");
  EXPECT_EQ(start.c("msgstr"), "Engine Started Success");

  HWND host = FindWindow(nullptr, "RidiruVI");
  ASSERT_NE(host, nullptr);
  const std::string request = evalhost_test::Request(
      "7", "domark", evalhost_test::MarkContent(paper, wave, "read_sentence", ""), "1", "VekRoadClient");
  win::SendCopyDataText(host, request);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000));
  ASSERT_FALSE(client.of("taskparse").empty());
  EXPECT_EQ(client.received.front()["task"], "callback");
  EXPECT_EQ(client.received[1]["task"], "taskparse");
  EXPECT_EQ(client.received[1]["id"], "7");
  EXPECT_EQ(client.received[1].c("msgcode"), "0");
  const Received result = client.of("resultmark")[0];
  EXPECT_EQ(result["id"], "7");
  EXPECT_EQ(result["sender"], "RidiruVI");
  EXPECT_EQ(result["receiver"], "VekRoadClient");
  EXPECT_EQ(result.size, 2 * result.text.size() + 1);
  EXPECT_EQ(result.c("category"), "read_sentence");
  // The chain [textproc, speechproc, decinvoke, featextract, exceptcheck, scorecalc, outputctl] of the shipped
  // category leaves the recognised paper, the category's result tree: the whole paper's result
  // is found, scored by the package's fitted models (a total within 0 to 5), and the XML
  // carries the recognised words.
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  EXPECT_EQ(result.c("msgstr"), "");
  EXPECT_GT(std::atof(result.c("resultfs").c_str()), 0.0) << result.text;
  EXPECT_LE(std::atof(result.c("resultfs").c_str()), 5.0) << result.text;
  // The exception check passes the reading: "false" on the recognised paper's root.
  EXPECT_NE(result.c("resultxml").find("<read_sentence version="), std::string::npos) << result.text;
  EXPECT_NE(result.c("resultxml").find(" is_rejected=\"false\""), std::string::npos) << result.text;
  EXPECT_NE(result.c("resultxml").find("<rec_paper>"), std::string::npos) << result.text;
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(process);
  const std::string log = testutil::ReadText(
      [&] {
        for (const auto& e : fs::directory_iterator(program + "/Log/VERar")) return e.path().string();
        return std::string();
      }());
  EXPECT_NE(log.find("[BN]pxeInitialize success"), std::string::npos) << log;
  EXPECT_EQ(log.find("raise exception"), std::string::npos) << log;
  EXPECT_NE(log.find("[BN]pxeUninitialize success"), std::string::npos);
  EXPECT_NE(log.find("Quenda.0 Engine End Logging"), std::string::npos);
}

// ---- the speech chain on real recordings ---------------------------------------------------------

// Starts the staged host, sends one "domark" of its paper and recording, closes the host and gives
// the result reply (a failure and an empty reply when none came).
Received mark_once(const evalhost_test::staged_host& staged, const char* category = "read_sentence") {
  Peer client("VekRoadClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekRoadClient", "false", "false"});
  EXPECT_NE(pid, 0u);
  if (pid == 0) return {};
  Received result;
  if (evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
    HWND host = FindWindow(nullptr, "RidiruVI");
    EXPECT_NE(host, nullptr);
    win::SendCopyDataText(host, evalhost_test::Request(
        "9", "domark", evalhost_test::MarkContent(staged.paper, staged.wave, category, ""), "1", "VekRoadClient"));
    if (evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 120000))
      result = client.of("resultmark")[0];
    else
      ADD_FAILURE() << "no result\n" << staged.home.all_logs();
    PostMessage(host, WM_CLOSE, 0, 0);
  } else {
    ADD_FAILURE() << "the host did not start";
  }
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  return result;
}

// Rewrites one key of a section in a plain unit of the staged home (the key must be there).
void set_unit_key(const evalhost_test::staged_host& staged, const std::string& unit, const std::string& section,
                  const std::string& key, const std::string& value) {
  pexapi_test::set_unit_key(staged.home.root / "cfg" / unit, section, key, value);
}

// Digital silence under the model VAD's mean normalisation that keeps no frames when it finds no
// speech: the speech module ends the item with its silence exception, so the chain stops before
// the recognised paper exists and the category's result tree is missing: "resultmark" 19.
TEST(Road, SilenceUnderTheModelVadsNormalisationStopsTheChainBeforeTheResultTree) {
  evalhost_test::staged_host staged;
  set_unit_key(staged, "speechproc.cfu", "mfcc_off_cmn\\mvad_cmn", "is_open", "true");
  set_unit_key(staged, "speechproc.cfu", "sub_module\\mvad", "no_ret_use_all", "false");
  std::string zeros = wav_fixture::pcm16_mono(1);
  std::fill(zeros.begin() + 44, zeros.end(), '\0');
  testutil::WriteText(staged.wave, zeros);
  const Received result = mark_once(staged);
  EXPECT_EQ(result.c("msgcode"), "19") << result.text;
  const std::string logs = staged.home.all_logs();
  EXPECT_NE(logs.find("stepper::process module[speechproc]->final_run() return 7001"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("scorecalc::flow_decision::final_run"), std::string::npos) << logs;
}

// An espeak-ng reading of the paper's sentence through the shipped chain: the feature sub-module
// finds its resources (the home's dictionary stand-in among them), computes the paper's features
// on the final pass and the host answers the result.
TEST(Road, TheFeatureSubModuleRunsOnAnEspeakReading) {
  evalhost_test::staged_host staged;
  testutil::WriteText(staged.paper, paper_fixture::make_paper(paper_fixture::read_aloud_text("The weather is lovely this morning.")));
  testutil::WriteText(staged.wave,
                      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-gb_weather_r150.wav"));
  set_unit_key(staged, "pexa.cfu", "architecture\\logger", "level", "all");  // the modules' traces
  const Received result = mark_once(staged);
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  EXPECT_NE(result.c("resultxml").find("weather"), std::string::npos) << result.text;
  const std::string logs = staged.home.all_logs();
  EXPECT_NE(logs.find("featextract::feature_extract::final_run | leave."), std::string::npos) << logs;
  EXPECT_EQ(logs.find("featextract::feature_extract::load_res Cannot find res"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("featextract::module_proxy::final_run"), std::string::npos) << logs;
}

// The flow decision in the sentence chain (which ships without it: it has one flow to judge),
// judging the first flow with a threshold no score passes (-1 > 20 x 5 is false): it clears the
// item's flow flag and the host still answers the result. (The score mapping's ready fails until
// the recognised paper exists; no step fails at the final pass.)
TEST(Road, TheFlowDecisionRunsInTheSentenceChain) {
  evalhost_test::staged_host staged;
  pexapi_test::override_category(staged.home.root, "read_sentence",
                                 "[module\\scorecalc\\sub_module]\nvalue = score_mapping|flow_decision\n");
  set_unit_key(staged, "scorecalc.cfu", "flow_decision\\fd_gd", "decision_flow", "pld_flow1");
  set_unit_key(staged, "scorecalc.cfu", "flow_decision\\fd_gd", "score_thrd_flow1", "-1");
  set_unit_key(staged, "pexa.cfu", "architecture\\logger", "level", "all");  // the modules' traces
  const Received result = mark_once(staged);
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  const std::string logs = staged.home.all_logs();
  EXPECT_NE(logs.find("scorecalc::flow_decision::final_run | leave."), std::string::npos) << logs;
  EXPECT_EQ(logs.find("scorecalc::module_proxy::final_run"), std::string::npos) << logs;
}

// The shipped chain aligns an espeak-ng reading with the streaming alignment over the readings of
// the paper's vocabulary element: with the label file switched on, "on_1st_fa_fa_1st.mlf" appears
// in a per-instance subfolder of the engine's log folder, and its words run in the paper's order
// between the padded recording's silences (speech from frame 101 to 276).
TEST(Road, TheStreamingAlignmentLabelsAnEspeakReading) {
  evalhost_test::staged_host staged;
  testutil::WriteText(staged.paper, paper_fixture::make_paper(paper_fixture::read_aloud_text("The weather is lovely this morning.")));
  testutil::WriteText(staged.wave, testutil::ReadText(std::string(VEK_SOURCE_DIR) +
                                                      "/tools/speechfix/fixtures/en-gb_weather_r150_padded.wav"));
  set_unit_key(staged, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  const Received result = mark_once(staged);
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  const std::string path = evalhost_test::label_file(staged);
  ASSERT_FALSE(path.empty()) << staged.home.all_logs();
  EXPECT_EQ(fs::path(path).parent_path().filename().string().rfind("fa_0x", 0), 0u) << path;
  const std::vector<evalhost_test::aligned_word> words = evalhost_test::words_of_label_file(path);
  ASSERT_EQ(words.size(), 6u) << testutil::ReadText(path);
  int last_end = -1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].word, static_cast<int>(i)) << testutil::ReadText(path);
    EXPECT_LT(words[i].first, words[i].end);
    EXPECT_GE(words[i].first, last_end);
    last_end = words[i].end;
  }
  EXPECT_NEAR(words.front().first, 101, 10) << testutil::ReadText(path);
  EXPECT_NEAR(words.back().end, 277, 10) << testutil::ReadText(path);
}

// The build's espeak-ng reading (list evalhost_road, target espeak_fixtures) as a 16 kHz mono wav
// file's bytes with a quarter second of silence on each side; empty when the build made none.
std::string padded_reading(const espeak_fixture::recording& r) {
  if (r.samples.empty()) return {};
  return espeak_fixture::padded_wav(r.samples);
}

// The shipped chain recognises what it aligned: on espeak-ng readings in three voices and two
// rates, every phone of the result XML carries its confidence (gwpp, never above 0) and its
// one-best and runner-up phones, and nothing names the recognition-paper double.
TEST(Road, TheRecognitionMarksEveryPhoneOfEspeakReadings) {
  evalhost_test::staged_host staged;
  const std::string text = "The weather is lovely this morning.";
  testutil::WriteText(staged.paper, paper_fixture::make_paper(paper_fixture::read_aloud_text(text)));
  const std::vector<espeak_fixture::recording> readings = espeak_fixture::read_list("evalhost_road");
  ASSERT_EQ(readings.size(), 3u) << "the build's espeak-ng readings (target espeak_fixtures)";
  for (const espeak_fixture::recording& r : readings) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(r.text, text);
    const std::string wav = padded_reading(r);
    ASSERT_FALSE(wav.empty()) << r.name;
    testutil::WriteText(staged.wave, wav);
    const Received result = mark_once(staged);
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    const std::string xml = result.c("resultxml");
    EXPECT_EQ(xml.find("fa_rec_paper"), std::string::npos);
    static const std::regex phone(R"(<phone\b[^>]*>)");
    static const std::regex gwpp(R"re(\bgwpp="([^"]*)")re");
    int phones = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), phone); it != std::sregex_iterator(); ++it) {
      const std::string tag = it->str();
      std::smatch m;
      ASSERT_TRUE(std::regex_search(tag, m, gwpp)) << tag;
      EXPECT_LE(std::strtod(m[1].str().c_str(), nullptr), 0.0) << tag;
      EXPECT_NE(tag.find(" first_best=\""), std::string::npos) << tag;
      EXPECT_NE(tag.find(" first_best_noself=\""), std::string::npos) << tag;
      ++phones;
    }
    EXPECT_GE(phones, 15) << xml.substr(0, 2000);
  }
  for (const auto& e : fs::recursive_directory_iterator(staged.home.root / "cfg"))
    if (e.is_regular_file()) {
      EXPECT_EQ(testutil::ReadText(e.path().string()).find("fa_rec_paper"), std::string::npos) << e.path();
    }
}

constexpr char k_lts_sentence[] = "The weather is glimbering this morning.";
constexpr unsigned k_real_lts_libraries =
    (pexapi_test::lib_all & ~pexapi_test::lib_spellsound) | pexapi_test::lib_real_spellsound;

// The paper of the sentence with a word no dictionary holds ("glimbering"), its other words read by
// the staged dictionary and the word by reading (none: no line for it), and the build's espeak-ng
// reading of it, with the streaming alignment's label file switched on.
void stage_lts_sentence(const evalhost_test::staged_host& staged, const std::string& reading) {
  std::vector<std::string> missing;
  std::string paper = "[content]\n" + std::string(k_lts_sentence) + "\n" +
                      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(),
                                                        paper_fixture::words_of(k_lts_sentence), &missing);
  ASSERT_EQ(missing, std::vector<std::string>{"glimbering"});
  if (!reading.empty()) paper += "glimbering/" + reading + "/\n";
  testutil::WriteText(staged.paper, paper_fixture::make_paper(paper));
  const std::string wav = espeak_fixture::padded_wav(espeak_fixture::find("lts_road", k_lts_sentence).samples);
  ASSERT_FALSE(wav.empty()) << "the build's espeak-ng reading (target espeak_fixtures)";
  testutil::WriteText(staged.wave, wav);
  set_unit_key(staged, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
}

// The label file of the sentence's alignment: the word "glimbering" (word 3) aligned in its place
// between its neighbours, 0.2 s at least. Its path (empty when there is none).
std::string expect_fourth_word_in_place(const evalhost_test::staged_host& staged) {
  const std::string path = evalhost_test::label_file(staged);
  EXPECT_FALSE(path.empty()) << staged.home.all_logs();
  if (path.empty()) return path;
  const std::vector<evalhost_test::aligned_word> words = evalhost_test::words_of_label_file(path);
  EXPECT_EQ(words.size(), 6u) << testutil::ReadText(path);
  if (words.size() != 6u) return path;
  EXPECT_EQ(words[3].word, 3);
  EXPECT_GE(words[3].end - words[3].first, 20) << testutil::ReadText(path);
  EXPECT_GE(words[3].first, words[2].end);
  EXPECT_LE(words[3].end, words[4].first);
  return path;
}

// A word no dictionary holds, through the letter-to-sound library the engine home ships: the
// engine log shows it started from bin with both models, the paper gives the word the library's
// British reading (as the paper compiler writes it), and the shipped chain aligns an espeak-ng
// reading of the sentence with the word in its place.
TEST(Road, AWordNoDictionaryHoldsIsAlignedWithTheLibrarysReading) {
  evalhost_test::staged_host staged(0, k_real_lts_libraries);
  // The reading as the compiler keeps it: the library's British answer, phones only.
  void* lib = ::dlopen((staged.home.root / "bin" / "libspellsound.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto init = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(lib, "lts_init"));
  auto get = reinterpret_cast<char* (*)(const char*, char*, const char*)>(::dlsym(lib, "lts_get"));
  auto fini = reinterpret_cast<int (*)()>(::dlsym(lib, "lts_fini"));
  ASSERT_TRUE(init && get && fini);
  const fs::path en = staged.home.root / "data" / "en";
  ASSERT_EQ(init((en / "lts.us").c_str(), (en / "lts.uk").c_str()), 0);
  char answer[1024];
  std::string pron;
  for (const char* p = get("glimbering", answer, "EN-UK"); *p; ++p)
    if (*p == ' ' || (*p >= 'a' && *p <= 'z')) pron += *p;
  fini();
  ::dlclose(lib);
  ASSERT_FALSE(pron.empty());
  stage_lts_sentence(staged, pron);

  const Received result = mark_once(staged);
  EXPECT_EQ(result.c("msgcode"), "0") << result.text;
  const std::string logs = staged.home.all_logs();
  const std::size_t line = logs.find("letter-to-sound library ");
  ASSERT_NE(line, std::string::npos) << logs;
  const std::string started = logs.substr(line, logs.find('\n', line) - line);
  EXPECT_NE(started.find("bin/spellsound.dll started with "), std::string::npos) << started;
  EXPECT_NE(started.find("data/en/lts.us and "), std::string::npos) << started;
  EXPECT_NE(started.find("data/en/lts.uk"), std::string::npos) << started;
  const std::string path = expect_fourth_word_in_place(staged);
  ASSERT_FALSE(path.empty());
  // It gets a phone of the label file for each phone of its reading.
  std::vector<std::string> labelled, read;
  for (const evalhost_test::label_record& r : evalhost_test::read_label_file(path))
    if (r.word == 3 && !evalhost_test::is_silence(r.name) && r.end > r.first) labelled.push_back(r.name);
  std::istringstream phones(pron);
  for (std::string ph; phones >> ph;) read.push_back(ph);
  EXPECT_EQ(labelled.size(), read.size()) << pron << "\n" << testutil::ReadText(path);
}

// Words that no dictionary holds and the paper's vocabulary gives no reading (a paper compiled
// without them): the text module has the letter-to-sound library read each (one log line), so the
// answer is scored: the sentence with the word aligned in its place between its neighbours, and a
// word paper of a misspelt word.
TEST(Road, WordsThePaperGivesNoReadingAreReadByLetterToSound) {
  {
    evalhost_test::staged_host staged(0, k_real_lts_libraries);
    stage_lts_sentence(staged, "");
    const Received result = mark_once(staged);
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    EXPECT_NE(result.c("resultxml").find("content=\"glimbering\""), std::string::npos) << result.text;
    const std::string logs = staged.home.all_logs();
    EXPECT_NE(logs.find("\"glimbering\" is not in the paper's vocabulary; reading from letter-to-sound"), std::string::npos)
        << logs;
    expect_fourth_word_in_place(staged);
  }
  {
    evalhost_test::staged_host staged(0, k_real_lts_libraries);
    std::vector<std::string> missing;
    const std::string paper = "[word]\nwimdow\n" + paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(),
                                                                                      {"wimdow"}, &missing);
    ASSERT_EQ(missing, std::vector<std::string>{"wimdow"});
    testutil::WriteText(staged.paper, paper_fixture::make_paper(paper));
    const espeak_fixture::recording window = espeak_fixture::find("contract", "window");
    ASSERT_FALSE(window.samples.empty()) << "the build's espeak-ng reading (target espeak_fixtures)";
    testutil::WriteText(staged.wave, espeak_fixture::padded_wav(window.samples));
    const Received result = mark_once(staged, "read_word");
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    EXPECT_NE(result.c("resultxml").find("content=\"wimdow\""), std::string::npos) << result.text;
    EXPECT_GT(std::atof(result.c("resultfs").c_str()), 0.0) << result.text;
  }
}

}  // namespace

namespace {

// The reading with its header's format fields rewritten (the samples stay as they are).
std::string with_format(std::string wav, std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits) {
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(wav.data() + at, &v, 2); };
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(wav.data() + at, &v, 4); };
  put16(20, tag);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * bits / 8);
  put16(32, static_cast<std::uint16_t>(channels * bits / 8));
  put16(34, bits);
  return wav;
}

// The reading's samples under a head of another layout: "24-bit" the samples widened to 24 bits
// under the 40-byte extensible format chunk and the fact chunk sox writes; "list" a LIST chunk
// after the data (the RIFF size counting it); "zero" and "long" the data size 0 (a recorder that
// never wrote it) and past the end; "no data" the format chunk alone.
std::string with_layout(const std::string& wav, const std::string& layout) {
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  auto riff = [&](const std::string& chunks) { return "RIFF" + le(static_cast<std::uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks; };
  const std::string fmt = wav.substr(12, 24), samples = wav.substr(44);
  if (layout == "24-bit") {
    std::string wide;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) wide += std::string(1, '\0') + samples.substr(i, 2);
    const std::string ext = le(0xFFFE, 2) + le(1, 2) + le(16000, 4) + le(48000, 4) + le(3, 2) + le(24, 2) + le(22, 2) +
                            le(24, 2) + le(4, 4) + le(1, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    return riff("fmt " + le(40, 4) + ext + "fact" + le(4, 4) + le(static_cast<std::uint32_t>(wide.size() / 3), 4) +
                "data" + le(static_cast<std::uint32_t>(wide.size()), 4) + wide);
  }
  if (layout == "list") return riff(fmt + "data" + le(static_cast<std::uint32_t>(samples.size()), 4) + samples + "LIST" + le(4, 4) + "INFO");
  if (layout == "zero") return riff(fmt + "data" + le(0, 4) + samples);
  if (layout == "long") return riff(fmt + "data" + le(static_cast<std::uint32_t>(samples.size() * 4), 4) + samples);
  return riff(fmt);
}

}  // namespace

// A recording the engine cannot take (another rate, depth, sample format or channel count than
// 16 kHz 16-bit mono PCM, or no WAV file at all) is answered with the engine's one code for a
// wrong recording format, 28683, the code the client's windows show as such, whichever property
// is wrong; the engine's log names the property. An empty recording is the engine's 8205 (nothing
// evaluated). The same reading in the right format is scored.
TEST(Road, ARecordingInAnotherFormatIsAnsweredTheRecordingFormatCode) {
  evalhost_test::staged_host staged;
  const std::string reading = testutil::ReadText(staged.wave);
  const std::string sentence = "Hello, how are you today?";
  const struct {
    const char* what;
    std::string wav;
    const char* code;
    const char* logged;  // by the engine (the host's own refusals and notes go to its daily log)
  } cases[] = {
      {"8 kHz", with_format(reading, 1, 1, 8000, 16), "28683", "Sample rate [8000] of wave data is not supported."},
      {"44.1 kHz", with_format(reading, 1, 1, 44100, 16), "28683",
       "Sample rate [44100] of wave data is not supported."},
      {"24-bit", with_format(reading, 1, 1, 16000, 24), "28683", "Bit rate [24] of wave data is not supported."},
      {"32-bit float", with_format(reading, 3, 1, 16000, 32), "28683", "Bit rate [32] of wave data is not supported."},
      {"stereo", with_format(reading, 1, 2, 16000, 16), "28683", "Only mono channel audio is supported."},
      // A head of another layout is read by its chunks: a 24-bit file as sox writes it is the
      // format code too, never its bytes taken as 16-bit samples (which the checks call silence).
      {"24-bit, extensible head", with_layout(reading, "24-bit"), "28683", "Bit rate [24] of wave data is not supported."},
      {"no data chunk", with_layout(reading, "no data"), "28683", nullptr},
      // Not a WAV file at all (another format, a text): refused before the engine would take its
      // bytes as samples.
      {"not a WAV file", "ID3\x03" + reading.substr(44), "28683", nullptr},
      // No recording at all: nothing reached the evaluation.
      {"empty", "", "8205", nullptr},
      {"16 kHz 16-bit mono", reading, "0", nullptr},
      // Sizes that are not the file's: the samples it holds are scored, as the right file is.
      {"a LIST chunk after the data", with_layout(reading, "list"), "0", nullptr},
      {"data size 0", with_layout(reading, "zero"), "0", nullptr},
      {"data size past the end", with_layout(reading, "long"), "0", nullptr},
  };
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& c : cases) items.emplace_back(sentence, c.wav);
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekRoadClient", items);
  ASSERT_EQ(results.size(), std::size(cases));
  const std::string logs = staged.home.all_logs();
  std::size_t right = 0;
  while (right < std::size(cases) && cases[right].wav != reading) ++right;
  ASSERT_LT(right, std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(results[i].c("msgcode"), cases[i].code) << results[i].text;
    if (cases[i].logged) EXPECT_NE(logs.find(cases[i].logged), std::string::npos);
    if (std::string(cases[i].code) == "0") EXPECT_EQ(results[i].c("resultfs"), results[right].c("resultfs"));
  }
}

namespace {

// One sentence of `words` words and nothing else (no comma or other mark that would end it early).
std::string sentence_of(int words) {
  static const char* const kWords[] = {"hello", "how", "are", "you", "today", "the",
                                       "weather", "is", "fine", "and", "we"};
  std::string s = "Hello";
  for (int i = 1; i < words; ++i) s += std::string(" ") + kWords[i % std::size(kWords)];
  return s + ".";
}

}  // namespace

// A sentence the engine's paper parser cannot hold (more than 100 words)
// is answered at once with the code of a paper whose content is wrong, 28682, which the client's
// windows show as such, the engine's log naming the limit; a sentence of 100 words is scored.
TEST(Road, ASentenceOverTheWordLimitIsAnsweredThePaperContentCode) {
  evalhost_test::staged_host staged;
  const std::string reading = testutil::ReadText(staged.wave);
  const struct {
    int words;
    const char* code;
    const char* logged;  // by the engine
  } cases[] = {
      {100, nullptr, nullptr},
      {101, "28682", "so many words[101] in a sentence!"},
      {204, "28682", "so many words[204] in a sentence!"},
  };
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& c : cases) items.emplace_back(sentence_of(c.words), reading);
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekRoadClient", items);
  ASSERT_EQ(results.size(), std::size(cases));
  const std::string logs = staged.home.all_logs();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].words);
    if (cases[i].logged) {
      EXPECT_EQ(results[i].c("msgcode"), cases[i].code) << results[i].text;
      EXPECT_EQ(results[i].c("resultfs"), "");
      EXPECT_NE(logs.find(cases[i].logged), std::string::npos);
    } else {
      // Scored: a result, plain or refused as not the paper's reading (the recording says a few
      // of the hundred words, 28676), never the paper's fault.
      const std::string code = results[i].c("msgcode");
      EXPECT_TRUE(code == "0" || code == "28676") << results[i].text;
      EXPECT_NE(results[i].c("resultxml").find("<read_chapter"), std::string::npos) << results[i].text;
    }
  }
}
