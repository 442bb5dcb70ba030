// evalhost_real_speech_bench: how the shipped read-aloud chains tell right from wrong on real human
// speech, through EvalHost exactly as the client sends a read-aloud item, beside the pocketsphinx
// recognise-and-compare baseline on the same answers in the same run. The answers are the held-out
// part of the real-speech set (tools/scorefit/real_set.h; the folder scorefit_realset makes): each
// is an enciphered paper of its reference text with the staged dictionary's readings and its
// recording, sent as a "domark" of read_sentence (or read_word for the single words) to the staged
// host, whose engine home holds the real libraries and the shipped units and models. The
// baseline recognises every recording with pocketsphinx_batch (Debian's pocketsphinx-en-us:
// general trigram model and cmudict) and aligns the words it heard with the reference: a
// reference word it did not hear is marked, its total is 5 times the share of reference words
// heard and it rejects an answer of which it heard under a third.
//
// Per error kind it prints: the share of error words marked (misread, mispronounced, skipped: the
// changed reference word; inserted: a mark on a word next to where the unsaid word was left out),
// the share of the words of correct readings marked, rejections, the mean total, the area under
// the curve of the total of correct readings against the kind, and Spearman's rho of the total with
// the share of the reference read; for the single words the share of correct readings at or above
// the pass line (4) and of other words below it. A word counts as marked by the engine when its
// dp_message is not 0 or its total_score is below the word mark (the word_mark of the manifest's
// "[real score]" section, the shipped word model's). Then the goals table (tools/scorefit/
// real_goals.h): every quality goal with the engine's figure with its speech model, without it and
// the baseline's, and the cost goals: scoring time against the audio's length, against the
// baseline's whole run on the same answers, the engine's start and the scoring process's peak
// memory with and without the model. The scoring time is timed in process only, and only over the
// answers of a recording the run had not scored yet: several answers share a recording (the
// misread, skipped and inserted answers are the right reading's take against another text), and
// the engine's speech network answers a recording it has just heard from memory. Through the host
// the time is paced by its reply timer and is no cost figure. The matrix library and its kernel
// are printed with the figures.
//   evalhost_real_speech_bench [--set DIR] [--part held_out|fitting] [--limit N]
//                              [--in-process [--threads T]] [--hosts H] [--neural on|off|both]
//                              [--jobs J] [--word-mark X] [--no-baseline] [--out FILE]
//                              [--products float|int8] [--stream on|off [--pace P] [--window F]] [--join N]
// Each pass runs in processes of its own: "on" with the environment's hub cache, where the engine
// finds its speech model, "off" with an empty hub cache, so the engine scores on its other path
// (both by default, "off" first). Through the host (the default) --hosts runs H shards of the
// answers side by side, each with a staged host of its own (the host answers on a one-second reply
// timer, so one host takes about a second an answer and the time says little of the engine's
// cost); --in-process scores through the engine interface in a process of its own instead, the
// whole run (and the baseline after it) held to the first T processors it may use (2 by default),
// which times the engine itself. The baseline runs alone after the engine's passes, in J
// recognisers (T in process, else 4). --out FILE writes each pass's lines (FILE.on, FILE.off) for a
// closer look. DIR defaults to $XDG_CACHE_HOME/vek-realset. --products int8 runs the speech
// network's projections in their 8-bit form (the engine home's [off_ctc_rec] products key).
// --stream on|off (in process) gives each recording as the stream route does, begun, appended in
// pieces of 100 ms and finished, with the speech network's windows run while it arrives or not
// (the [off_ctc_rec] stream key), every piece at once or, with --pace P, each P x its length after
// the one before (1: as spoken), --window F the stream's windows of F kept frames; the time from
// each input's end to its result is printed.
// --join N scores N consecutive sentence answers at a time as one read_chapter answer (their
// references as its sentences, their recordings one after the other), each line under the first
// answer's index: no goals are judged then, the lines (--out) are for comparing two runs.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/nn/w2v/testutil/loaded_matrix_library.h"
#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/platform/win/testutil/run_program.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/real_goals.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/score_row.h"
#include "tools/scorefit/testutil/real_paper.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;
using scorefit::real_manifest_row;

const char* const k_ps_model = "/usr/share/pocketsphinx/model/en-us";

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(w);
  }
  return out;
}

using verdict = scorefit::real_verdict;

// --- the engine's result XML ---------------------------------------------------------------------

using evalhost_test::attr;

bool speech(const std::string& w) {
  return !(w.empty() || w == "sil" || w == "silv" || w == "fil" || w == "filv" || w == "sp");
}

