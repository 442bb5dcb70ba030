// Road test: the streaming alignment of the shipped chain as a client feeds it. A host loads the
// interface from a private engine home whose decoding unit turns the streaming aligner's
// real-time check and sentence commits on, gives each espeak-ng reading once whole and once in
// 100 ms pxeInputAppend chunks, and compares the aligner's word boundaries (its label file). The
// phone-begin event (ATTR_PHONE_BEGIN) is sent and logged by the search. Pinned below the goal
// (docs/performance.md): the begin is not seen in the log before the host finishes the input, and
// the end event (ATTR_PHONE_END) is not sent with the staged model.
// The default form reads a few sentences; VEK_ROAD_LONG=1 (the "slow" test) reads twenty and
// three two-minute passages.
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

using namespace pexapi_test;

// espeak-ng's "en" voice at 150 words a minute as a 16 kHz mono wav file's bytes (linear
// resampling), with lead and tail seconds of silence. Readings are made in a fixed order within
// the program: espeak-ng's samples depend on what it spoke before.
std::string espeak_wav(const std::string& text, double lead, double tail) {
  struct state {
    std::vector<short> wav;
  };
  static const int hz = [] {
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r > 0)
      espeak_SetSynthCallback([](short* wav, int count, espeak_EVENT* events) {
        auto* st = static_cast<state*>(events->user_data);
        if (wav && count > 0) st->wav.insert(st->wav.end(), wav, wav + count);
        return 0;
      });
    return r;
  }();
  if (hz <= 0) return {};
  espeak_SetVoiceByName("en");
  espeak_SetParameter(espeakRATE, 150, 0);
  state st;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, &st);
  espeak_Synchronize();
  std::vector<std::int16_t> samples(static_cast<std::size_t>(lead * 16000), 0);
  const double step = static_cast<double>(hz) / 16000.0;
  for (double t = 0; t + 1 < static_cast<double>(st.wav.size()); t += step) {
    const auto i = static_cast<std::size_t>(t);
    const double f = t - static_cast<double>(i);
    samples.push_back(static_cast<std::int16_t>(std::lround(st.wav[i] * (1 - f) + st.wav[i + 1] * f)));
  }
  samples.insert(samples.end(), static_cast<std::size_t>(tail * 16000), 0);
  std::string out(44, '\0');
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  auto put = [&](std::size_t at, std::uint32_t v, int n) { std::memcpy(out.data() + at, &v, static_cast<std::size_t>(n)); };
  std::memcpy(out.data(), "RIFF", 4);
  put(4, 36 + bytes, 4);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, 16000, 4);
  put(28, 32000, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  std::memcpy(out.data() + 36, "data", 4);
  put(40, bytes, 4);
  out.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return out;
}

// Rewrites one key of a section in a plain unit of the home (the key must be there).
void set_unit_key(const engine_home& home, const std::string& unit, const std::string& section, const std::string& key,
                  const std::string& value) {
  const std::string path = (home.root / "cfg" / unit).string();
  std::string text = testutil::ReadText(path);
  const std::size_t at = text.find("[" + section + "]\n");
  ASSERT_NE(at, std::string::npos) << section;
  const std::size_t k = text.find("\n" + key + " = ", at);
  ASSERT_NE(k, std::string::npos) << key;
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k - 1, key + " = " + value);
  testutil::WriteText(path, text);
}

// The streaming aligner's label files below the home (one per worker thread's folder).
std::vector<fs::path> label_files(const engine_home& home) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home.root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() == "on_1st_fa_fa_1st.mlf") out.push_back(it->path());
  return out;
}

struct word_span {
  int sentence = 0, word = 0, first = 0, end = 0;
  bool operator==(const word_span&) const = default;
};

// The paper words of a label file (lines: first frame, end frame, name, second name, score,
// sentence, word), silences and fillers left out.
std::vector<word_span> words_of(const fs::path& path) {
  std::vector<word_span> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    int first = 0, end = 0, sentence = 0, word = 0;
    std::string name, second;
    double score = 0;
    if (!(t >> first >> end >> name >> second >> score >> sentence >> word)) continue;
    if (name == "sil" || name == "silv" || name == "fil" || name == "sp" || end <= first) continue;
    if (out.empty() || out.back().sentence != sentence || out.back().word != word)
      out.push_back({sentence, word, first, end});
    else
      out.back().end = end;
  }
  return out;
}

