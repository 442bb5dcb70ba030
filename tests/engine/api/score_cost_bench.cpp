// Benchmark of what a read-aloud answer costs in process: espeak-ng readings of a few school
// sentences, each scored on the shipped read_sentence chain, and of three single words on the
// read_word chain, through the interface library (a copied engine home), whole in one append. Per answer and run: the whole answer's time (from the
// item's begin until the engine reports it finished) against the audio's length, and each
// module's time from the procedure's timing lines in the module log (perf level, one line a module
// and call: "stepper::module::<name>", its ready, first run, run and final run), summed over the
// answer's calls: the aligning chain (speechproc, decinvoke, featextract) beside detectcalc,
// scorecalc and exceptcheck.
// Each answer is scored once to warm up, then RUNS times; the medians go into a Markdown table for
// docs/performance.md. Every run scores a recording of its own: the engine's speech network
// remembers its last passes and would answer a recording it has heard from memory, so each run's
// samples differ from every other run's in one sample's lowest bit (inaudible; the pass runs
// whole each time). The matrix library and its kernel are printed with the figures. With --labels, every timing label's median time is printed too; with
// --pocketsphinx, pocketsphinx_continuous decodes each answer RUNS times beside it (the whole
// process, Debian's en-us model with its language model), its median and how many times the
// engine's answer is faster.
// With --long S1,S2,... (seconds), passages of the school sentences read one after the other
// (each sentence spoken apart, 0.3 s after it; in the streaming road test's orders) of up to each
// length (at least one sentence) are scored instead, each as one read_sentence answer, and the cost a second of audio of
// each length is printed beside the shortest's, with every timing label's milliseconds a second
// of audio where --labels is given (what grows faster than the audio shows as a ratio above 1).
// With --remembered every run scores the warm-up's recording, which the speech network then answers
// from memory: the figures are the chain without the network's pass. The process's processor time
// a second of audio is printed beside the wall time (a figure less moved by other work on the cores).
// --windows N gives every answer the item parameter "network_windows" (the speech network's windows
// of a long answer run side by side at its end, as the engine host asks).
// --search KEY=VALUE (repeatable) sets a key of the decoding module's Viterbi search
// ([sub_module\search] of the home's decinvoke.cfu: "word_window=0" runs it without its window
// over the paper); --digest prints a digest of each answer's result document (every run's, when
// they differ), so that two settings can be shown to give the same results. --chapter scores the
// --long passages as read_chapter answers (the chain with the speaker adaptation and its second
// alignment) instead of read_sentence ones.
//   score_cost_bench [RUNS] [--labels] [--pocketsphinx] [--long S1,S2,...] [--remembered] [--windows N]
//                    [--search KEY=VALUE] [--digest] [--chapter]
#include <espeak-ng/speak_lib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/pocketsphinx_run.h"
#include "tests/engine/nn/w2v/testutil/loaded_matrix_library.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/espeakset/testutil/espeak_speech.h"

namespace score_cost_bench {

using namespace pexapi_test;

// The answers: sentences of the school reading, in this order, then single words on the
// read_word chain.
constexpr std::size_t kAnswerSentences[] = {0, 3, 7, 12, 18};
constexpr const char* kAnswerWords[] = {"apple", "window", "teacher"};

// The modules whose timing lines are summed, in the table's order.
constexpr const char* kModules[] = {"textproc",   "speechproc",  "decinvoke", "featextract",
                                    "detectcalc", "exceptcheck", "scorecalc"};

void set_key(const fs::path& unit, const std::string& section, const std::string& key, const std::string& value) {
  std::string text = testutil::ReadText(unit.string());
  const std::size_t at = text.find("[" + section + "]\n");
  const std::size_t k = at == std::string::npos ? at : text.find("\n" + key + " = ", at);
  if (k == std::string::npos) {
    std::fprintf(stderr, "score_cost_bench: no key %s in [%s] of %s\n", key.c_str(), section.c_str(), unit.c_str());
    std::exit(1);
  }
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end - k - 1, key + " = " + value);
  testutil::WriteText(unit.string(), text);
}