// The result XML as the client reads it: xml_result, the category's element, the recognised paper and
// its root (named "read_chapter" for a sentence); the total and the verdict on the root or the
// category's element.
verdict engine_verdict(const std::string& xml, const std::string& category, const std::vector<std::string>& ref,
                       double word_mark) {
  verdict v;
  v.marked.assign(ref.size(), false);
  const std::size_t outer = xml.find("<" + category + " ");
  const std::size_t rec = xml.find("<rec_paper", outer == std::string::npos ? 0 : outer);
  const std::string root_name = category == "read_sentence" ? "read_chapter" : category;
  const std::size_t root = rec == std::string::npos ? std::string::npos : xml.find("<" + root_name + " ", rec);
  if (outer == std::string::npos || root == std::string::npos) return v;
  const std::string outer_tag = xml.substr(outer, xml.find('>', outer) - outer);
  const std::string root_tag = xml.substr(root, xml.find('>', root) - root);
  auto value = [&](const char* name) {
    const std::string r = attr(root_tag, name);
    return r.empty() ? attr(outer_tag, name) : r;
  };
  v.done = true;
  v.total = std::atof(value("total_score").c_str());
  v.rejected = value("is_rejected") == "true";
  std::size_t k = 0;
  for (std::size_t at = xml.find("<word ", root); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    std::string content = attr(tag, "content");
    for (char& c : content) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!speech(content)) continue;
    const int dp = std::atoi(attr(tag, "dp_message").c_str());
    if (dp == 32 || dp == 64) {
      v.inserted_before.insert(static_cast<int>(k));
      continue;
    }
    if (k >= ref.size()) break;
    // The paper's word at this place (content as the paper writes it, punctuation aside).
    const double score = std::atof(attr(tag, "total_score").c_str());
    v.marked[k] = dp != 0 || score < word_mark;
    ++k;
  }
  return v;
}

// --- the baseline --------------------------------------------------------------------------------

// The words pocketsphinx heard in each recording (by file name), jobs processes at once.
std::map<std::string, std::vector<std::string>> recognise(const std::string& wav_dir, const std::vector<std::string>& files,
                                                          int jobs, const std::string& work) {
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) {
    std::string ctl;
    for (std::size_t i = static_cast<std::size_t>(j); i < files.size(); i += static_cast<std::size_t>(jobs))
      ctl += files[i].substr(0, files[i].size() - 4) + "\n";
    const std::string ctl_path = work + "/ps_" + std::to_string(j) + ".ctl";
    std::ofstream(ctl_path) << ctl;
    threads.emplace_back([=] {
      testutil::RunProgram({"pocketsphinx_batch", "-logfn", "/dev/null", "-adcin", "yes", "-adchdr", "44", "-cepdir", wav_dir, "-cepext", ".wav", "-ctl", ctl_path,
           "-hmm", std::string(k_ps_model) + "/en-us", "-lm", std::string(k_ps_model) + "/en-us.lm.bin", "-dict",
           std::string(k_ps_model) + "/cmudict-en-us.dict", "-hyp", work + "/ps_" + std::to_string(j) + ".hyp"});
    });
  }
  for (std::thread& t : threads) t.join();
  std::map<std::string, std::vector<std::string>> out;
  for (int j = 0; j < jobs; ++j) {
    std::ifstream in(work + "/ps_" + std::to_string(j) + ".hyp");
    for (std::string line; std::getline(in, line);) {
      const std::size_t open = line.rfind('(');
      if (open == std::string::npos) continue;
      std::istringstream id(line.substr(open + 1));
      std::string utt;
      id >> utt;
      std::vector<std::string> words;
      for (std::string w : split_words(line.substr(0, open))) {
        const std::size_t alt = w.find('(');
        if (alt != std::string::npos) w = w.substr(0, alt);
        if (w != "<s>" && w != "</s>" && w != "<sil>" && w.find("++") == std::string::npos) words.push_back(w);
      }
      out[utt + ".wav"] = words;
    }
  }
  return out;
}

// The reference against what was heard: Levenshtein alignment, a reference word substituted or
// deleted is marked, a heard word inserted is remembered before the reference word it precedes.
verdict baseline_verdict(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
  const std::size_t n = ref.size(), m = hyp.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
  verdict v;
  v.done = true;
  v.marked.assign(n, true);
  std::size_t i = n, j = m;
  int heard = 0;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1)) {
      if (ref[i - 1] == hyp[j - 1]) {
        v.marked[i - 1] = false;
        ++heard;
      }
      --i;
      --j;
    } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      v.inserted_before.insert(static_cast<int>(i));
      --j;
    }
  }
  const double share = n ? static_cast<double>(heard) / static_cast<double>(n) : 0.0;
  v.total = 5.0 * share;
  v.rejected = share < 1.0 / 3.0;
  return v;
}

