// evalhost_align_bench: the forced alignment of one recording on the client's road, with the command
// line and output of tools/acmodel/refalign, so that bench_align.py measures it beside
// pocketsphinx. The staged EvalHost is started in a private program folder whose engine home holds
// the real libraries and the shipped read_sentence chain (textproc, speechproc, decinvoke with
// "on_1st_fa", ...), its log at the shipped level "low" and the alignment's label file switched on;
// the text becomes an enciphered paper whose vocabulary element gives every word the dictionary's
// readings, "domark" sends it with the recording, and the words and phones of
// "on_1st_fa_fa_1st.mlf" are printed once the "resultmark" came and the host ended.
//   evalhost_align_bench --dict FILE --wav FILE --text "words ..." [--model FILE] [--time FILE]
//   evalhost_align_bench --dict FILE --batch FILE
// --batch aligns every clip of a list ("<wav>\t<words>" a line) in one host process, one "domark"
// after the other, each clip's output after a line "clip <n>" (n from 0).
// --model is accepted for refalign's command line and ignored (the engine home's "hmm_main" is
// used). --time FILE starts EvalHost under GNU time ("%e %M" into FILE): the whole host process,
// start to exit around the one "domark". Prints "word <name> <start s> <end s>" per aligned word,
// "phone <name> <start s> <end s> 0 0" per aligned phone (10 ms frames; no GOP) and
// "host <start ms> <domark ms>" (start to "callback", "domark" to "resultmark").
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/label_file.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace {

using clock_type = std::chrono::steady_clock;

double Ms(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sets one key of a section of a plain unit of the home; false when the key is not there.
bool SetUnitKey(const evalhost_test::staged_host& staged, const std::string& unit, const std::string& section,
                const std::string& key, const std::string& value) {
  const std::string path = (staged.home.root / "cfg" / unit).string();
  std::string text = testutil::ReadText(path);
  const std::size_t at = text.find("[" + section + "]\n");
  if (at == std::string::npos) return false;
  const std::size_t k = text.find("\n" + key + " = ", at);
  if (k == std::string::npos) return false;
  const std::size_t end = text.find('\n', k + 1);
  text.replace(k + 1, end == std::string::npos ? std::string::npos : end - k - 1, key + " = " + value);
  testutil::WriteText(path, text);
  return true;
}

struct Clip {
  std::string wav, text;
};

// Sends "domark" of clip number n (its own paper and recording files) and prints the alignment
// of its label file, which is removed for the next clip; false on a failure.
bool AlignClip(const evalhost_test::staged_host& staged, evalhost_test::Peer& client, HWND host,
               const std::string& dict, const Clip& clip, int n, double* mark_ms) {
  const std::vector<std::string> words = paper_fixture::words_of(clip.text);
  std::vector<std::string> missing;
  const std::string vocabulary = paper_fixture::vocabulary_element(dict, words, &missing);
  if (!missing.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: no pronunciation of \"%s\"\n", missing.front().c_str());
    return false;
  }
  const std::string recording = testutil::ReadText(clip.wav);
  if (recording.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: cannot read %s\n", clip.wav.c_str());
    return false;
  }
  const std::string paper = staged.dir.path() + "/paper_" + std::to_string(n) + ".ppr";
  const std::string wave = staged.dir.path() + "/answer_" + std::to_string(n) + ".wav";
  testutil::WriteText(paper, paper_fixture::make_paper("[content]\n" + clip.text + ".\n" + vocabulary));
  testutil::WriteText(wave, recording);
  const std::size_t before = client.of("resultmark").size();
  const auto t0 = clock_type::now();
  win::SendCopyDataText(host, evalhost_test::Request(std::to_string(n + 1), "domark",
                                                     evalhost_test::MarkContent(paper, wave), "1", "VekAlignClient"));
  if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000, 5)) {
    std::fprintf(stderr, "evalhost_align_bench: no result for %s\n", clip.wav.c_str());
    return false;
  }
  *mark_ms = Ms(t0, clock_type::now());
  const std::string code = client.of("resultmark")[before].c("msgcode");
  const std::string path = evalhost_test::label_file(staged);
  const std::vector<evalhost_test::label_record> records =
      path.empty() ? std::vector<evalhost_test::label_record>() : evalhost_test::read_label_file(path);
  if (records.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: no label file for %s (resultmark msgcode %s)\n%s", clip.wav.c_str(),
                 code.c_str(), staged.home.all_logs().c_str());
    return false;
  }
  const std::vector<evalhost_test::aligned_word> aligned = evalhost_test::words_of_label_file(path);
  std::filesystem::remove(path);
  for (std::size_t i = 0; i < aligned.size() && i < words.size(); ++i)
    std::printf("word %s %.2f %.2f\n", words[i].c_str(), aligned[i].first * 0.01, aligned[i].end * 0.01);
  for (const evalhost_test::label_record& r : records)
    if (!evalhost_test::is_silence(r.name) && r.end > r.first)
      std::printf("phone %s %.2f %.2f 0 0\n", r.name.c_str(), r.first * 0.01, r.end * 0.01);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dict, wav, text, time_file, batch;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--dict") dict = v;
    else if (k == "--wav") wav = v;
    else if (k == "--text") text = v;
    else if (k == "--time") time_file = v;
    else if (k == "--batch") batch = v;
    else if (k != "--model") {
      std::fprintf(stderr, "evalhost_align_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  std::vector<Clip> clips;
  if (!batch.empty()) {
    std::ifstream in(batch);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) clips.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
  } else if (!wav.empty() && !text.empty()) {
    clips.push_back({wav, text});
  }
  if (dict.empty() || clips.empty()) {
    std::fprintf(stderr,
                 "usage: evalhost_align_bench --dict FILE (--wav FILE --text WORDS [--time FILE] | --batch FILE)\n");
    return 2;
  }

  evalhost_test::staged_host staged;
  staged.home.set_log_level("low");
  if (!SetUnitKey(staged, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true")) {
    std::fprintf(stderr, "evalhost_align_bench: the home's decoding unit has no is_output_result\n");
    return 1;
  }
  evalhost_test::Peer client("VekAlignClient");
  const std::vector<std::string> host_args = {"RidiruVI", "VekAlignClient", "false", "false"};
  const auto t0 = clock_type::now();
  DWORD pid = 0;
  if (time_file.empty()) {
    pid = win::StartProcess(staged.program + "/EvalHost", host_args);
  } else {
    std::vector<std::string> args = {"-f", "%e %M", "-o", time_file, staged.program + "/EvalHost"};
    args.insert(args.end(), host_args.begin(), host_args.end());
    pid = win::StartProcess("/usr/bin/time", args);
  }
  if (pid == 0 || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 120000, 5)) {
    std::fprintf(stderr, "evalhost_align_bench: the host did not start\n");
    return 1;
  }
  const double start_ms = Ms(t0, clock_type::now());
  HWND host = FindWindow(nullptr, "RidiruVI");
  bool ok = host != nullptr;
  if (!ok) std::fprintf(stderr, "evalhost_align_bench: no host window\n");
  double mark_ms = 0;
  for (std::size_t n = 0; ok && n < clips.size(); ++n) {
    if (!batch.empty()) std::printf("clip %zu\n", n);
    ok = AlignClip(staged, client, host, dict, clips[n], static_cast<int>(n), &mark_ms);
  }
  if (host) PostMessage(host, WM_CLOSE, 0, 0);
  if (!win::WaitForProcessExit(pid, 60000)) {
    std::fprintf(stderr, "evalhost_align_bench: the host did not end\n");
    return 1;
  }
  if (!ok) return 1;
  std::printf("host %.1f %.1f\n", start_ms, mark_ms);
  return 0;
}
