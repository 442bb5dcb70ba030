// evalhost_free_answer_bench: how well the free-answer chain ("topic": the Trellis recognition,
// with the speech network when the engine finds it) hears real human answers, through EvalHost as
// the client sends a topic item, beside pocketsphinx with the same paper language model in the
// same run. The answers are the real-speech set's sentence prompts (tools/scorefit/real_set.h; the
// folder scorefit_realset makes) of one part (held out by default), every take of each prompt's
// right reading: each prompt becomes a topic paper whose reference answer is its own text and
// whose key words are its words of four letters or more, compiled by the engine (pxeParsePaper).
// Every take is sent twice: against its own prompt's paper (a right answer) and against the next
// prompt's (another prompt's answer: the paper's language model does not expect what was said).
//
// Figures: the word error rate of the recognised words against what was said, for the right
// answers and for the other prompts' answers, with the speech model ("on": the environment's hub
// cache), without it ("off": an empty hub cache, the decoder alone) and pocketsphinx_batch's
// (pocketsphinx-en-us's acoustic model and cmudict, the engine's merged forward model of the
// paper saved for its first answer); the area under the curve of a content measure (the share of
// the reference answer's words heard, counted with repeats) of right answers against the other
// prompts' answers, for each recogniser; the chain's score (the total the reply carries) as the
// client reads it: the AUC of right answers against the other prompts' answers, and the Spearman
// correlation of the total with the share of the paper's key words said (what was spoken, not
// what was heard); then the cost: every right answer scored in this process
// through the engine interface, held to the first T processors it may use, its time against the
// audio's length (median and mean), with the model and without it.
//   evalhost_free_answer_bench [--set DIR] [--part held_out|fitting] [--limit N] [--threads T]
//                              [--neural on|off|both|none] [--clean] [--no-baseline] [--no-cost]
// DIR defaults to $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset); N limits the prompts;
// --clean takes only the clean takes; --neural runs one of the two host passes (none: only the
// cost).
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/testutil/pexapi_home.h"
#include "engine/decode/submods/testutil/trc_papers.h"
#include "evalhost/testutil/bench_process.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "platform/win/testutil/run_program.h"
#include "platform/win/testutil/scratch.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/real_set.h"

namespace fs = std::filesystem;

namespace {

const char* const k_ps_model = "/usr/share/pocketsphinx/model/en-us";

struct item {
  std::size_t paper = 0;       // index into the prompts
  std::string file;            // the take's wav below the set's folder
  std::vector<std::string> said;
  bool right = false;
  double seconds = 0;
};

struct prompt {
  std::string name;
  std::vector<std::string> words;
  std::string paper;  // compiled and enciphered
  std::string lm;     // the engine's merged forward model saved for it
};

std::string join(const std::vector<std::string>& w) {
  std::string s;
  for (const std::string& x : w) s += (s.empty() ? "" : " ") + x;
  return s;
}

std::string topic_text(const prompt& p) {
  std::string keys;
  for (const std::string& w : p.words)
    if (w.size() >= 4 && keys.find("|" + w + "|") == std::string::npos && ("|" + keys).find("|" + w + "|") == std::string::npos)
      keys += (keys.empty() ? "" : "|") + w;
  if (keys.empty()) keys = p.words.front();
  return "[topic]1. " + join(p.words) + "||" + keys + "\n1.1. " + join(p.words) + ".\n";
}

// The recognised words of a result (sentence marks and fillers left out), lower case.
std::vector<std::string> heard_words(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    const std::size_t end = xml.find('>', at);
    const std::string tag = xml.substr(at, end - at);
    const std::size_t c = tag.find(" content=\"");
    if (c == std::string::npos) continue;
    std::string w = tag.substr(c + 10, tag.find('"', c + 10) - c - 10);
    for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (w.empty() || w == "<s>" || w == "</s>" || w == "&lt;s&gt;" || w == "&lt;/s&gt;" || w == "sil" || w == "fil" || w == "sp")
      continue;
    out.push_back(w);
  }
  return out;
}