double seconds_of(const std::string& wav) { return wav.size() > 44 ? static_cast<double>(wav.size() - 44) / 32000.0 : 0.0; }

// One verdict as a line of a shard's output: "index<TAB>scorer<TAB>total<TAB>rejected<TAB>marks<TAB>
// inserted before" (marks "0"/"1" a reference word, "-" for none; positions comma-separated).
std::string verdict_line(std::size_t index, char scorer, const verdict& v) {
  std::string marks, before;
  for (bool m : v.marked) marks += m ? '1' : '0';
  for (int b : v.inserted_before) before += (before.empty() ? "" : ",") + std::to_string(b);
  char total[32];
  std::snprintf(total, sizeof total, "%.4f", v.total);
  return std::to_string(index) + "\t" + scorer + "\t" + total + "\t" + (v.rejected ? "1" : "0") + "\t" +
         (marks.empty() ? "-" : marks) + "\t" + (before.empty() ? "-" : before) + "\n";
}

// What a shard's lines say: the engine's verdicts by index ("index<TAB>E<TAB>..."), the times
// from one answer's result to the next's ("T<TAB>ms"), the scoring time of its answers in seconds
// ("C"), its audio in seconds ("A"), the engine's start in ms ("S"), the first answer's time in ms
// ("F", in process), the scoring process's peak resident memory in kB ("M"), each answer of a
// recording not scored before in the process with its time in ms and audio in s ("N", in process)
// and the matrix library the engine ran ("L", in process), the first answer's audio in s ("G", in
// process).
struct shard_figures {
  std::map<std::size_t, verdict> engine;
  std::vector<double> mark_ms;
  double scoring_seconds = 0, audio_seconds = 0;
  std::vector<double> start_ms;
  double first_ms = -1;  // in process: the first answer's time (the speech model is mapped at its first use)
  double first_audio = -1;  // and its audio in s
  long peak_kb = 0;
  int distinct = 0;  // answers of a recording not scored before, their time and audio
  double distinct_seconds = 0, distinct_audio = 0;
  std::string matrix_library;
  std::vector<std::pair<double, double>> after_end;  // the stream route: ms from the input's end to the result, audio s
};

void read_shard(const std::string& text, shard_figures* out) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream t(line);
    for (std::string x; std::getline(t, x, '\t');) f.push_back(x);
    if (f.size() == 2) {
      const double x = std::atof(f[1].c_str());
      if (f[0] == "T") out->mark_ms.push_back(x);
      if (f[0] == "C") out->scoring_seconds += x;
      if (f[0] == "A") out->audio_seconds += x;
      if (f[0] == "S") out->start_ms.push_back(x);
      if (f[0] == "F") out->first_ms = x;
      if (f[0] == "G") out->first_audio = x;
      if (f[0] == "M") out->peak_kb = std::max(out->peak_kb, static_cast<long>(x));
    }
    if (f.size() == 3 && f[0] == "X") out->after_end.emplace_back(std::atof(f[1].c_str()), std::atof(f[2].c_str()));
    if (f.size() == 3 && f[0] == "N") {
      ++out->distinct;
      out->distinct_seconds += std::atof(f[1].c_str()) / 1000.0;
      out->distinct_audio += std::atof(f[2].c_str());
    }
    if (f.size() == 2 && f[0] == "L") out->matrix_library = f[1];
    if (f.size() != 6 || f[1] != "E") continue;
    verdict v;
    v.done = true;
    v.total = std::atof(f[2].c_str());
    v.rejected = f[3] == "1";
    if (f[4] != "-")
      for (char c : f[4]) v.marked.push_back(c == '1');
    if (f[5] != "-") {
      std::istringstream b(f[5]);
      for (std::string x; std::getline(b, x, ',');) v.inserted_before.insert(std::atoi(x.c_str()));
    }
    out->engine[std::strtoul(f[0].c_str(), nullptr, 10)] = v;
  }
}

// This process's peak resident memory in kB.
long own_peak_kb() { return evalhost_test::peak_resident_kb(static_cast<DWORD>(::getpid())); }