// Status callbacks of kind 2 (the evaluation ended), counted.
struct finished {
  static int on_status(HPXEINST, int kind, int, void*, void*) {
    if (kind == 2) ++count();
    return 0;
  }
  static std::atomic<int>& count() {
    static std::atomic<int> n{0};
    return n;
  }
  static bool wait_for(int n) {
    for (int i = 0; i < 2400 && count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return count() >= n;
  }
};

// The modules' log (the search's event lines).
std::string module_log(const engine_home& home) { return testutil::ReadText((home.root / "log" / "pexactl.log").string()); }

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct run_result {
  std::vector<word_span> words;
  bool begin_sent = false;  // the phone-begin event was logged
  bool end_sent = false;             // the end event was logged at all
};

// One read_sentence item of paper and wav through the library: whole in one append, or in
// 100 ms chunks.
run_result run_item(const engine_home& home, const pexapi_lib& pxe, const std::string& paper, const std::string& wav,
                    bool chunked) {
  run_result out;
  for (const fs::path& p : label_files(home)) fs::remove(p);
  const std::string log_begin = "has checked phone begin, frame_index", log_end = "has checked end, frame_index";
  const std::size_t begins_before = count_of(module_log(home), log_begin);
  const std::size_t ends_before = count_of(module_log(home), log_end);
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = finished::count();
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &finished::on_status, nullptr), 0)
      << home.all_logs();
  if (!chunked) {
    EXPECT_EQ(pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())), 0);
  } else {
    // The header with the first 100 ms, then 3200 bytes (100 ms) a call.
    const std::size_t chunk = 3200;
    for (std::size_t at = 0; at < wav.size();) {
      const std::size_t n = std::min(at == 0 ? 44 + chunk : chunk, wav.size() - at);
      EXPECT_EQ(pxe.pxeInputAppend(h, wav.data() + at, static_cast<int>(n)), 0) << at;
      at += n;
    }
  }
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  EXPECT_TRUE(finished::wait_for(done + 1));
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  out.begin_sent = count_of(module_log(home), log_begin) > begins_before;
  out.end_sent = count_of(module_log(home), log_end) > ends_before;
  const std::vector<fs::path> files = label_files(home);
  EXPECT_EQ(files.size(), 1u) << home.all_logs().substr(0, 4000);
  if (!files.empty()) out.words = words_of(files.front());
  return out;
}

// Word boundaries equal within tolerance frames, word by word.
void expect_same_words(const std::vector<word_span>& whole, const std::vector<word_span>& streamed, int tolerance) {
  ASSERT_EQ(whole.size(), streamed.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(whole[i].sentence, streamed[i].sentence);
    EXPECT_EQ(whole[i].word, streamed[i].word);
    EXPECT_LE(std::abs(whole[i].first - streamed[i].first), tolerance);
    EXPECT_LE(std::abs(whole[i].end - streamed[i].end), tolerance);
  }
}

const char* const kSentences[] = {
    "The weather is lovely this morning.",
    "My brother plays football after school.",
    "We visited the museum with our teacher.",
    "She likes reading books in the library.",
    "The little dog ran across the garden.",
    "Please open the window, it is hot.",
    "They are going to the park on Sunday.",
    "I usually have rice and fish for dinner.",
    "The students listened to the story carefully.",
    "Tom wants to be a doctor when he grows up.",
    "There are many trees near our house.",
    "He forgot his homework at home again.",
    "The train leaves at seven in the evening.",
    "Our class will plant flowers next week.",
    "My mother bought some apples at the market.",
    "It was raining when we left the cinema.",
    "The children sang a song for their parents.",
    "Can you help me carry this heavy box?",
    "The bird built a nest in the old tree.",
    "We should drink water every day.",
};

bool long_form() {
  const char* v = std::getenv("VEK_ROAD_LONG");
  return v && *v == '1';
}

void streamed_equals_whole() {
  engine_home home;
  set_unit_key(home, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true");
  set_unit_key(home, "decinvoke.cfu", "online_fa", "is_realtime_check", "true");
  set_unit_key(home, "decinvoke.cfu", "online_fa", "is_get_path_by_sent", "true");
  set_unit_key(home, "pexa.cfu", "architecture\\logger", "level", "all");  // the search's event lines
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0);
  const std::size_t sentences = long_form() ? std::size(kSentences) : 2;
  for (std::size_t i = 0; i < sentences; ++i) {
    SCOPED_TRACE(kSentences[i]);
    const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(kSentences[i]));
    const std::string wav = espeak_wav(kSentences[i], 0.5, 1.5);
    ASSERT_FALSE(wav.empty());
    const run_result whole = run_item(home, pxe, paper, wav, false);
    const run_result streamed = run_item(home, pxe, paper, wav, true);
    EXPECT_GE(whole.words.size(), 5u);
    expect_same_words(whole.words, streamed.words, 1);
    EXPECT_TRUE(streamed.begin_sent);
    // Pinned: the end event does not come with the staged model (docs/performance.md): the
    // last word's phones are mostly under 6 frames and its score per frame is far below the
    // end check's -36.8.
    EXPECT_FALSE(streamed.end_sent);
  }
  if (long_form()) {
    // Two-minute passages: the sentences read one after the other, three orders.
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("passage " + std::to_string(k));
      std::string text;
      for (int r = 0; r < 2; ++r)
        for (std::size_t i = 0; i < std::size(kSentences); ++i) {
          text += kSentences[(i * (2 * k + 1) + static_cast<std::size_t>(r)) % std::size(kSentences)];
          text += ' ';
        }
      const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
      const std::string wav = espeak_wav(text, 0.5, 1.5);
      const run_result whole = run_item(home, pxe, paper, wav, false);
      const run_result streamed = run_item(home, pxe, paper, wav, true);
      EXPECT_GE(whole.words.size(), 200u);
      expect_same_words(whole.words, streamed.words, 1);
      EXPECT_TRUE(streamed.begin_sent);
      EXPECT_FALSE(streamed.end_sent);
    }
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

TEST(Road, StreamedWordBoundariesEqualTheWholeItemsWithTheRealTimeCheckOn) { PEXAPI_ISOLATED(streamed_equals_whole()); }

}  // namespace