// The total a reply carries (the recognised paper's root's "total_score"), -1 without one.
double reply_total(const std::string& xml) {
  const std::size_t at = xml.find(" total_score=\"");
  return at == std::string::npos ? -1.0 : std::atof(xml.c_str() + at + 14);
}

// The paper's key words (as topic_text lists them).
std::vector<std::string> key_words(const prompt& p) {
  std::vector<std::string> keys;
  for (const std::string& w : p.words)
    if (w.size() >= 4 && std::find(keys.begin(), keys.end(), w) == keys.end()) keys.push_back(w);
  if (keys.empty()) keys.push_back(p.words.front());
  return keys;
}

// The share of the key words that were said.
double keys_said(const std::vector<std::string>& keys, const std::vector<std::string>& said) {
  int found = 0;
  for (const std::string& k : keys) found += std::find(said.begin(), said.end(), k) != said.end();
  return keys.empty() ? 0.0 : static_cast<double>(found) / static_cast<double>(keys.size());
}

// The share of the reference's words heard (a heard word counts once against one reference word).
double content_share(const std::vector<std::string>& ref, const std::vector<std::string>& heard) {
  std::map<std::string, int> left;
  for (const std::string& w : heard) ++left[w];
  int found = 0;
  for (const std::string& w : ref)
    if (left[w] > 0) {
      --left[w];
      ++found;
    }
  return ref.empty() ? 0.0 : static_cast<double>(found) / static_cast<double>(ref.size());
}

double auc(const std::vector<double>& pos, const std::vector<double>& neg) {
  if (pos.empty() || neg.empty()) return 0.0;
  double s = 0;
  for (double p : pos)
    for (double n : neg) s += p > n ? 1.0 : p == n ? 0.5 : 0.0;
  return s / (static_cast<double>(pos.size()) * static_cast<double>(neg.size()));
}

struct figures {
  int ref_right = 0, err_right = 0, ref_other = 0, err_other = 0;
  std::vector<double> pos, neg;
  void add(const item& it, const std::vector<std::string>& heard, const std::vector<std::string>& paper_words) {
    const int e = trc_test::word_errors(it.said, heard);
    (it.right ? ref_right : ref_other) += static_cast<int>(it.said.size());
    (it.right ? err_right : err_other) += e;
    (it.right ? pos : neg).push_back(content_share(paper_words, heard));
  }
  double wer_right() const { return ref_right ? static_cast<double>(err_right) / ref_right : 0; }
  double wer_other() const { return ref_other ? static_cast<double>(err_other) / ref_other : 0; }
};

struct host_process {
  DWORD pid = 0;
  ~host_process() {
    if (pid && win::IsProcessAlive(pid) && !win::WaitForProcessExit(pid, 30000)) win::KillProcess(pid);
  }
};

// Every item through a staged host; the recognised words of each (empty lists for failures).
// save_lms: the paper's merged model is copied after its first item.
std::vector<std::vector<std::string>> host_pass(evalhost_test::staged_host& staged, const std::string& set_dir,
                                                const std::vector<item>& items, std::vector<prompt>& prompts, bool save_lms,
                                                const std::string& work, int* failures, std::vector<double>* totals) {
  std::vector<std::vector<std::string>> out(items.size());
  totals->assign(items.size(), -1.0);
  evalhost_test::Peer client("VekFreeAnswerBench");
  host_process process;
  process.pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekFreeAnswerBench", "false", "false"});
  if (!process.pid || !evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
    std::fprintf(stderr, "evalhost_free_answer_bench: the host did not start\n");
    *failures = static_cast<int>(items.size());
    return out;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  for (std::size_t t = 0; t < prompts.size(); ++t)
    testutil::WriteText(staged.dir.path() + "/p" + std::to_string(t) + ".ppr", prompts[t].paper);
  std::set<std::size_t> saved;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const item& it = items[i];
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, evalhost_test::Request(std::to_string(i + 1), "domark",
                                                       evalhost_test::MarkContent(staged.dir.path() + "/p" + std::to_string(it.paper) + ".ppr",
                                                                                  set_dir + "/wav/" + it.file, "topic", ""),
                                                       "1", "VekFreeAnswerBench"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000)) {
      ++*failures;
      continue;
    }
    const evalhost_test::Received reply = client.of("resultmark")[before];
    if (reply.c("msgcode") != "0") ++*failures;
    out[i] = heard_words(reply.c("resultxml"));
    (*totals)[i] = reply_total(reply.c("resultxml"));
    if (save_lms && !saved.count(it.paper)) {
      const fs::path lm = trc_test::newest_saved_model(staged.home);
      if (!lm.empty()) {
        prompts[it.paper].lm = work + "/lm_" + std::to_string(it.paper) + ".arpa";
        fs::copy_file(lm, prompts[it.paper].lm, fs::copy_options::overwrite_existing);
        saved.insert(it.paper);
      }
    }
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  return out;
}