// The shipped word model's mark: word_mark of data/engine/fit/manifest.txt's "[real score]"; NaN
// when the manifest lacks it.
double shipped_word_mark() {
  std::string error;
  const scorefit::sections s =
      scorefit::read_sections(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"), &error);
  const auto it = s.find("real score");
  if (!error.empty() || it == s.end() || !it->second.count("word_mark")) return std::nan("");
  return std::strtod(it->second.at("word_mark").c_str(), nullptr);
}

// A scorer's pass over this shard's answers with the engine, through the staged host or the engine
// interface in this process; its lines (read_shard) go to out.
struct engine_pass {
  std::string set_dir, part;
  std::size_t limit = 0;
  int shard = 0, shards = 1;
  bool in_process = false;
  double word_mark = 0;
  std::string products = "float";
  std::string stream;  // "on" or "off": the stream route, with the network's windows as the audio comes or not
  int window = 0;      // the stream's window (kept frames; 0: the shipped one)
  double pace = 0;
  int join = 1;
};

// The engine home's decoding unit with a key of the network's section set (after [off_ctc_rec]).
void set_network_key(const fs::path& home, const std::string& key, const std::string& value) {
  const std::string unit = (home / "cfg" / "decinvoke.cfu").string();
  std::string text = testutil::ReadText(unit);
  const std::size_t at = text.find("[off_ctc_rec]\n");
  if (at == std::string::npos) {
    std::fprintf(stderr, "evalhost_real_speech_bench: no [off_ctc_rec] in %s\n", unit.c_str());
    std::exit(1);
  }
  text.insert(at + std::string("[off_ctc_rec]\n").size(), key + " = " + value + "\n");
  testutil::WriteText(unit, text);
}

void set_network_keys(const fs::path& home, const engine_pass& p) {
  if (p.products != "float") set_network_key(home, "products", p.products);
  if (!p.stream.empty()) set_network_key(home, "stream", p.stream == "on" ? "true" : "false");
  if (p.window > 0) set_network_key(home, "stream_window_frames", std::to_string(p.window));
}

// A sentence as a paper writes it: its first letter upper case, a full stop.
std::string as_sentence(std::string reference) {
  if (!reference.empty()) reference[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reference[0])));
  return reference + ".";
}

// The read_chapter paper of several references, each a sentence; empty when a word has no reading.
std::string chapter_paper(const std::vector<std::string>& references) {
  std::string text, words;
  for (const std::string& r : references) {
    text += (text.empty() ? "" : " ") + as_sentence(r);
    words += (words.empty() ? "" : " ") + r;
  }
  std::vector<std::string> missing;
  const std::string vocabulary =
      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), paper_fixture::words_of(words), &missing);
  if (!missing.empty() || text.empty()) return {};
  return paper_fixture::make_paper("[content]\n" + text + "\n" + vocabulary);
}

// Recordings of 16 kHz 16-bit mono PCM behind a 44-byte head, one after the other in one file.
std::string joined_wav(const std::vector<std::string>& wavs) {
  std::string pcm;
  for (const std::string& w : wavs)
    if (w.size() > 44) pcm.append(w, 44, std::string::npos);
  std::string out = wavs.empty() ? std::string(44, '\0') : wavs[0].substr(0, 44);
  const auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  put(4, static_cast<std::uint32_t>(36 + pcm.size()));
  put(40, static_cast<std::uint32_t>(pcm.size()));
  return out + pcm;
}

// The shard's answers (sentence items first, then single words), their rows and audio.
struct shard_items {
  std::vector<std::pair<std::string, std::string>> items[2];  // sentence, word: (paper, wav)
  std::vector<std::size_t> item_row[2];
  std::vector<std::size_t> item_words[2];  // the reference words an item's verdict covers
  std::vector<std::string> item_reference[2];
  std::set<std::string> files;
  int left_out = 0;
  double audio_seconds = 0;
};

shard_items items_of(const std::vector<real_manifest_row>& rows, const engine_pass& p) {
  shard_items s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const real_manifest_row& r = rows[i];
    if (static_cast<int>(r.index % static_cast<std::size_t>(p.shards)) != p.shard) continue;
    const std::string paper = scorefit_road::real_paper(r.reference, r.set);
    const std::string wav = testutil::ReadText(p.set_dir + "/wav/" + r.file);
    if (paper.empty() || wav.size() <= 44) {
      ++s.left_out;
      continue;
    }
    const int k = r.set == "word" ? 1 : 0;
    s.items[k].emplace_back(paper, wav);
    s.item_row[k].push_back(i);
    s.item_words[k].push_back(split_words(r.reference).size());
    s.item_reference[k].push_back(r.reference);
    s.files.insert(r.file);
    s.audio_seconds += seconds_of(wav);
  }
  if (p.join > 1) {
    // Consecutive sentence answers as one read_chapter answer; the words are left out.
    shard_items joined;
    joined.left_out = s.left_out;
    for (std::size_t a = 0; a + static_cast<std::size_t>(p.join) <= s.items[0].size(); a += static_cast<std::size_t>(p.join)) {
      std::vector<std::string> refs, wavs;
      std::size_t words = 0;
      for (std::size_t b = a; b < a + static_cast<std::size_t>(p.join); ++b) {
        refs.push_back(rows[s.item_row[0][b]].reference);
        wavs.push_back(s.items[0][b].second);
        words += s.item_words[0][b];
      }
      const std::string paper = chapter_paper(refs);
      if (paper.empty()) {
        ++joined.left_out;
        continue;
      }
      joined.items[0].emplace_back(paper, joined_wav(wavs));
      joined.item_row[0].push_back(s.item_row[0][a]);
      joined.item_words[0].push_back(words);
      std::string reference;
      for (const std::string& r : refs) reference += (reference.empty() ? "" : " ") + r;
      joined.item_reference[0].push_back(reference);
      joined.audio_seconds += seconds_of(joined.items[0].back().second);
    }
    joined.files = s.files;
    return joined;
  }
  return s;
}

