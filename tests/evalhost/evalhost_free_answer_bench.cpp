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
// what was heard) over every answer: right, partly right (each clean right answer cut with sox at
// the word boundary nearest its middle, where the recognition heard the words on both sides as
// said: its first part and its second part, each against its own paper), another prompt's, and
// silent ones (faint noise, one a paper); the mean total of each kind and the off-topic verdicts
// (28676) the replies carry; then the cost: every right answer scored in this process
// through the engine interface, held to the first T processors it may use, its time against the
// audio's length (median and mean), with the model and without it.
//   evalhost_free_answer_bench [--set DIR] [--part held_out|fitting] [--limit N] [--threads T]
//                              [--neural on|off|both|none] [--clean] [--no-baseline] [--no-cost]
//                              [--list] [--parts N] [--rej-table FILE] [--fit-offtopic DIR]
//                              [--fit-table FILE] [--synthetic]
// DIR defaults to $XDG_CACHE_HOME/vek-realset (~/.cache/vek-realset); N limits the prompts;
// --clean takes only the clean takes; --neural runs one of the two host passes (none: only the
// cost); --list prints every answer's reply; --parts N cuts only the first N right answers (and
// makes N silent ones).
//
// The off-topic check of free answers: --rej-table writes every answer's rejection features (in this
// process, the model's hearing; --synthetic adds the score fitter's question set of espeak-ng
// answers, tools/scorefit/question_set.h) and prints the rules' shares of each kind: the engine's
// verdicts, the share of heard words outside the paper's reference answers at a few cuts and at
// the cut that rejects at most 2 % of the answers to the paper; --fit-offtopic DIR fits the model
// on that table (scorefit::fit_free_offtopic) into DIR/rej_svm_free.txt; --fit-table FILE fits it on
// another table (the committed fitting part's) and gives its shares on these answers.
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

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tests/engine/decode/submods/testutil/words_of.h"
#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/run_program.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/question_set.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/topic_answer.h"

namespace fs = std::filesystem;

namespace {

const char* const k_ps_model = "/usr/share/pocketsphinx/model/en-us";

// What an answer is: the prompt's whole reading against its own paper, the same against another
// prompt's paper, a part of the reading (cut at a word boundary) against its own paper, silence.
enum class answer_kind { right, other, part, silent };

struct item {
  std::size_t paper = 0;       // index into the prompts
  std::string file;            // the take's wav below the set's folder (or an absolute path)
  std::vector<std::string> said;
  bool right = false;
  answer_kind kind = answer_kind::other;
  double seconds = 0;
};

const char* kind_name(answer_kind k) {
  return k == answer_kind::right ? "right" : k == answer_kind::other ? "other" : k == answer_kind::part ? "part" : "silent";
}

std::string wav_path(const std::string& set_dir, const item& it) {
  return it.file.front() == '/' ? it.file : set_dir + "/wav/" + it.file;
}

// One host reply: the recognised words with their times (10 ms frames), the total (-1 without
// one) and the reply's code.
struct reply_of {
  std::vector<std::string> words;
  std::vector<std::pair<int, int>> frames;
  double total = -1.0, accuracy = -1.0, fluency = -1.0;
  std::string code;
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

std::string attr(const std::string& tag, const char* name) {
  const std::string key = std::string(" ") + name + "=\"";
  const std::size_t c = tag.find(key);
  return c == std::string::npos ? std::string() : tag.substr(c + key.size(), tag.find('"', c + key.size()) - c - key.size());
}

// The recognised words of a result (sentence marks and fillers left out), lower case; with
// frames, each word's first and last frame.
std::vector<std::string> heard_words(const std::string& xml, std::vector<std::pair<int, int>>* frames = nullptr) {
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
    if (frames) frames->emplace_back(std::atoi(attr(tag, "beg_pos").c_str()), std::atoi(attr(tag, "end_pos").c_str()));
  }
  return out;
}

// The total a reply carries (the recognised paper's root's "total_score", or the score named),
// -1 without one.
double reply_total(const std::string& xml, const std::string& name = "total_score") {
  const std::size_t at = xml.find(" " + name + "=\"");
  return at == std::string::npos ? -1.0 : std::atof(xml.c_str() + at + name.size() + 3);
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

// Every item through a staged host; the reply of each (no words for failures). save_lms: the
// paper's merged model is copied after its first item. A failure is an answer without a reply or
// with a code other than 0, silent answers (whose code is the audio check's) and off-topic
// verdicts (28676) left out.
std::vector<reply_of> host_pass(evalhost_test::staged_host& staged, const std::string& set_dir, const std::vector<item>& items,
                                std::vector<prompt>& prompts, bool save_lms, const std::string& work, int* failures) {
  std::vector<reply_of> out(items.size());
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
                                                                                  wav_path(set_dir, it), "topic", ""),
                                                       "1", "VekFreeAnswerBench"));
    if (!evalhost_test::pump_until([&] { return client.of("resultmark").size() > before; }, 300000)) {
      ++*failures;
      continue;
    }
    const evalhost_test::Received reply = client.of("resultmark")[before];
    out[i].code = reply.c("msgcode");
    if (out[i].code != "0" && out[i].code != "28676" && it.kind != answer_kind::silent) ++*failures;
    out[i].words = heard_words(reply.c("resultxml"), &out[i].frames);
    out[i].total = reply_total(reply.c("resultxml"));
    out[i].accuracy = reply_total(reply.c("resultxml"), "accuracy_score");
    out[i].fluency = reply_total(reply.c("resultxml"), "fluency_score");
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