// pocketsphinx_batch over each paper's items with the paper's saved model, four at once.
std::vector<std::vector<std::string>> baseline(const std::string& set_dir, const std::vector<item>& items,
                                               const std::vector<prompt>& prompts, const std::string& work) {
  std::vector<std::vector<std::string>> out(items.size());
  std::vector<std::size_t> papers;
  for (std::size_t p = 0; p < prompts.size(); ++p)
    if (!prompts[p].lm.empty()) papers.push_back(p);
  auto run = [&](std::size_t p) {
    std::string ctl;
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].paper == p) {
        ctl += items[i].file.substr(0, items[i].file.size() - 4) + "\n";
        mine.push_back(i);
      }
    const std::string base = work + "/ps_" + std::to_string(p);
    std::ofstream(base + ".ctl") << ctl;
    testutil::RunProgram({"pocketsphinx_batch", "-logfn", "/dev/null", "-adcin", "yes", "-adchdr", "44", "-cepdir",
                          set_dir + "/wav", "-cepext", ".wav", "-ctl", base + ".ctl", "-hmm", std::string(k_ps_model) + "/en-us",
                          "-lm", prompts[p].lm, "-dict", std::string(k_ps_model) + "/cmudict-en-us.dict", "-hyp", base + ".hyp"});
    std::ifstream in(base + ".hyp");
    std::size_t k = 0;
    for (std::string line; std::getline(in, line) && k < mine.size(); ++k) {
      const std::size_t open = line.rfind('(');
      std::vector<std::string> words;
      std::istringstream s(line.substr(0, open == std::string::npos ? line.size() : open));
      for (std::string w; s >> w;) {
        const std::size_t alt = w.find('(');
        if (alt != std::string::npos) w = w.substr(0, alt);
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (w != "<s>" && w != "</s>" && w != "<sil>" && w.find("++") == std::string::npos) words.push_back(w);
      }
      out[mine[k]] = words;
    }
  };
  std::vector<std::thread> pool;
  std::size_t next = 0;
  std::mutex lock;
  for (int j = 0; j < 4; ++j)
    pool.emplace_back([&] {
      for (;;) {
        std::size_t p;
        {
          std::lock_guard<std::mutex> g(lock);
          if (next >= papers.size()) return;
          p = papers[next++];
        }
        run(p);
      }
    });
  for (std::thread& t : pool) t.join();
  return out;
}

// The right answers through the engine interface of the staged home in this process: each
// answer's time over its audio's length.
std::vector<double> cost_pass(evalhost_test::staged_host& staged, const std::string& set_dir, const std::vector<item>& items,
                              const std::vector<prompt>& prompts) {
  std::vector<double> ratios;
  pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
  if (const int rc = pxe.pxeInitialize(nullptr)) {
    std::fprintf(stderr, "evalhost_free_answer_bench: the engine did not start in process (%d)\n", rc);
    return ratios;
  }
  bool first = true;
  int failed = 0;
  for (const item& it : items) {
    if (!it.right) continue;
    const std::string wav = testutil::ReadText(set_dir + "/wav/" + it.file);
    trc_test::item_events ev;
    const auto begun = std::chrono::steady_clock::now();
    const std::string xml = trc_test::evaluate(pxe, prompts[it.paper].paper, wav, &ev);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    if (first) {  // the first answer loads the models
      first = false;
      continue;
    }
    if (!xml.empty() && it.seconds > 0) ratios.push_back(took / it.seconds);
    failed += xml.empty();
  }
  if (failed) std::fprintf(stderr, "evalhost_free_answer_bench: %d answers gave no result in process\n", failed);
  pxe.pxeUninitialize();
  return ratios;
}