const char* category_of(const engine_pass& p, int k) { return k ? "read_word" : p.join > 1 ? "read_chapter" : "read_sentence"; }

std::string run_engine_pass(const std::vector<real_manifest_row>& rows, const engine_pass& p) {
  const shard_items s = items_of(rows, p);
  std::string lines = "A\t" + std::to_string(s.audio_seconds) + "\n";
  double scoring = 0;
  if (p.in_process) {
    // The engine interface in this process, on a private copy of the staged engine home.
    pexapi_test::engine_home home;
    home.set_log_level("error");
    set_network_keys(home.root, p);
    pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
    const auto t0 = clock_type::now();
    if (pxe.pxeInitialize(nullptr) != 0) {
      std::fprintf(stderr, "evalhost_real_speech_bench: the engine did not start\n%s\n", home.all_logs().substr(0, 4000).c_str());
      return lines;
    }
    lines += "S\t" + std::to_string(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count()) + "\n";
    std::set<std::string> heard;
    for (int k = 0; k < 2; ++k)
      for (std::size_t n = 0; n < s.items[k].size(); ++n) {
        const std::size_t i = s.item_row[k][n];
        const auto a = clock_type::now();
        double after_end_ms = 0;
        std::string why;
        HPXEINST h = p.stream.empty()
                         ? scorefit_road::score_item(pxe, category_of(p, k), s.items[k][n].first, s.items[k][n].second)
                         : scorefit_road::stream_item(pxe, category_of(p, k), s.items[k][n].first, s.items[k][n].second,
                                                      p.pace, &after_end_ms, &why);
        if (h == 0)
          std::fprintf(stderr, "evalhost_real_speech_bench: answer %zu (%.1f s) was not scored%s%s\n", rows[i].index,
                       seconds_of(s.items[k][n].second), why.empty() ? "" : ": ", why.c_str());
        if (!p.stream.empty() && h != 0)
          lines += "X\t" + std::to_string(after_end_ms) + "\t" + std::to_string(seconds_of(s.items[k][n].second)) + "\n";
        scorefit::score_row row;
        if (h != 0) scorefit_road::read_score_row(pxe, h, &row);
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - a).count();
        scoring += ms / 1000.0;
        lines += (k == 0 && n == 0 ? "F\t" : "T\t") + std::to_string(ms) + "\n";
        if (k == 0 && n == 0) lines += "G\t" + std::to_string(seconds_of(s.items[k][n].second)) + "\n";
        if (h == 0) continue;
        // The first answer also loads the model; it is the start's, not a cost figure.
        if (heard.insert(rows[i].file).second && !(k == 0 && n == 0))
          lines += "N\t" + std::to_string(ms) + "\t" + std::to_string(seconds_of(s.items[k][n].second)) + "\n";
        pxe.pxeDestroyInstance(&h);
        lines += verdict_line(rows[i].index, 'E', scorefit::real_verdict_of(row, s.item_words[k][n], p.word_mark));
      }
    lines += "L\t" + w2v::testutil::loaded_matrix_library() + "\n";
    pxe.pxeUninitialize();
    lines += "M\t" + std::to_string(own_peak_kb()) + "\n";
  } else {
    evalhost_test::staged_host staged;
    staged.home.set_log_level("error");
    set_network_keys(staged.home.root, p);
    long peak = 0;
    for (int k = 0; k < 2; ++k) {
      if (s.items[k].empty()) continue;
      auto last = clock_type::now();
      bool first = true;
      evalhost_test::session_figures session;
      const auto a = clock_type::now();
      const std::vector<evalhost_test::Received> replies = evalhost_test::mark_papers(
          staged, "VekRealBench", s.items[k],
          [&](std::size_t, const evalhost_test::Received&) {
            const auto now = clock_type::now();
            if (!first) lines += "T\t" + std::to_string(std::chrono::duration<double, std::milli>(now - last).count()) + "\n";
            first = false;
            last = now;
          },
          category_of(p, k), &session);
      scoring += std::chrono::duration<double>(clock_type::now() - a).count() - session.start_ms / 1000.0;
      lines += "S\t" + std::to_string(session.start_ms) + "\n";
      peak = std::max(peak, session.peak_kb);
      for (std::size_t n = 0; n < replies.size() && n < s.item_row[k].size(); ++n) {
        const std::size_t i = s.item_row[k][n];
        lines += verdict_line(rows[i].index, 'E',
                              engine_verdict(replies[n].c("resultxml"), category_of(p, k),
                                             split_words(s.item_reference[k][n]), p.word_mark));
      }
    }
    lines += "M\t" + std::to_string(peak) + "\n";
  }
  lines += "C\t" + std::to_string(scoring) + "\n";
  return lines;
}

