// evalhost_align_bench: the forced alignment of one recording on the client's road, with the command
// line and output of tools/acmodel/refalign, so that bench_align.py measures it beside
// pocketsphinx. The staged EvalHost is started in a private program folder whose engine home holds
// the real libraries and the shipped read_sentence chain (textproc, speechproc, decinvoke with
// "on_1st_fa", ...), its log at the shipped level "low" and the alignment's label file switched on;
// the text becomes an enciphered paper whose vocabulary element gives every word the dictionary's
// readings, "domark" sends it with the recording, and the words and phones of
// "on_1st_fa_fa_1st.mlf" are printed once the "resultmark" came and the host ended.
//   evalhost_align_bench --dict FILE --wav FILE --text "words ..." [--model FILE] [--time FILE]
// --model is accepted for refalign's command line and ignored (the engine home's "hmm_main" is
// used). --time FILE starts EvalHost under GNU time ("%e %M" into FILE): the whole host process,
// start to exit around the one "domark". Prints "word <name> <start s> <end s>" per aligned word,
// "phone <name> <start s> <end s> 0 0" per aligned phone (10 ms frames; no GOP) and
// "host <start ms> <domark ms>" (start to "callback", "domark" to "resultmark").
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "evalhost/testutil/label_file.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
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

}  // namespace

int main(int argc, char** argv) {
  std::string dict, wav, text, time_file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--dict") dict = v;
    else if (k == "--wav") wav = v;
    else if (k == "--text") text = v;
    else if (k == "--time") time_file = v;
    else if (k != "--model") {
      std::fprintf(stderr, "evalhost_align_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (dict.empty() || wav.empty() || text.empty()) {
    std::fprintf(stderr, "usage: evalhost_align_bench --dict FILE --wav FILE --text WORDS [--time FILE]\n");
    return 2;
  }
  const std::vector<std::string> words = paper_fixture::words_of(text);
  std::vector<std::string> missing;
  const std::string vocabulary = paper_fixture::vocabulary_element(dict, words, &missing);
  if (!missing.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: no pronunciation of \"%s\"\n", missing.front().c_str());
    return 1;
  }

  evalhost_test::staged_host staged;
  staged.home.set_log_level("low");
  if (!SetUnitKey(staged, "decinvoke.cfu", "sub_module\\strategy", "is_output_result", "true")) {
    std::fprintf(stderr, "evalhost_align_bench: the home's decoding unit has no is_output_result\n");
    return 1;
  }
  testutil::WriteText(staged.paper, paper_fixture::make_paper("[content]\n" + text + ".\n" + vocabulary));
  const std::string recording = testutil::ReadText(wav);
  if (recording.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: cannot read %s\n", wav.c_str());
    return 1;
  }
  testutil::WriteText(staged.wave, recording);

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
  const auto t1 = clock_type::now();
  HWND host = FindWindow(nullptr, "RidiruVI");
  if (!host) {
    std::fprintf(stderr, "evalhost_align_bench: no host window\n");
    return 1;
  }
  const auto t2 = clock_type::now();
  win::SendCopyDataText(host, evalhost_test::Request("1", "domark", evalhost_test::MarkContent(staged.paper, staged.wave),
                                                     "1", "VekAlignClient"));
  if (!evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 300000, 5)) {
    std::fprintf(stderr, "evalhost_align_bench: no result\n");
    return 1;
  }
  const auto t3 = clock_type::now();
  const std::string code = client.of("resultmark")[0].c("msgcode");
  PostMessage(host, WM_CLOSE, 0, 0);
  if (!win::WaitForProcessExit(pid, 60000)) {
    std::fprintf(stderr, "evalhost_align_bench: the host did not end\n");
    return 1;
  }
  const std::string path = evalhost_test::label_file(staged);
  const std::vector<evalhost_test::label_record> records =
      path.empty() ? std::vector<evalhost_test::label_record>() : evalhost_test::read_label_file(path);
  if (records.empty()) {
    std::fprintf(stderr, "evalhost_align_bench: no label file (resultmark msgcode %s)\n%s", code.c_str(),
                 staged.home.all_logs().c_str());
    return 1;
  }
  const std::vector<evalhost_test::aligned_word> aligned = evalhost_test::words_of_label_file(path);
  for (std::size_t i = 0; i < aligned.size() && i < words.size(); ++i)
    std::printf("word %s %.2f %.2f\n", words[i].c_str(), aligned[i].first * 0.01, aligned[i].end * 0.01);
  for (const evalhost_test::label_record& r : records)
    if (!evalhost_test::is_silence(r.name) && r.end > r.first)
      std::printf("phone %s %.2f %.2f 0 0\n", r.name.c_str(), r.first * 0.01, r.end * 0.01);
  std::printf("host %.1f %.1f\n", Ms(t0, t1), Ms(t2, t3));
  return 0;
}
