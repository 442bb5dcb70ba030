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
// "[real score]" section, the shipped word model's). It also prints the host's time per answer against the recordings' length.
//   evalhost_real_speech_bench [--set DIR] [--part held_out|fitting] [--limit N] [--jobs J] [--hosts H]
//                              [--word-mark X] [--no-baseline] [--out FILE]
// --hosts runs H shards of the answers side by side, each in a process of its own with a staged
// host of its own (the host answers on a one-second reply timer, so one host takes a second an
// answer); the baseline's J recognisers are shared out among them. --out writes the verdicts, one
// line a scorer an answer, for a closer look. DIR defaults to $XDG_CACHE_HOME/vek-realset.
#include <algorithm>
#include <chrono>
#include <cmath>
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

#include "evalhost/testutil/mark_session.h"
#include "platform/win/testutil/run_program.h"
#include "evalhost/testutil/staged_host.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/real_set.h"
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

std::string attr(const std::string& tag, const char* name) {
  const std::string key = std::string(" ") + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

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

// The verdicts of a shard's lines by index ('E' the engine's, 'B' the baseline's), and its timing lines
// ("T<TAB>ms" an answer, "P<TAB>seconds" the baseline's whole run).
void read_shard(const std::string& text, std::map<std::size_t, verdict>* engine, std::map<std::size_t, verdict>* base,
                std::vector<double>* mark_ms, double* ps_seconds) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream t(line);
    for (std::string x; std::getline(t, x, '\t');) f.push_back(x);
    if (f.size() == 2 && f[0] == "T") mark_ms->push_back(std::atof(f[1].c_str()));
    if (f.size() == 2 && f[0] == "P") *ps_seconds = std::max(*ps_seconds, std::atof(f[1].c_str()));
    if (f.size() != 6 || (f[1] != "E" && f[1] != "B")) continue;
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
    (f[1] == "E" ? *engine : *base)[std::strtoul(f[0].c_str(), nullptr, 10)] = v;
  }
}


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

}  // namespace