// The module logs' lines written since the last call (every file of the log folder, so that a
// rotated log loses nothing).
struct log_reader {
  fs::path folder;
  std::map<fs::path, std::uintmax_t> seen;
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".log") continue;
      std::uintmax_t& offset = seen[it->path()];
      std::ifstream in(it->path(), std::ios::binary);
      in.seekg(0, std::ios::end);
      const auto size = static_cast<std::uintmax_t>(in.tellg());
      if (size < offset) offset = 0;
      in.seekg(static_cast<std::streamoff>(offset));
      std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t last = chunk.rfind('\n');
      if (last == std::string::npos) continue;
      offset += last + 1;
      for (std::size_t from = 0; from <= last;) {
        const std::size_t nl = chunk.find('\n', from);
        out.push_back(chunk.substr(from, nl - from));
        from = nl + 1;
      }
    }
    return out;
  }
};

// A timing line's label ("<module>::<part>::<step>") and milliseconds; false for other lines.
bool timing_of(const std::string& line, std::string& label, double& ms) {
  const std::size_t tail = line.rfind(" msec.");
  if (tail == std::string::npos) return false;
  const std::size_t num = line.rfind(' ', tail - 1);
  if (num == std::string::npos) return false;
  ms = std::atof(line.c_str() + num + 1);
  // The label is the first word with "::" before the figure.
  std::size_t at = line.find("::");
  if (at == std::string::npos || at > num) return false;
  std::size_t b = line.rfind(' ', at);
  b = b == std::string::npos ? 0 : b + 1;
  const std::size_t e = line.find(' ', at);
  label = line.substr(b, e - b);
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The recording of run `run` (0 the warm-up): sample `run` of the data with its lowest bit
// flipped, so that no two runs give the network the same samples.
std::string distinct_take(const std::string& wav, int run) {
  std::string out = wav;
  const std::size_t at = 44 + 2 * static_cast<std::size_t>(run);
  if (at < out.size()) out[at] = static_cast<char>(out[at] ^ 1);
  return out;
}

struct run_figures {
  double whole_ms = 0;
  double cpu_ms = 0;  // the process's processor time over the answer
  float score = -1;
  std::map<std::string, double> label_ms;
  std::uint64_t digest = 0;  // of the whole result document (--digest)
  std::vector<std::string> window_lines;  // the search's lines on its window over the paper
};

// FNV-1a of a text.
std::uint64_t fnv(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// One answer scored whole; false when the engine refused it or did not finish in 120 s.
// The answers' "network_windows" (empty: not set).
std::string g_windows;

bool score_once(const pexapi_lib& pxe, log_reader& logs, const std::string& category, const std::string& paper,
                const std::string& wav, run_figures& out) {
  (void)logs.lines();
  using clock = std::chrono::steady_clock;
  const auto cpu_ms = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  const double cpu0 = cpu_ms();
  HPXEINST h = 0;
  const int done = finished::count();
  const auto t0 = clock::now();
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0 || pxe.pxeSetParam(h, "category", category.c_str(), static_cast<int>(category.size())) != 0 ||
      (!g_windows.empty() && pxe.pxeSetParam(h, "network_windows", g_windows.c_str(), static_cast<int>(g_windows.size())) != 0) ||
      pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &finished::on_status, nullptr) != 0 ||
      pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())) != 0 || pxe.pxeInputFinish(h, nullptr) != 0)
    return false;
  while (finished::count() <= done && clock::now() - t0 < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  out.whole_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
  out.cpu_ms = cpu_ms() - cpu0;
  if (finished::count() <= done) return false;
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  int pron = 0, exception = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  pxe.pxeGetResult(h, &whole, &out.score, &pron, &exception, name.data(), &begin, &end);
  int xml_size = 0;
  if (pxe.pxeGetResultXMLSize(h, &xml_size) == 0 && xml_size > 0) {
    std::string xml(static_cast<std::size_t>(xml_size), '\0');
    if (pxe.pxeGetResultXML(h, xml.data(), xml_size, nullptr) == 0) out.digest = fnv(xml);
  }
  pxe.pxeDestroyInstance(&h);
  // The timing lines of this answer (the log is written as the modules run; give its writer a moment).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const std::string& line : logs.lines()) {
    std::string label;
    double ms = 0;
    if (timing_of(line, label, ms)) out.label_ms[label] += ms;
    else if (line.find("from the window's centre") != std::string::npos) out.window_lines.push_back(line);
  }
  return true;
}