// A key of the decoding unit's "[trc\\strategy]" section in the staged home set to value.
void set_strategy(const pexapi_test::engine_home& home, const char* key, const char* value) {
  const fs::path unit = home.root / "cfg" / "decinvoke.cfu";
  std::string text = testutil::ReadText(unit.string());
  const std::size_t section = text.find("[trc\\strategy]");
  const std::string line = std::string("\n") + key + " = ";
  const std::size_t at = section == std::string::npos ? section : text.find(line, section);
  if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, std::string(key) + " = " + value);
  testutil::WriteText(unit.string(), text);
}

void print_cost(const char* what, std::vector<double> r) {
  if (r.empty()) {
    std::printf("cost %-22s no answers scored\n", what);
    return;
  }
  std::sort(r.begin(), r.end());
  double mean = 0;
  for (double x : r) mean += x;
  mean /= static_cast<double>(r.size());
  std::printf("cost %-22s %zu answers: median %.1f %%, mean %.1f %%, largest %.1f %% of the audio's length\n", what, r.size(),
              100 * r[r.size() / 2], 100 * mean, 100 * r.back());
}

}  // namespace

int main(int argc, char** argv) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string set_dir = (cache && *cache ? std::string(cache) : std::string(home ? home : "/root") + "/.cache") + "/vek-realset";
  std::string part = "held_out";
  std::size_t limit = 0;
  int threads = 2;
  bool with_baseline = true, with_cost = true;
  std::string passes = "both";
  bool clean_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--set" && i + 1 < argc) set_dir = argv[++i];
    else if (a == "--part" && i + 1 < argc) part = argv[++i];
    else if (a == "--limit" && i + 1 < argc) limit = static_cast<std::size_t>(std::atoi(argv[++i]));
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-baseline") with_baseline = false;
    else if (a == "--no-cost") with_cost = false;
    else if (a == "--clean") clean_only = true;
    else if (a == "--neural" && i + 1 < argc) passes = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--set DIR] [--part held_out|fitting] [--limit N] [--threads T] [--neural on|off|both|none] "
                           "[--clean] [--no-baseline] [--no-cost]\n",
                   argv[0]);
      return 2;
    }
  }
  // The prompts of the part and their right readings' takes.
  std::map<std::string, std::vector<scorefit::real_manifest_row>> takes;
  for (scorefit::real_manifest_row& r : scorefit::read_real_manifest(testutil::ReadText(set_dir + "/manifest.tsv")))
    if (r.set == "sentence" && r.kind == "correct" && r.held_out == (part == "held_out") && !r.adapts &&
        (!clean_only || r.take == "clean"))
      takes[r.prompt].push_back(std::move(r));
  std::vector<prompt> prompts;
  std::vector<std::vector<scorefit::real_manifest_row>> prompt_takes;
  for (auto& [name, rows] : takes) {
    if (limit && prompts.size() >= limit) break;
    std::vector<std::string> words;
    std::istringstream in(rows.front().reference);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    prompts.push_back({name, words, {}, {}});
    prompt_takes.push_back(rows);
  }
  if (prompts.size() < 2) {
    std::fprintf(stderr, "evalhost_free_answer_bench: fewer than two %s sentence prompts in %s/manifest.tsv (run scorefit_realset)\n",
                 part.c_str(), set_dir.c_str());
    return 1;
  }
  std::vector<item> items;
  for (std::size_t p = 0; p < prompts.size(); ++p) {
    std::size_t other = (p + 1) % prompts.size();
    while (other != p && prompts[other].words == prompts[p].words) other = (other + 1) % prompts.size();
    for (const scorefit::real_manifest_row& r : prompt_takes[p]) {
      item it;
      it.file = r.file;
      it.said = prompts[p].words;
      std::vector<std::int16_t> samples;
      if (scorefit::wav_samples(testutil::ReadText(set_dir + "/wav/" + r.file), &samples)) it.seconds = samples.size() / 16000.0;
      it.paper = p;
      it.right = true;
      items.push_back(it);
      it.paper = other;
      it.right = false;
      items.push_back(it);
    }
  }
  std::printf("evalhost_free_answer_bench: %zu %s prompts, %zu answers (%zu right, as many against another prompt's paper)\n",
              prompts.size(), part.c_str(), items.size(), items.size() / 2);

  evalhost_test::staged_host staged;
  trc_test::add_decoder_library(staged.home);
  // The merged forward model of each item saved (the baseline reads it), and the network's words
  // where the model is there (the shipped setting, set here whatever the package holds).
  set_strategy(staged.home, "is_save_mergered_lm", "true");
  set_strategy(staged.home, "is_use_speech_network", "true");
  trc_test::add_paper_dictionaries(staged.home);
  testutil::ScratchDir work{"/tmp/vek-free-answer-XXXXXX"};
  // The papers are compiled in a process of its own: the engine starts once a process, and the
  // cost passes below start it in processes forked from this one.
  std::fflush(stdout);
  if (const pid_t child = fork(); child == 0) {
    pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
    if (pxe.pxeInitialize(nullptr) != 0) _exit(1);
    for (std::size_t t = 0; t < prompts.size(); ++t)
      testutil::WriteText(work.path() + "/paper_" + std::to_string(t), trc_test::compile_topic(pxe, topic_text(prompts[t])));
    pxe.pxeUninitialize();
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "evalhost_free_answer_bench: the engine did not start\n");
      return 1;
    }
  }
  for (std::size_t t = 0; t < prompts.size(); ++t) {
    prompts[t].paper = testutil::ReadText(work.path() + "/paper_" + std::to_string(t));
    if (prompts[t].paper.empty())
      std::fprintf(stderr, "evalhost_free_answer_bench: the paper of %s did not compile\n", prompts[t].name.c_str());
  }
  testutil::ScratchDir empty_cache{"/tmp/vek-free-answer-hub-XXXXXX"};
  const char* hub = std::getenv("HF_HUB_CACHE");
  const char* hf_home = std::getenv("HF_HOME");
  const std::string hub_was = hub ? hub : "", hf_home_was = hf_home ? hf_home : "", home_was = home ? home : "";
  auto without_model = [&] {
    setenv("HF_HUB_CACHE", empty_cache.path().c_str(), 1);
    setenv("HF_HOME", empty_cache.path().c_str(), 1);
    setenv("HOME", empty_cache.path().c_str(), 1);
  };
  auto with_model = [&] {
    if (hub) setenv("HF_HUB_CACHE", hub_was.c_str(), 1); else unsetenv("HF_HUB_CACHE");
    if (hf_home) setenv("HF_HOME", hf_home_was.c_str(), 1); else unsetenv("HF_HOME");
    if (home) setenv("HOME", home_was.c_str(), 1); else unsetenv("HOME");
  };

  std::map<std::string, figures> fig;
  bool saved_lms = false;
  std::map<std::string, std::vector<std::vector<std::string>>> heard;
  std::map<std::string, std::vector<double>> totals;
  for (const char* pass : {"off", "on"}) {
    if (passes != "both" && passes != pass) continue;
    if (std::string(pass) == "off") without_model(); else with_model();
    int failures = 0;
    const auto begun = std::chrono::steady_clock::now();
    heard[pass] = host_pass(staged, set_dir, items, prompts, !saved_lms, work.path(), &failures, &totals[pass]);
    saved_lms = true;
    std::printf("host pass %s: %zu answers in %.0f s, %d failed\n", pass, items.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), failures);
  }
  with_model();
  if (with_baseline) {
    const auto begun = std::chrono::steady_clock::now();
    heard["pocketsphinx"] = baseline(set_dir, items, prompts, work.path());
    std::printf("pocketsphinx_batch: %zu answers in %.0f s (four at once)\n", items.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
  }
  for (const auto& [who, lists] : heard)
    for (std::size_t i = 0; i < items.size(); ++i) fig[who].add(items[i], lists[i], prompts[items[i].paper].words);
  std::printf("\n%-14s %14s %22s %26s\n", "recogniser", "WER right", "WER other prompt's", "AUC right vs other prompt's");
  for (const char* who : {"on", "off", "pocketsphinx"}) {
    if (!fig.count(who)) continue;
    const figures& f = fig[who];
    const char* name = std::string(who) == "on" ? "engine+network" : std::string(who) == "off" ? "engine (GMM)" : "pocketsphinx";
    std::printf("%-14s %8.3f (%4d) %16.3f (%4d) %26.3f\n", name, f.wer_right(), f.ref_right, f.wer_other(), f.ref_other,
                auc(f.pos, f.neg));
  }
  // The score: the totals of right answers against the other prompts' answers, and against the
  // share of the paper's key words that were said (answers without a total count as 0).
  for (const char* who : {"on", "off"}) {
    if (!totals.count(who)) continue;
    std::vector<double> pos, neg, all, truth;
    double sum_pos = 0, sum_neg = 0;
    int missing = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const double t = totals[who][i];
      missing += t < 0;
      const double v = t < 0 ? 0.0 : t;
      (items[i].right ? pos : neg).push_back(v);
      (items[i].right ? sum_pos : sum_neg) += v;
      all.push_back(v);
      truth.push_back(keys_said(key_words(prompts[items[i].paper]), items[i].said));
    }
    std::printf("score %-14s AUC right vs other prompt's %.3f, Spearman with the key words said %.3f; mean total right "
                "%.2f, other prompt's %.2f; %d answers without a total\n",
                std::string(who) == "on" ? "engine+network" : "engine (GMM)", auc(pos, neg), scorefit::spearman(all, truth),
                pos.empty() ? 0.0 : sum_pos / static_cast<double>(pos.size()),
                neg.empty() ? 0.0 : sum_neg / static_cast<double>(neg.size()), missing);
  }
  // A few of the right answers side by side.
  for (std::size_t i = 0, shown = 0; i < items.size() && shown < 6; ++i)
    if (items[i].right && items[i].file.find(".clean.") != std::string::npos) {
      ++shown;
      std::printf("\n%s\n  said:         %s\n", items[i].file.c_str(), join(items[i].said).c_str());
      if (heard.count("on")) std::printf("  network:      %s\n", join(heard["on"][i]).c_str());
      if (heard.count("off")) std::printf("  GMM:          %s\n", join(heard["off"][i]).c_str());
      if (heard.count("pocketsphinx")) std::printf("  pocketsphinx: %s\n", join(heard["pocketsphinx"][i]).c_str());
    }
  std::fflush(stdout);
  if (with_cost) {
    // Each in a process of its own: the engine keeps the speech model (or its absence) for the
    // process's life. The merged models are no longer written (the shipped setting): writing them
    // as text took about a sixth of a free answer's time.
    set_strategy(staged.home, "is_save_mergered_lm", "false");
    std::printf("\n");
    for (const char* pass : {"off", "on"}) {
      if (passes != "both" && passes != "none" && passes != pass) continue;
      const std::string file = work.path() + "/cost_" + pass;
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        if (!evalhost_test::hold_to_processors(threads)) std::fprintf(stderr, "evalhost_free_answer_bench: could not hold to %d processors\n", threads);
        if (std::string(pass) == "off") without_model(); else with_model();
        std::ofstream out(file);
        for (double r : cost_pass(staged, set_dir, items, prompts)) out << r << "\n";
        out.close();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      std::vector<double> ratios;
      std::ifstream in(file);
      for (double r; in >> r;) ratios.push_back(r);
      print_cost(std::string(pass) == "off" ? "without the model:" : "with the model:", ratios);
    }
  }
  return 0;
}