// Matched pairs (said index, heard index) of a word alignment of least edits.
std::vector<std::pair<std::size_t, std::size_t>> matched(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
  const std::size_t n = said.size(), m = heard.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (said[i - 1] == heard[j - 1] ? 0 : 1)});
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = n, j = m; i > 0 && j > 0;) {
    if (said[i - 1] == heard[j - 1] && d[i][j] == d[i - 1][j - 1]) {
      out.emplace_back(i - 1, j - 1);
      --i;
      --j;
    } else if (d[i][j] == d[i - 1][j - 1] + 1) {
      --i;
      --j;
    } else if (d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

bool sox(const std::vector<std::string>& args) {
  std::vector<std::string> all{"sox"};
  all.insert(all.end(), args.begin(), args.end());
  return testutil::RunProgram(all) == 0;
}

// The partly right answers: each clean right answer whose recognition places a word boundary
// between two words heard as said, nearest the middle, cut there with sox (a quarter second of
// silence kept on each side): its first part and its second part, each against its own paper,
// said being the words before and after the boundary. Then one silent answer a paper (two
// seconds of faint noise). Written into work. A limit (not 0) keeps the first limit answers cut
// and as many silent ones.
std::vector<item> partial_and_silent(const std::string& set_dir, const std::vector<item>& items, const std::vector<reply_of>& heard,
                                     std::size_t papers, const std::string& work, std::size_t limit) {
  std::vector<item> out;
  for (std::size_t i = 0; i < items.size() && i < heard.size() && (!limit || out.size() < 2 * limit); ++i) {
    const item& it = items[i];
    if (it.kind != answer_kind::right || it.file.find(".clean.") == std::string::npos || it.said.size() < 2) continue;
    const reply_of& r = heard[i];
    if (r.frames.size() != r.words.size()) continue;
    const auto pairs = matched(it.said, r.words);
    std::size_t best = 0;
    double cut = -1;
    for (std::size_t p = 1; p < pairs.size(); ++p) {
      if (pairs[p].first != pairs[p - 1].first + 1 || pairs[p].second != pairs[p - 1].second + 1) continue;
      const std::size_t k = pairs[p].first;  // the second part starts with said[k]
      const double half = static_cast<double>(it.said.size()) / 2;
      if (cut < 0 || std::abs(k - half) < std::abs(best - half)) {
        best = k;
        cut = (r.frames[pairs[p - 1].second].second + r.frames[pairs[p].second].first) / 200.0;  // frames of 10 ms, midway
      }
    }
    if (cut <= 0) continue;
    const std::string base = work + "/part_" + std::to_string(i);
    const std::string source = wav_path(set_dir, it);
    item first = it, second = it;
    first.kind = second.kind = answer_kind::part;
    first.right = second.right = false;
    first.file = base + "_a.wav";
    second.file = base + "_b.wav";
    first.said.assign(it.said.begin(), it.said.begin() + static_cast<std::ptrdiff_t>(best));
    second.said.assign(it.said.begin() + static_cast<std::ptrdiff_t>(best), it.said.end());
    const std::string at = std::to_string(cut);
    if (!sox({source, first.file, "trim", "0", "=" + at, "pad", "0", "0.25"}) ||
        !sox({source, second.file, "trim", "=" + at, "pad", "0.25", "0"})) {
      std::fprintf(stderr, "evalhost_free_answer_bench: sox could not cut %s\n", it.file.c_str());
      continue;
    }
    first.seconds = cut + 0.25;
    second.seconds = it.seconds - cut + 0.25;
    out.push_back(first);
    out.push_back(second);
  }
  const std::string silent = work + "/silent.wav";
  if (!sox({"-n", "-r", "16000", "-b", "16", "-c", "1", silent, "synth", "2", "whitenoise", "vol", "0.002"})) {
    std::fprintf(stderr, "evalhost_free_answer_bench: sox could not make the silent answer\n");
    return out;
  }
  for (std::size_t p = 0; p < papers && (!limit || p < limit); ++p) {
    item s;
    s.paper = p;
    s.file = silent;
    s.kind = answer_kind::silent;
    s.seconds = 2;
    out.push_back(s);
  }
  return out;
}

// ---- The off-topic check of free answers ---------------------------------------------------------


// The staged home's topic unit with the off-topic check in its chain: the exception checks after
// the features, the rejection features listed, stra_nonsense_base over the package's model svm_res.
// Enciphered as the package ships units.
bool stage_offtopic_chain(pexapi_test::engine_home& home, const std::string& svm_res) {
  std::string text = scorefit_road::topic_unit_without_checks(
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/category/topic.cfu"));
  const std::string chain = "\nvalue = textproc|speechproc|decinvoke|featextract|scorecalc|outputctl\n";
  const std::size_t at = text.find(chain);
  if (at != std::string::npos)
    text.replace(at, chain.size(), "\nvalue = textproc|speechproc|decinvoke|featextract|exceptcheck|scorecalc|outputctl\n");
  if (at == std::string::npos || text.find("\nrej_eftr_list =") == std::string::npos) {
    std::fprintf(stderr, "evalhost_free_answer_bench: the topic unit has no chain to add the checks to\n");
    return false;
  }
  const std::size_t rej2 = text.find("\nrej_eftr_list =");
  text.replace(rej2 + 1, text.find('\n', rej2 + 1) - rej2 - 1, std::string("rej_eftr_list = ") + scorefit::k_free_offtopic_features);
  text += "\n[module\\exceptcheck\\sub_module]\nvalue = abnormal_reading\n\n[module\\exceptcheck\\abnormal_reading]\nstrategy = "
          "stra_nonsense_base\n\n[module\\exceptcheck\\abnormal_reading\\stra_nonsense_base]\nsvm_res = " + svm_res +
          "\nppr_svm_res = rej_svm_res_1\nsvm_threshold = -100\nis_check_read_title = false\nanswer_hit_threshold = 0.5\n"
          "title_hit_threshold = 0.6\n";
  testutil::WriteText((home.root / "cfg" / "category" / "topic.cfu").string(),
                      encipher_for_engine(text, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest));
  return true;
}

// The share of the heard words outside the vocabulary (1 when nothing was heard).
double outside_share(const std::vector<std::string>& heard, const std::vector<std::string>& vocabulary) {
  if (heard.empty()) return 1.0;
  const std::set<std::string> v(vocabulary.begin(), vocabulary.end());
  int outside = 0;
  for (const std::string& w : heard) outside += !v.count(w);
  return static_cast<double>(outside) / static_cast<double>(heard.size());
}

// One row of the off-topic table: the answer's rejection features, its kind ("answer_kind": 0
// right, 1 another prompt's, 2 partly right; "synthetic" 1 for espeak-ng's), the exception the
// engine answered.
using rej_row = std::map<std::string, double>;

// The answers' rejection features in this process on the staged home (the chain staged as above):
// the real answers (silence left out) and, with synthetic, the question set's espeak-ng answers
// (answers and readings of the question on-topic, another topic's answers off-topic).
std::vector<rej_row> rej_pass(evalhost_test::staged_host& staged, const std::string& set_dir, const std::vector<item>& items,
                              const std::vector<prompt>& prompts, bool synthetic) {
  std::vector<rej_row> rows;
  pexapi_test::pexapi_lib pxe(staged.home.root / "bin" / "libPexapi.so");
  if (const int rc = pxe.pxeInitialize(nullptr)) {
    std::fprintf(stderr, "evalhost_free_answer_bench: the engine did not start in process (%d)\n", rc);
    return rows;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const item& it = items[i];
    if (it.kind == answer_kind::silent) continue;
    rej_row r;
    if (!scorefit_road::topic_answer(pxe, prompts[it.paper].paper, testutil::ReadText(wav_path(set_dir, it)), &r)) continue;
    r["answer_kind"] = static_cast<double>(it.kind);
    r["item"] = static_cast<double>(i);
    r["network"] = r.count(netev::k_heard_words_attr) ? 1 : 0;
    r.erase(netev::k_heard_words_attr);
    rows.push_back(r);
  }
  if (synthetic) {
    const std::vector<scorefit::question_answer> set = scorefit::question_set();
    std::map<int, std::string> papers;
    for (const scorefit::question_answer& a : set) {
      std::string& paper = papers[a.paper];
      if (paper.empty()) paper = trc_test::compile_topic(pxe, scorefit::question_paper_text(scorefit::k_question_topic_list[a.paper]));
      const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("question_road") / (a.recording + ".wav"));
      if (paper.empty() || wav.empty()) {
        std::fprintf(stderr, "evalhost_free_answer_bench: no synthetic answer %s (target espeak_fixtures)\n", a.recording.c_str());
        continue;
      }
      rej_row r;
      if (!scorefit_road::topic_answer(pxe, paper, wav, &r)) continue;
      // The share of the words heard that no reference answer of the paper holds.
      const scorefit::question_topic& t = scorefit::k_question_topic_list[a.paper];
      trc_test::item_events ev;
      const std::vector<std::string> heard = heard_words(trc_test::evaluate(pxe, paper, wav, &ev));
      r["oov_share"] = outside_share(heard, trc_test::words_of(std::string(t.references[0]) + " " + t.references[1]));
      r["answer_kind"] = a.kind == scorefit::question_kind::offtopic ? 1 : 0;
      r["synthetic"] = 1;
      r["network"] = r.count(netev::k_heard_words_attr) ? 1 : 0;
      r.erase(netev::k_heard_words_attr);
      rows.push_back(r);
    }
  }
  pxe.pxeUninitialize();
  return rows;
}

double offtopic_value(const scorefit::svc_model& m, const rej_row& r) {
  std::vector<double> v;
  for (const std::string& f : m.names) v.push_back(r.count(f) ? r.at(f) : 0.0);
  return m.value(v);
}

// Shares of each kind found off-topic (the engine's 28676 when engine, else the model's value at
// or below 0), real and synthetic apart.
void print_offtopic(const char* what, const std::vector<rej_row>& rows, const scorefit::svc_model* m) {
  for (int synthetic = 0; synthetic < 2; ++synthetic) {
    int n[3] = {0, 0, 0}, off[3] = {0, 0, 0};
    for (const rej_row& r : rows) {
      if ((r.count("synthetic") ? 1 : 0) != synthetic) continue;
      const int k = static_cast<int>(r.at("answer_kind"));
      ++n[k];
      off[k] += m ? offtopic_value(*m, r) <= 0.0 : r.at("exception") == 28676;
    }
    if (n[0] + n[1] + n[2] == 0) continue;
    std::printf("off-topic %s, %s answers: right %d of %d, partly right %d of %d, other prompt's %d of %d\n", what,
                synthetic ? "synthetic" : "real", off[0], n[0], off[2], n[2], off[1], n[1]);
  }
}

// The rule on the words heard: off-topic when at least a share t of them lie outside the paper's
// reference answers. Its shares of each kind for a few t, and the least t (of the heard shares'
// values) that rejects at most 2 % of the answers to the paper (right and partly right, real and
// synthetic together).
void print_oov_rule(const std::vector<rej_row>& rows) {
  std::vector<double> on;
  for (const rej_row& r : rows)
    if (r.count("oov_share") && r.at("answer_kind") != 1) on.push_back(r.at("oov_share"));
  if (on.empty()) return;
  std::sort(on.begin(), on.end());
  const std::size_t allowed = static_cast<std::size_t>(std::floor(0.02 * static_cast<double>(on.size())));
  // Rejecting at t rejects every on-topic share at or above t: t just above the (allowed+1)-th largest.
  const double fitted = std::min(1.0, on[on.size() - 1 - std::min(allowed, on.size() - 1)] + 1e-6);
  std::vector<double> cuts{0.5, 0.7, 0.9, 1.0};
  if (std::find(cuts.begin(), cuts.end(), fitted) == cuts.end()) cuts.push_back(fitted);
  for (const double t : cuts) {
    for (int synthetic = 0; synthetic < 2; ++synthetic) {
      int n[3] = {0, 0, 0}, off[3] = {0, 0, 0};
      for (const rej_row& r : rows) {
        if ((r.count("synthetic") ? 1 : 0) != synthetic || !r.count("oov_share")) continue;
        const int k = static_cast<int>(r.at("answer_kind"));
        ++n[k];
        off[k] += r.at("oov_share") >= t;
      }
      if (n[0] + n[1] + n[2] == 0) continue;
      std::printf("off-topic rule, heard words outside the references at least %.3f%s, %s answers: right %d of %d, partly "
                  "right %d of %d, other prompt's %d of %d\n",
                  t, t == fitted ? " (fitted)" : "", synthetic ? "synthetic" : "real", off[0], n[0], off[2], n[2], off[1], n[1]);
    }
  }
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
      if (items[i].paper == p && (items[i].kind == answer_kind::right || items[i].kind == answer_kind::other)) {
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
  std::size_t limit = 0, parts_limit = 0;
  int threads = 2;
  bool with_baseline = true, with_cost = true;
  std::string passes = "both";
  bool clean_only = false, list_answers = false, synthetic = false;
  std::string rej_table, fit_dir, fit_table;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--set" && i + 1 < argc) set_dir = argv[++i];
    else if (a == "--part" && i + 1 < argc) part = argv[++i];
    else if (a == "--limit" && i + 1 < argc) limit = static_cast<std::size_t>(std::atoi(argv[++i]));
    else if (a == "--threads" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-baseline") with_baseline = false;
    else if (a == "--no-cost") with_cost = false;
    else if (a == "--clean") clean_only = true;
    else if (a == "--list") list_answers = true;
    else if (a == "--parts" && i + 1 < argc) parts_limit = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    else if (a == "--synthetic") synthetic = true;
    else if (a == "--rej-table" && i + 1 < argc) rej_table = argv[++i];
    else if (a == "--fit-offtopic" && i + 1 < argc) fit_dir = argv[++i];
    else if (a == "--fit-table" && i + 1 < argc) fit_table = argv[++i];
    else if (a == "--neural" && i + 1 < argc) passes = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--set DIR] [--part held_out|fitting] [--limit N] [--threads T] [--neural on|off|both|none] "
                           "[--clean] [--no-baseline] [--no-cost] [--list] [--parts N] [--rej-table FILE] "
                           "[--fit-offtopic DIR] [--fit-table FILE] [--synthetic]\n",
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
      it.kind = answer_kind::right;
      items.push_back(it);
      it.paper = other;
      it.right = false;
      it.kind = answer_kind::other;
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
  // The papers are compiled in a process of its own: the cost passes below start the engine in
  // processes forked from this one.
  std::vector<std::string> texts;
  for (const auto& p : prompts) texts.push_back(topic_text(p));
  const std::vector<std::string> papers =
      trc_test::compile_topics_apart(staged.home.root / "bin" / "libPexapi.so", texts, work.path());
  if (papers.empty()) {
    std::fprintf(stderr, "evalhost_free_answer_bench: the engine did not start\n");
    return 1;
  }
  for (std::size_t t = 0; t < prompts.size(); ++t) {
    prompts[t].paper = papers[t];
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
  std::map<std::string, std::vector<reply_of>> replies;
  std::vector<const char*> run;
  for (const char* pass : {"off", "on"})
    if (passes == "both" || passes == pass) run.push_back(pass);
  auto host_passes = [&](const std::vector<item>& these, std::size_t from, const char* what) {
    for (const char* pass : run) {
      if (std::string(pass) == "off") without_model(); else with_model();
      int failures = 0;
      const auto begun = std::chrono::steady_clock::now();
      std::vector<reply_of> got = host_pass(staged, set_dir, these, prompts, !saved_lms, work.path(), &failures);
      saved_lms = true;
      std::vector<reply_of>& all = replies[pass];
      all.resize(from);
      all.insert(all.end(), got.begin(), got.end());
      std::printf("host pass %s%s: %zu answers in %.0f s, %d failed\n", pass, what, these.size(),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), failures);
    }
  };
  host_passes(items, 0, "");
  // The partly right and the silent answers, through the same passes after the whole ones.
  const std::size_t whole = items.size();
  std::vector<item> extra = partial_and_silent(set_dir, items, replies.count("on") ? replies["on"] : replies["off"], prompts.size(),
                                               work.path(), parts_limit);
  if (!extra.empty()) {
    host_passes(extra, whole, " (parts and silence)");
    items.insert(items.end(), extra.begin(), extra.end());
  }
  with_model();
  if (!rej_table.empty() || !fit_dir.empty() || !fit_table.empty()) {
    // The rejection features of every answer in a process of its own (with the model), the chain
    // staged with the checks (the read-aloud model standing in for the off-topic one, its bound at
    // the lowest the option takes so that it refuses nothing: only the features are read).
    if (!stage_offtopic_chain(staged.home, "rej_svm")) return 1;
    const std::string table = rej_table.empty() ? work.path() + "/rej.tsv" : rej_table;
    std::fflush(stdout);
    const auto begun = std::chrono::steady_clock::now();
    if (const pid_t child = fork(); child == 0) {
      std::string text;
      std::size_t n = 0;
      for (const rej_row& r : rej_pass(staged, set_dir, items, prompts, synthetic)) text += scorefit::rej_table_line(n++, r);
      testutil::WriteText(table, text);
      _exit(0);
    } else {
      int status = 0;
      waitpid(child, &status, 0);
    }
    std::vector<bool> found;
    const std::string text = testutil::ReadText(table);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::vector<rej_row> rows;
    for (rej_row& r : scorefit::read_rej_table(text, lines, &found))
      if (r.count("answer_kind") && r.count("exception")) rows.push_back(std::move(r));
    std::printf("off-topic features: %zu answers in %.0f s\n", rows.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    for (rej_row& r : rows)
      if (r.count("item") && replies.count("on")) {
        const std::size_t i = static_cast<std::size_t>(r.at("item"));
        r["oov_share"] = outside_share(replies["on"][i].words, prompts[items[i].paper].words);
      }
    if (!rej_table.empty()) {  // again, with the real answers' heard-word shares
      std::string again;
      std::size_t n = 0;
      for (const rej_row& r : rows) again += scorefit::rej_table_line(n++, r);
      testutil::WriteText(rej_table, again);
    }
    print_offtopic("through the engine", rows, nullptr);
    print_oov_rule(rows);
    if (!fit_table.empty()) {  // the model fitted on another table (the fitting part's), on these answers
      const std::string other = testutil::ReadText(fit_table);
      std::vector<bool> seen;
      const scorefit::svc_model m = scorefit::fit_free_offtopic(
          scorefit::read_rej_table(other, static_cast<std::size_t>(std::count(other.begin(), other.end(), '\n')), &seen));
      if (m.coef.empty()) {
        std::fprintf(stderr, "evalhost_free_answer_bench: no off-topic model fitted on %s\n", fit_table.c_str());
        return 1;
      }
      print_offtopic("the model of the given table", rows, &m);
    }
    if (!fit_dir.empty()) {
      const scorefit::svc_model m = scorefit::fit_free_offtopic(rows);
      if (m.coef.empty()) {
        std::fprintf(stderr, "evalhost_free_answer_bench: no off-topic model fitted\n");
        return 1;
      }
      fs::create_directories(fit_dir);
      testutil::WriteText(fit_dir + "/rej_svm_free.txt",
                          scorefit::free_offtopic_file(m));
      print_offtopic("the fitted model", rows, &m);
    }
  }
  std::map<std::string, std::vector<std::vector<std::string>>> heard;
  for (const auto& [who, list] : replies)
    for (const reply_of& r : list) heard[who].push_back(r.words);
  if (with_baseline) {
    const auto begun = std::chrono::steady_clock::now();
    heard["pocketsphinx"] = baseline(set_dir, items, prompts, work.path());
    std::printf("pocketsphinx_batch: %zu answers in %.0f s (four at once)\n", whole,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
  }
  for (const auto& [who, lists] : heard)
    for (std::size_t i = 0; i < whole; ++i) fig[who].add(items[i], lists[i], prompts[items[i].paper].words);
  std::printf("\n%-14s %14s %22s %26s\n", "recogniser", "WER right", "WER other prompt's", "AUC right vs other prompt's");
  for (const char* who : {"on", "off", "pocketsphinx"}) {
    if (!fig.count(who)) continue;
    const figures& f = fig[who];
    const char* name = std::string(who) == "on" ? "engine+network" : std::string(who) == "off" ? "engine (GMM)" : "pocketsphinx";
    std::printf("%-14s %8.3f (%4d) %16.3f (%4d) %26.3f\n", name, f.wer_right(), f.ref_right, f.wer_other(), f.ref_other,
                auc(f.pos, f.neg));
  }
  // The score: the totals of right answers against the other prompts' answers, and against the
  // share of the paper's key words that were said over every answer (answers without a total
  // count as 0); the mean total and the off-topic verdicts (28676) of each kind of answer. The
  // answers without a total are counted by kind: the whole ones on the first line.
  for (const char* who : {"on", "off"}) {
    if (!replies.count(who)) continue;
    std::vector<double> pos, neg, all, truth;
    std::map<answer_kind, double> sum;
    std::map<answer_kind, int> count, offtopic;
    int missing = 0, part_missing = 0, silent_missing = 0, silent_28673 = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const reply_of& r = replies[who][i];
      const answer_kind k = items[i].kind;
      if (r.total < 0) ++(k == answer_kind::silent ? silent_missing : k == answer_kind::part ? part_missing : missing);
      silent_28673 += k == answer_kind::silent && r.code == "28673";
      const double v = r.total < 0 ? 0.0 : r.total;
      if (k == answer_kind::right) pos.push_back(v);
      if (k == answer_kind::other) neg.push_back(v);
      sum[k] += v;
      ++count[k];
      offtopic[k] += r.code == "28676";
      all.push_back(v);
      truth.push_back(keys_said(key_words(prompts[items[i].paper]), items[i].said));
    }
    auto mean = [&](answer_kind k) { return count[k] ? sum[k] / count[k] : 0.0; };
    const char* name = std::string(who) == "on" ? "engine+network" : "engine (GMM)";
    std::printf("score %-14s AUC right vs other prompt's %.3f, Spearman with the key words said %.3f; mean total right "
                "%.2f, other prompt's %.2f; %d answers without a total\n",
                name, auc(pos, neg), scorefit::spearman(all, truth), mean(answer_kind::right), mean(answer_kind::other),
                missing);
    std::printf("score %-14s partly right %d, mean total %.2f, %d without a total; silent %d, mean total %.2f, %d answered 28673, "
                "%d without a total\n",
                name, count[answer_kind::part], mean(answer_kind::part), part_missing, count[answer_kind::silent],
                mean(answer_kind::silent), silent_28673, silent_missing);
    std::printf("off-topic %-10s right %d of %d, partly right %d of %d, other prompt's %d of %d answered 28676\n", name,
                offtopic[answer_kind::right], count[answer_kind::right], offtopic[answer_kind::part], count[answer_kind::part],
                offtopic[answer_kind::other], count[answer_kind::other]);
  }
  if (list_answers)
    for (std::size_t i = 0; i < items.size(); ++i)
      for (const auto& [who, list] : replies)
        std::printf("answer %zu %s %s on p%zu: code %s total %.2f (accuracy %.2f, fluency %.2f) keys said %.2f; said \"%s\" "
                    "heard \"%s\"\n",
                    i, who.c_str(), kind_name(items[i].kind), items[i].paper, list[i].code.c_str(), list[i].total,
                    list[i].accuracy, list[i].fluency,
                    keys_said(key_words(prompts[items[i].paper]), items[i].said), join(items[i].said).c_str(),
                    join(list[i].words).c_str());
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