double module_ms(const run_figures& r, const std::string& module) {
  double sum = 0;
  for (const auto& [label, ms] : r.label_ms)
    if (label == "stepper::module::" + module) sum += ms;
  return sum;
}

// Passages of about each length: the school sentences in the streaming road test's four orders
// (then again), each spoken apart and joined with 0.3 s after each, until the length is reached.
void long_answers(const std::vector<double>& lengths, const std::string& category, std::vector<std::string>* texts,
                  std::vector<std::string>* wavs, std::vector<std::string>* categories) {
  constexpr std::size_t n = std::size(espeak_fixture::kSchoolSentences);
  std::vector<std::vector<std::int16_t>> spoken(n);
  for (std::size_t i = 0; i < n; ++i) spoken[i] = espeak_fixture::speak16k(espeak_fixture::kSchoolSentences[i], 0, 0.3);
  for (double seconds : lengths) {
    std::vector<std::int16_t> samples(8000, 0);  // 0.5 s before the first word
    std::string text;
    for (std::size_t k = 0;; ++k) {
      const std::size_t i = (k % n * (2 * (k / n % 4) + 1)) % n;
      // Within the length (the engine takes at most 180 s), at least one sentence.
      if (k > 0 && static_cast<double>(samples.size() + spoken[i].size() + 8000) > seconds * 16000) break;
      samples.insert(samples.end(), spoken[i].begin(), spoken[i].end());
      text += (text.empty() ? "" : " ") + std::string(espeak_fixture::kSchoolSentences[i]);
    }
    samples.insert(samples.end(), 8000, 0);
    texts->push_back(text);
    wavs->push_back(espeak_fixture::wav16k(samples));
    categories->push_back(category);
  }
}