using evalhost_test::hold_to_processors;

}  // namespace

int main(int argc, char** argv) {
  engine_pass pass;
  pass.set_dir = scorefit::real_set_folder();
  pass.part = "held_out";
  std::string out_path, neural = "both";
  int jobs = 0, hosts = 1, threads = 2;
  pass.word_mark = shipped_word_mark();
  bool baseline = true, child = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--set") pass.set_dir = argv[++i];
    else if (i + 1 < argc && a == "--part") pass.part = argv[++i];
    else if (i + 1 < argc && a == "--limit") pass.limit = std::strtoul(argv[++i], nullptr, 10);
    else if (i + 1 < argc && a == "--jobs") jobs = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--hosts") hosts = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--threads") threads = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--word-mark") pass.word_mark = std::atof(argv[++i]);
    else if (i + 1 < argc && a == "--out") out_path = argv[++i];
    else if (i + 1 < argc && a == "--products" && (std::string(argv[i + 1]) == "float" || std::string(argv[i + 1]) == "int8"))
      pass.products = argv[++i];
    else if (i + 1 < argc && a == "--neural" && (std::string(argv[i + 1]) == "on" || std::string(argv[i + 1]) == "off" ||
                                                 std::string(argv[i + 1]) == "both"))
      neural = argv[++i];
    else if (i + 1 < argc && a == "--shard") {
      if (std::sscanf(argv[++i], "%d/%d", &pass.shard, &pass.shards) != 2 || pass.shards < 1 || pass.shard < 0 ||
          pass.shard >= pass.shards)
        return 2;
      child = true;
    } else if (a == "--no-baseline") baseline = false;
    else if (a == "--in-process") pass.in_process = true;
    else if (i + 1 < argc && a == "--stream" && (std::string(argv[i + 1]) == "on" || std::string(argv[i + 1]) == "off"))
      pass.stream = argv[++i];
    else if (i + 1 < argc && a == "--pace") pass.pace = std::max(0.0, std::atof(argv[++i]));
    else if (i + 1 < argc && a == "--window") pass.window = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--join") pass.join = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr,
                   "usage: %s [--set DIR] [--part held_out|fitting] [--limit N] [--in-process [--threads T]] [--hosts H] "
                   "[--neural on|off|both] [--jobs J] [--word-mark X] [--no-baseline] [--out FILE] [--products float|int8] "
                   "[--stream on|off [--pace P] [--window F]] [--join N]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!pass.stream.empty() && !pass.in_process) {
    std::fprintf(stderr, "evalhost_real_speech_bench: --stream scores in process (--in-process)\n");
    return 2;
  }
  if (std::isnan(pass.word_mark)) {
    std::fprintf(stderr, "evalhost_real_speech_bench: no word_mark in data/engine/fit/manifest.txt's [real score] (--word-mark X)\n");
    return 2;
  }
  std::vector<real_manifest_row> rows;
  for (real_manifest_row& r : scorefit::read_real_manifest(testutil::ReadText(pass.set_dir + "/manifest.tsv")))
    if ((pass.part == "held_out") == r.held_out && (pass.limit == 0 || rows.size() < pass.limit)) rows.push_back(std::move(r));
  if (rows.empty()) {
    std::fprintf(stderr, "evalhost_real_speech_bench: no %s answers in %s/manifest.tsv (run scorefit_realset)\n",
                 pass.part.c_str(), pass.set_dir.c_str());
    return 1;
  }
  if (child) {
    // A pass of its own: the environment says whether the model is there.
    testutil::WriteText(out_path, run_engine_pass(rows, pass));
    return 0;
  }
  if (pass.in_process) {
    hosts = 1;
    if (!hold_to_processors(threads)) {
      std::fprintf(stderr, "evalhost_real_speech_bench: cannot hold the run to %d processors\n", threads);
      return 1;
    }
  }
  if (jobs == 0) jobs = pass.in_process ? threads : 4;
  {
    engine_pass all = pass;
    const shard_items s = items_of(rows, all);
    std::printf("evalhost_real_speech_bench: %zu %s answers (%d left out: a word without a reading), %.1f s of audio; %s\n",
                s.items[0].size() + s.items[1].size(), pass.part.c_str(), s.left_out, s.audio_seconds,
                pass.in_process ? ("in process, held to " + std::to_string(threads) + " processors").c_str()
                                : ("through EvalHost, " + std::to_string(hosts) + " at once").c_str());
    std::fflush(stdout);
  }

  // Each pass in processes of its own (H shards side by side through the host), with the model
  // (the environment's hub cache) and without it (an empty hub cache: the engine's other path).
  testutil::ScratchDir work("/tmp/vek-realbench-XXXXXX");
  const fs::path no_model = fs::path(work.path()) / "empty-hub-cache";
  fs::create_directories(no_model);
  std::vector<std::string> modes;
  if (neural != "on") modes.push_back("off");
  if (neural != "off") modes.push_back("on");
  std::map<std::string, shard_figures> passes;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (const std::string& mode : modes) {
    const char* was = std::getenv("HF_HUB_CACHE");
    const std::string kept = was ? was : "";
    if (mode == "off") ::setenv("HF_HUB_CACHE", no_model.c_str(), 1);
    std::vector<std::thread> children;
    for (int k = 0; k < hosts; ++k)
      children.emplace_back([&, k] {
        std::vector<std::string> args{self, "--set", pass.set_dir, "--part", pass.part, "--word-mark",
                                      std::to_string(pass.word_mark), "--shard", std::to_string(k) + "/" + std::to_string(hosts),
                                      "--out", work.path() + "/" + mode + "_" + std::to_string(k) + ".tsv"};
        if (pass.limit) args.insert(args.end(), {"--limit", std::to_string(pass.limit)});
        if (pass.in_process) args.push_back("--in-process");
        args.insert(args.end(), {"--products", pass.products});
        if (!pass.stream.empty())
          args.insert(args.end(), {"--stream", pass.stream, "--pace", std::to_string(pass.pace)});
        if (pass.window > 0) args.insert(args.end(), {"--window", std::to_string(pass.window)});
        if (pass.join > 1) args.insert(args.end(), {"--join", std::to_string(pass.join)});
        if (testutil::RunProgram(args) != 0) std::fprintf(stderr, "evalhost_real_speech_bench: %s shard %d failed\n", mode.c_str(), k);
      });
    for (std::thread& t : children) t.join();
    if (mode == "off") {
      if (was) ::setenv("HF_HUB_CACHE", kept.c_str(), 1);
      else ::unsetenv("HF_HUB_CACHE");
    }
    std::string lines;
    for (int k = 0; k < hosts; ++k) lines += testutil::ReadText(work.path() + "/" + mode + "_" + std::to_string(k) + ".tsv");
    read_shard(lines, &passes[mode]);
    if (!out_path.empty()) testutil::WriteText(out_path + "." + mode, lines);
  }

  // The baseline on the same answers, alone (in process: on the same processors).
  std::vector<verdict> base(rows.size());
  double ps_seconds = -1, ps_audio = 0;
  if (baseline) {
    std::set<std::string> files;
    for (const real_manifest_row& r : rows) files.insert(r.file);
    for (const std::string& file : files) ps_audio += seconds_of(testutil::ReadText(pass.set_dir + "/wav/" + file));
    const auto ps_start = clock_type::now();
    const std::map<std::string, std::vector<std::string>> heard =
        recognise(pass.set_dir + "/wav", std::vector<std::string>(files.begin(), files.end()), jobs, work.path());
    ps_seconds = std::chrono::duration<double>(clock_type::now() - ps_start).count();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto it = heard.find(rows[i].file);
      if (it != heard.end()) base[i] = baseline_verdict(split_words(rows[i].reference), it->second);
    }
  }

  std::map<std::string, scorefit::real_figures> figures;
  std::map<std::string, scorefit::real_cost> costs;
  for (auto& [mode, f] : passes) {
    std::vector<verdict> engine(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (f.engine.count(rows[i].index)) engine[i] = f.engine[rows[i].index];
    figures[mode] = scorefit::real_figures_of(rows, engine);
    std::sort(f.mark_ms.begin(), f.mark_ms.end());
    std::sort(f.start_ms.begin(), f.start_ms.end());
    scorefit::real_cost& c = costs[mode];
    // In process, the answers of recordings not scored before; through the host nothing is timed.
    c.answers = pass.in_process ? f.distinct : 0;
    c.audio_seconds = pass.in_process ? f.distinct_audio : f.audio_seconds;
    c.scoring_seconds = pass.in_process ? f.distinct_seconds : -1;
    c.threads = pass.in_process ? threads : 0;
    c.start_ms = f.start_ms.empty() ? -1 : f.start_ms[f.start_ms.size() / 2];
    c.peak_kb = f.peak_kb;
    const double median_ms = f.mark_ms.empty() ? 0 : f.mark_ms[f.mark_ms.size() / 2];
    // The first answer is of a recording the process had not heard, so its network pass is run:
    // what it costs beyond the answers of distinct recordings of its length is the start's (the
    // median answer is mostly one the remembered passes answered).
    const double first_cost_ms = f.distinct > 0 && f.distinct_audio > 0 && f.first_audio > 0
                                     ? 1000.0 * f.first_audio * f.distinct_seconds / f.distinct_audio
                                     : median_ms;
    if (f.first_ms >= 0) c.first_answer_extra_ms = std::max(0.0, f.first_ms - first_cost_ms);
    std::printf("\nengine %s the model (%s): %zu answers scored, median %.0f ms an answer (%s), %.1f s of scoring "
                "for %.1f s of audio (%.1f %%; %s), engine start %.0f ms%s, peak memory %ld MB\n",
                mode == "on" ? "with" : "without", pass.in_process ? "in process" : "EvalHost", f.engine.size(), median_ms,
                pass.in_process ? "the interface's evaluation"
                                : "from one result to the next: the answer's files, \"domark\" to \"resultmark\", the "
                                  "host's one-second reply timer included",
                f.scoring_seconds / (pass.in_process ? 1 : hosts), f.audio_seconds,
                f.audio_seconds > 0 ? 100.0 * f.scoring_seconds / (pass.in_process ? 1 : hosts) / f.audio_seconds : 0.0,
                pass.in_process ? (std::to_string(f.distinct) + " answers of distinct recordings: " +
                                   std::to_string(c.scoring_seconds).substr(0, 6) + " s for " +
                                   std::to_string(c.audio_seconds).substr(0, 6) + " s")
                                      .c_str()
                                : "no cost figure through the host",
                c.start_ms,
                f.first_ms >= 0 ? (" (first answer " + std::to_string(std::lround(f.first_ms)) + " ms)").c_str() : "",
                c.peak_kb / 1024);
    if (!f.matrix_library.empty()) std::printf("matrix library: %s\n", f.matrix_library.c_str());
    if (!f.after_end.empty()) {
      std::vector<double> ms;
      for (const auto& [m, audio] : f.after_end) ms.push_back(m);
      std::sort(ms.begin(), ms.end());
      double longest = 0;
      for (const auto& [m, audio] : f.after_end) longest = std::max(longest, audio);
      std::printf("stream route (the network's windows %s the audio came, pieces %s): from the input's end to the "
                  "result median %.0f ms, 90th percentile %.0f ms, largest %.0f ms (answers up to %.1f s)\n",
                  pass.stream == "on" ? "run as" : "not run while", pass.pace > 0 ? "paced" : "at once", ms[ms.size() / 2],
                  ms[ms.size() * 9 / 10], ms.back(), longest);
    }
    if (pass.join > 1) continue;  // joined answers: no figures by the answers' kinds
    std::fputs(scorefit::real_figures_table(std::string("engine ") + (mode == "on" ? "with" : "without") + " the model (" +
                                                (pass.in_process ? "in process" : "EvalHost") + ")",
                                            figures[mode])
                   .c_str(),
               stdout);
  }
  if (pass.join > 1) return 0;
  scorefit::real_figures base_figures;
  if (baseline) {
    base_figures = scorefit::real_figures_of(rows, base);
    std::printf("\nbaseline: pocketsphinx_batch in %d processes, %.1f s\n", jobs, ps_seconds);
    std::fputs(scorefit::real_figures_table("baseline (pocketsphinx recognise and compare)", base_figures).c_str(), stdout);
  }
  const bool on = figures.count("on") > 0, off = figures.count("off") > 0;
  const std::string main_mode = on ? "on" : "off";
  std::printf("\nThe goals (%s):\n", pass.in_process ? "in process" : "through EvalHost");
  // The baseline decodes each recording once: its time scaled to the audio the engine was timed on.
  const double ps_scaled = baseline && ps_audio > 0 ? ps_seconds * costs[main_mode].audio_seconds / ps_audio : -1;
  std::fputs(scorefit::real_goals_table(figures[main_mode], costs[main_mode], on && off ? &figures["off"] : nullptr,
                                        on && off ? &costs["off"] : nullptr, baseline ? &base_figures : nullptr,
                                        ps_scaled)
                 .c_str(),
             stdout);
  return 0;
}