int main(int argc, char** argv) {
  std::string set_dir = scorefit::real_set_folder(), part = "held_out", out_path;
  std::size_t limit = 0;
  int jobs = 4, hosts = 1, shard = 0, shards = 1;
  double word_mark = shipped_word_mark();
  bool baseline = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--set") set_dir = argv[++i];
    else if (i + 1 < argc && a == "--part") part = argv[++i];
    else if (i + 1 < argc && a == "--limit") limit = std::strtoul(argv[++i], nullptr, 10);
    else if (i + 1 < argc && a == "--jobs") jobs = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--hosts") hosts = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && a == "--word-mark") word_mark = std::atof(argv[++i]);
    else if (i + 1 < argc && a == "--out") out_path = argv[++i];
    else if (i + 1 < argc && a == "--shard") {
      if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards) return 2;
    } else if (a == "--no-baseline") baseline = false;
    else {
      std::fprintf(stderr,
                   "usage: %s [--set DIR] [--part held_out|fitting] [--limit N] [--jobs J] [--hosts H] [--word-mark X] "
                   "[--no-baseline] [--out FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  if (std::isnan(word_mark)) {
    std::fprintf(stderr, "evalhost_real_speech_bench: no word_mark in data/engine/fit/manifest.txt's [real score] (--word-mark X)\n");
    return 2;
  }
  std::vector<real_manifest_row> rows;
  for (real_manifest_row& r : scorefit::read_real_manifest(testutil::ReadText(set_dir + "/manifest.tsv")))
    if ((part == "held_out") == r.held_out && (limit == 0 || rows.size() < limit)) rows.push_back(std::move(r));
  if (rows.empty()) {
    std::fprintf(stderr, "evalhost_real_speech_bench: no %s answers in %s/manifest.tsv (run scorefit_realset)\n",
                 part.c_str(), set_dir.c_str());
    return 1;
  }
  std::string lines;  // this process's verdicts and timings, or every shard's
  double audio_seconds = 0;
  std::size_t answers = 0, recordings = 0;
  if (hosts > 1 && shards == 1) {
    // Shards of the answers, each through a host of its own, in processes side by side.
    testutil::ScratchDir work("/tmp/vek-realbench-XXXXXX");
    std::vector<std::thread> children;
    for (int k = 0; k < hosts; ++k)
      children.emplace_back([&, k] {
        std::vector<std::string> args{"/proc/self/exe"};
        args[0] = fs::read_symlink("/proc/self/exe").string();
        for (const std::string& a : {std::string("--set"), set_dir, std::string("--part"), part, std::string("--word-mark"),
                                     std::to_string(word_mark), std::string("--jobs"),
                                     std::to_string(std::max(1, jobs / hosts))})
          args.push_back(a);
        if (limit) args.insert(args.end(), {"--limit", std::to_string(limit)});
        if (!baseline) args.push_back("--no-baseline");
        args.insert(args.end(), {"--shard", std::to_string(k) + "/" + std::to_string(hosts), "--out",
                                 work.path() + "/shard_" + std::to_string(k) + ".tsv"});
        if (testutil::RunProgram(args) != 0) std::fprintf(stderr, "evalhost_real_speech_bench: shard %d failed\n", k);
      });
    for (std::thread& t : children) t.join();
    for (int k = 0; k < hosts; ++k) lines += testutil::ReadText(work.path() + "/shard_" + std::to_string(k) + ".tsv");
    for (const real_manifest_row& r : rows) {
      const std::string wav = testutil::ReadText(set_dir + "/wav/" + r.file);
      audio_seconds += seconds_of(wav);
    }
    answers = rows.size();
  } else {
    // Papers and recordings; an answer whose reference has a word without a reading is left out.
    std::vector<std::pair<std::string, std::string>> items[2];  // sentence, word
    std::vector<std::size_t> item_row[2];
    std::set<std::string> files;
    int left_out = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const real_manifest_row& r = rows[i];
      if (static_cast<int>(r.index % static_cast<std::size_t>(shards)) != shard) continue;
      const std::string paper = scorefit_road::real_paper(r.reference, r.set);
      const std::string wav = testutil::ReadText(set_dir + "/wav/" + r.file);
      if (paper.empty() || wav.size() <= 44) {
        ++left_out;
        continue;
      }
      const int k = r.set == "word" ? 1 : 0;
      items[k].emplace_back(paper, wav);
      item_row[k].push_back(i);
      files.insert(r.file);
      audio_seconds += seconds_of(wav);
    }
    answers = items[0].size() + items[1].size();
    recordings = files.size();
    if (shards == 1)
      std::printf("evalhost_real_speech_bench: %zu %s answers (%d left out: a word without a reading), %.1f s of audio\n",
                  answers, part.c_str(), left_out, audio_seconds);
    std::fflush(stdout);

    // The baseline in the same run, beside the host.
    std::map<std::string, std::vector<std::string>> heard;
    testutil::ScratchDir work("/tmp/vek-realbench-XXXXXX");
    std::thread recogniser;
    const auto ps_start = clock_type::now();
    double ps_seconds = 0;
    if (baseline)
      recogniser = std::thread([&] {
        heard = recognise(set_dir + "/wav", std::vector<std::string>(files.begin(), files.end()), jobs, work.path());
        ps_seconds = std::chrono::duration<double>(clock_type::now() - ps_start).count();
      });
    {
      evalhost_test::staged_host staged;
      staged.home.set_log_level("error");
      for (int k = 0; k < 2; ++k) {
        if (items[k].empty()) continue;
        auto last = clock_type::now();
        bool first = true;
        const std::vector<evalhost_test::Received> replies = evalhost_test::mark_papers(
            staged, "VekRealBench", items[k],
            [&](std::size_t, const evalhost_test::Received&) {
              const auto now = clock_type::now();
              if (!first) lines += "T\t" + std::to_string(std::chrono::duration<double, std::milli>(now - last).count()) + "\n";
              first = false;
              last = now;
            },
            k ? "read_word" : "read_sentence");
        for (std::size_t n = 0; n < replies.size() && n < item_row[k].size(); ++n) {
          const std::size_t i = item_row[k][n];
          lines += verdict_line(rows[i].index, 'E',
                                engine_verdict(replies[n].c("resultxml"), k ? "read_word" : "read_sentence",
                                               split_words(rows[i].reference), word_mark));
        }
      }
    }
    if (recogniser.joinable()) recogniser.join();
    if (baseline) lines += "P\t" + std::to_string(ps_seconds) + "\n";
    for (std::size_t k = 0; k < 2; ++k)
      for (std::size_t i : item_row[k]) {
        const auto it = heard.find(rows[i].file);
        if (it != heard.end())
          lines += verdict_line(rows[i].index, 'B', baseline_verdict(split_words(rows[i].reference), it->second));
      }
    if (shards > 1) {
      testutil::WriteText(out_path, lines);
      return 0;
    }
  }

  std::map<std::size_t, verdict> by_engine, by_base;
  std::vector<double> mark_ms;
  double ps_seconds = 0;
  read_shard(lines, &by_engine, &by_base, &mark_ms, &ps_seconds);
  std::vector<verdict> engine(rows.size()), base(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (by_engine.count(rows[i].index)) engine[i] = by_engine[rows[i].index];
    if (by_base.count(rows[i].index)) base[i] = by_base[rows[i].index];
  }
  std::sort(mark_ms.begin(), mark_ms.end());
  const double median_ms = mark_ms.empty() ? 0 : mark_ms[mark_ms.size() / 2];
  const double mean_audio = audio_seconds / static_cast<double>(std::max<std::size_t>(1, answers));
  std::printf("host (%d at once): median %.0f ms from one answer's result to the next's (the answer's files written, "
              "\"domark\" to \"resultmark\", the host's one-second reply timer included), %.2f %% of the mean answer's "
              "%.2f s; baseline: pocketsphinx_batch in %d processes, %.0f s\n",
              hosts, median_ms, mean_audio > 0 ? median_ms / 10.0 / mean_audio : 0.0, mean_audio, std::max(jobs, hosts),
              ps_seconds);
  (void)recordings;
  std::fputs(scorefit::real_figures_table("engine (EvalHost)", scorefit::real_figures_of(rows, engine)).c_str(), stdout);
  if (baseline)
    std::fputs(scorefit::real_figures_table("baseline (pocketsphinx recognise and compare)", scorefit::real_figures_of(rows, base))
                   .c_str(),
               stdout);
  if (!out_path.empty()) testutil::WriteText(out_path, lines);
  return 0;
}