int run(int argc, char** argv) {
  int runs = 5;
  bool labels = false, pocketsphinx = false, remembered = false, digest = false;
  std::string long_category = "read_sentence";
  std::vector<double> lengths;
  std::string search_keys;  // --search key=value: the decoding module's [sub_module\search] keys
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--labels") == 0) {
      labels = true;
    } else if (std::strcmp(argv[i], "--pocketsphinx") == 0) {
      pocketsphinx = true;
    } else if (std::strcmp(argv[i], "--windows") == 0 && i + 1 < argc) {
      g_windows = argv[++i];
    } else if (std::strcmp(argv[i], "--digest") == 0) {
      digest = true;
    } else if (std::strcmp(argv[i], "--search") == 0 && i + 1 < argc) {
      std::string kv = argv[++i];
      const std::size_t eq = kv.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "score_cost_bench: --search takes key=value\n");
        return 1;
      }
      search_keys += kv.substr(0, eq) + " = " + kv.substr(eq + 1) + "\n";
    } else if (std::strcmp(argv[i], "--chapter") == 0) {
      long_category = "read_chapter";
    } else if (std::strcmp(argv[i], "--remembered") == 0) {
      remembered = true;
    } else if (std::strcmp(argv[i], "--long") == 0 && i + 1 < argc) {
      for (const char* at = argv[++i]; *at;) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at) break;
        if (v > 0) lengths.push_back(v);
        at = *end == ',' ? end + 1 : end;
      }
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  // The readings first, in a fixed order (the synthesiser's output depends on what it spoke before).
  std::vector<std::string> texts, wavs, categories;
  if (!lengths.empty()) long_answers(lengths, long_category, &texts, &wavs, &categories);
  for (std::size_t i = 0; lengths.empty() && i < std::size(kAnswerSentences) + std::size(kAnswerWords); ++i) {
    const bool word = i >= std::size(kAnswerSentences);
    texts.emplace_back(word ? kAnswerWords[i - std::size(kAnswerSentences)]
                            : espeak_fixture::kSchoolSentences[kAnswerSentences[i]]);
    categories.emplace_back(word ? "read_word" : "read_sentence");
    wavs.push_back(espeak_fixture::speak_wav(texts.back(), 0.5, 0.5));
    if (wavs.back().size() <= 44) {
      std::fprintf(stderr, "score_cost_bench: espeak-ng gave no speech\n");
      return 1;
    }
  }

  engine_home home;
  home.set_log_level("low");
  // Warnings and timing lines (with --digest the debug lines too: the search's window line).
  set_key(home.root / "cfg" / "pexa.cfu", "architecture\\logger", "level", digest ? "103" : "71");
  if (!search_keys.empty()) {
    const fs::path unit = home.root / "cfg" / "decinvoke.cfu";
    testutil::WriteText(unit.string(), testutil::ReadText(unit.string()) + "\n[sub_module\\search]\n" + search_keys);
  }
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) {
    std::fprintf(stderr, "score_cost_bench: the engine did not start\n%s\n", home.all_logs().substr(0, 4000).c_str());
    return 1;
  }
  log_reader logs{home.root / "log"};
  if (pocketsphinx && !pocketsphinx_run::installed()) {
    std::fprintf(stderr, "score_cost_bench: pocketsphinx and pocketsphinx-en-us are not installed\n");
    return 1;
  }

  std::printf("| answer | audio (s) | total | whole answer (ms) | share of the audio | textproc (ms) | speechproc (ms) "
              "| decinvoke (ms) | featextract (ms) | detectcalc (ms) | exceptcheck (ms) | scorecalc (ms) | other modules "
              "(ms) |%s\n", pocketsphinx ? " pocketsphinx whole process (ms) | times faster |" : "");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|%s\n", pocketsphinx ? "---|---|" : "");
  double slowest_ratio = 0, fastest_ratio = 0;
  std::map<std::string, std::vector<double>> all_labels;
  // --long: each answer's audio and median whole time, and each label's median a second of audio.
  std::vector<double> long_audio, long_whole, long_cpu;
  std::vector<std::map<std::string, double>> long_labels;
  double worst_share = 0;
  for (std::size_t a = 0; a < texts.size(); ++a) {
    const std::string paper =
        categories[a] == "read_word"
            ? paper_fixture::make_paper("[word]\n" + texts[a] + "\n" +
                                        paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {texts[a]}))
            : paper_fixture::make_paper(paper_fixture::read_aloud_text(texts[a]));
    const double audio_s = static_cast<double>(wavs[a].size() - 44) / 2 / 16000;
    run_figures warm;
    if (!score_once(pxe, logs, categories[a], paper, distinct_take(wavs[a], 0), warm)) {
      std::fprintf(stderr, "score_cost_bench: answer %zu was not scored\n%s\n", a, home.all_logs().substr(0, 4000).c_str());
      return 1;
    }
    std::vector<double> whole, cpu;
    std::map<std::string, std::vector<double>> per_module, per_label;
    float score = warm.score;
    std::set<std::uint64_t> digests;
    for (int r = 0; r < runs; ++r) {
      run_figures f;
      if (!score_once(pxe, logs, categories[a], paper, distinct_take(wavs[a], remembered ? 0 : r + 1), f)) {
        std::fprintf(stderr, "score_cost_bench: answer %zu run %d was not scored\n", a, r);
        return 1;
      }
      whole.push_back(f.whole_ms);
      cpu.push_back(f.cpu_ms);
      score = f.score;
      digests.insert(f.digest);
      if (digest && r == 0)
        for (const std::string& line : f.window_lines) std::printf("  %s\n", line.c_str());
      double other = 0;
      for (const auto& [label, ms] : f.label_ms)
        if (label.rfind("stepper::module::", 0) == 0) other += ms;
      for (const char* m : kModules) {
        per_module[m].push_back(module_ms(f, m));
        other -= per_module[m].back();
      }
      per_module["other"].push_back(other);
      for (const auto& [label, ms] : f.label_ms) {
        all_labels[label].push_back(ms);
        per_label[label].push_back(ms);
      }
    }
    const double w = median(whole);
    const double share = w / (audio_s * 1000);
    if (!lengths.empty()) {
      long_audio.push_back(audio_s);
      long_whole.push_back(w);
      long_cpu.push_back(median(cpu));
      long_labels.emplace_back();
      for (const auto& [label, v] : per_label) long_labels.back()[label] = median(v) / audio_s;
    }
    worst_share = std::max(worst_share, share);
    const std::string shown = texts[a].size() > 60 ? texts[a].substr(0, 40) + "... (" + std::to_string(texts[a].size()) + " characters)" : texts[a];
    std::printf("| \"%s\" (%s) | %.2f | %.2f | %.1f | %.2f %% |", shown.c_str(), categories[a].c_str(), audio_s, score,
                w, share * 100);
    for (const char* m : kModules) std::printf(" %.2f |", median(per_module[m]));
    std::printf(" %.2f |", median(per_module["other"]));
    if (digest)
      for (std::uint64_t d : digests) std::printf(" result %016llx |", static_cast<unsigned long long>(d));
    if (pocketsphinx) {
      const std::string wav = (home.root / "answer.wav").string();
      testutil::WriteText(wav, wavs[a]);
      std::vector<double> ps;
      for (int r = 0; r < runs; ++r) {
        double wall = 0, cpu = 0;
        if (!pocketsphinx_run::decode(wav, &wall, &cpu)) {
          std::fprintf(stderr, "score_cost_bench: pocketsphinx_continuous failed on answer %zu\n", a);
          return 1;
        }
        ps.push_back(wall);
      }
      const double ratio = median(ps) / w;
      slowest_ratio = a == 0 ? ratio : std::min(slowest_ratio, ratio);
      fastest_ratio = std::max(fastest_ratio, ratio);
      std::printf(" %.0f | %.1f |", median(ps), ratio);
    }
    std::printf("\n");
  }
  std::printf("\nmedian of %d runs per answer, each a recording of its own; highest share of the audio: %.2f %%, load "
              "average %s\nmatrix library: %s\n", runs, worst_share * 100,
              testutil::ReadText("/proc/loadavg").substr(0, 14).c_str(), w2v::testutil::loaded_matrix_library().c_str());
  if (pocketsphinx) std::printf("the engine's answer %.1f to %.1f times faster than pocketsphinx's whole process\n",
                                slowest_ratio, fastest_ratio);
  if (!lengths.empty()) {
    std::printf("\n%s| audio (s) | whole answer (ms) | ms a second of audio | against the shortest | processor ms a second "
                "| against the shortest |\n|---|---|---|---|---|---|\n",
                remembered ? "the network's pass answered from memory (the chain without it)\n\n" : "");
    for (std::size_t a = 0; a < long_audio.size(); ++a)
      std::printf("| %.1f | %.1f | %.2f | %.2fx | %.2f | %.2fx |\n", long_audio[a], long_whole[a], long_whole[a] / long_audio[a],
                  (long_whole[a] / long_audio[a]) / (long_whole[0] / long_audio[0]), long_cpu[a] / long_audio[a],
                  (long_cpu[a] / long_audio[a]) / (long_cpu[0] / long_audio[0]));
    if (labels) {
      // Each label's cost a second at every length; those whose share of the longest answer is at
      // least 0.5 %, the largest first.
      const std::map<std::string, double>& last = long_labels.back();
      std::vector<std::pair<double, std::string>> order;
      for (const auto& [label, v] : last)
        if (v * long_audio.back() >= 0.005 * long_whole.back()) order.emplace_back(-v, label);
      std::sort(order.begin(), order.end());
      std::printf("\n| timing label |");
      for (double a : long_audio) std::printf(" ms/s at %.0f s |", a);
      std::printf(" longest against shortest |\n|---|");
      for (std::size_t a = 0; a < long_audio.size(); ++a) std::printf("---|");
      std::printf("---|\n");
      for (const auto& [neg, label] : order) {
        std::printf("| %s |", label.c_str());
        for (const auto& per : long_labels) {
          const auto it = per.find(label);
          std::printf(" %.3f |", it == per.end() ? 0.0 : it->second);
        }
        const auto first = long_labels.front().find(label);
        if (first == long_labels.front().end() || first->second <= 0)
          std::printf(" - |\n");
        else
          std::printf(" %.2fx |\n", -neg / first->second);
      }
    }
  } else if (labels) {
    std::printf("\n| timing label | median per answer run (ms) | lines |\n|---|---|---|\n");
    for (const auto& [label, v] : all_labels) std::printf("| %s | %.3f | %zu |\n", label.c_str(), median(v), v.size());
  }
  pxe.pxeUninitialize();
  return 0;
}

}  // namespace score_cost_bench

int main(int argc, char** argv) { return score_cost_bench::run(argc, argv); }
