#pragma once
// Tests and measuring programs only: a long reading of other texts and one staged host that scores
// it. The reading is the clean takes of the real-speech set's prompts of one part (fitting or
// held-out), every other prompt, one after another; the read_chapter paper it answers is made of
// the prompts between them (up to 420 words). `score_once` starts a staged host for one answer on
// the processors the calling process may use; `without_the_network` takes the speech network's
// resource out of a staged home (a package without it); `sentence_paper` is a prompt's own
// read-aloud paper; `short_prompts` and `other_text` pick the short readings and another text for
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/real_set.h"

namespace evalhost_test {

using namespace scorefit;

// The reading (wav bytes, at least `seconds` long) and the paper of other prompts it answers.
struct wrong_reading {
  std::string wav, paper;
  double seconds = 0;
  int prompts_read = 0, prompts_in_paper = 0;
};

// With `own_texts` the same prompts are read and the paper holds their own texts (a right reading of
// the chapter, whole prompts up to 420 words; a prompt with a word the staged dictionary lacks is
// left out).
inline wrong_reading make_wrong_reading(double seconds, const std::string& scratch, bool held_out = false,
                                        bool own_texts = false) {
  wrong_reading out;
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  std::vector<std::int16_t> samples;
  std::string text;
  std::vector<std::string> words;
  int taken = 0;
  bool full = false;
  for (const real_prompt& p : all) {
    if (p.held_out != held_out || p.words.empty()) continue;
    // Every other prompt is read; the ones between make the paper.
    const bool read = taken++ % 2 == 0;
    if (read) {
      if (full || samples.size() >= seconds * 16000 || (own_texts && words.size() >= 420)) continue;
      if (own_texts) {
        std::vector<std::string> missing;
        paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), p.words, &missing);
        if (!missing.empty()) continue;
      }
      std::vector<std::int16_t> take;
      if (!wav_samples(real_take_wav(k_real_sounds, p, real_take{}, scratch), &take)) continue;
      // A right reading holds whole prompts within the length.
      if (own_texts && samples.size() + take.size() > seconds * 16000) {
        full = true;
        continue;
      }
      samples.insert(samples.end(), take.begin(), take.end());
      ++out.prompts_read;
    }
    if (read == own_texts && (own_texts || words.size() < 420)) {
      std::vector<std::string> missing;
      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), p.words, &missing);
      if (!missing.empty()) continue;
      std::string sentence;
      for (const std::string& w : p.words) sentence += (sentence.empty() ? "" : " ") + w;
      sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
      text += (text.empty() ? "" : " ") + sentence + ".";
      words.insert(words.end(), p.words.begin(), p.words.end());
      ++out.prompts_in_paper;
    }
  }
  if (samples.size() > static_cast<std::size_t>(seconds * 16000)) samples.resize(static_cast<std::size_t>(seconds * 16000));
  out.seconds = static_cast<double>(samples.size()) / 16000;
  out.wav = wav_bytes(samples);
  out.paper = paper_fixture::make_paper("[content]\n" + text + "\n" +
                                        paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), words));
  return out;
}

struct verdict {
  int code = -1;
  double total = -1;
  double wall_s = 0;
  bool answered = false;
  std::string root;  // the recognised paper's root tag: the answer's scores and verdict
};

inline double total_of(const std::string& xml) {
  std::smatch m;
  if (!std::regex_search(xml, m, std::regex("total_score=\"([-0-9.]+)\""))) return -1;
  return std::atof(m[1].str().c_str());
}

// One staged host started for this answer alone, on the processors this process may use.
inline verdict score_once(const std::string& paper, const std::string& wav,
                          const std::function<void(const evalhost_test::staged_host&)>& prepare = {},
                          const std::string& category = "read_chapter") {
  verdict v;
  evalhost_test::staged_host staged;
  if (prepare) prepare(staged);
  testutil::WriteText(staged.paper, paper);
  testutil::WriteText(staged.wave, wav);
  evalhost_test::Peer client("VekBusyMachineClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekBusyMachineClient", "false", "false"});
  if (pid == 0) return v;
  if (!evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 600000)) {
    ADD_FAILURE() << "the host did not start\n" << staged.home.all_logs();
    return v;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  const auto sent = std::chrono::steady_clock::now();
  win::SendCopyDataText(host, evalhost_test::Request("1", "domark",
                                                     evalhost_test::MarkContent(staged.paper, staged.wave, category, ""),
                                                     "1", "VekBusyMachineClient"));
  v.answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 1200000);
  v.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (v.answered) {
    const evalhost_test::Received reply = client.of("resultmark")[0];
    v.code = std::atoi(reply.c("msgcode").c_str());
    const std::string xml = reply.c("resultxml");
    v.total = total_of(xml);
    const std::size_t rec = xml.find("<rec_paper");
    const std::size_t at = rec == std::string::npos ? rec : xml.find('<', xml.find('>', rec) + 1);
    if (at != std::string::npos) v.root = xml.substr(at, xml.find('>', at) - at + 1);
  } else {
    ADD_FAILURE() << "no answer\n" << staged.home.all_logs();
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 120000));
  return v;
}


// The package without the speech network's resource: the staged home's resource list without it.
inline void without_the_network(const staged_host& staged) {
  const std::string unit = (staged.home.root / "cfg" / "pexares.cfu").string();
  std::string text = testutil::ReadText(unit);
  const std::size_t at = text.find("[resource\\en\\w2v_model]");
  ASSERT_NE(at, std::string::npos) << "the shipped resource list names the speech network";
  const std::size_t end = text.find("mode = 5", at);
  ASSERT_NE(end, std::string::npos);
  text.erase(at, end + 8 - at);
  testutil::WriteText(unit, text);
}

// A prompt's own read-aloud paper ("[content]", its words as a sentence); empty when a word has no
// reading in the staged dictionary.
inline std::string sentence_paper(const real_prompt& p) {
  std::vector<std::string> missing;
  const std::string vocabulary =
      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), p.words, &missing);
  if (!missing.empty() || p.words.empty()) return {};
  std::string sentence;
  for (const std::string& w : p.words) sentence += (sentence.empty() ? "" : " ") + w;
  sentence += ".";
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  return paper_fixture::make_paper("[content]\n" + sentence + "\n" + vocabulary);
}

// The prompts of a part the short readings take: five words or more, each with its own paper.
inline std::vector<const real_prompt*> short_prompts(const std::vector<real_prompt>& all, bool held_out) {
  std::vector<const real_prompt*> out;
  for (const real_prompt& p : all)
    if (p.held_out == held_out && p.words.size() >= 5 && !sentence_paper(p).empty()) out.push_back(&p);
  return out;
}

// The first prompt from `from` on (round the list) that shares fewer than half of its words with
// `read`: another text, as the real-speech set's off-topic answers (neighbouring prompts often
// differ by a word or two, "the channel" for "your conference", which is a misreading); null when
// none does.
inline const real_prompt* other_text(const std::vector<const real_prompt*>& picked, std::size_t from,
                                     const real_prompt& read) {
  for (std::size_t k = 0; k < picked.size(); ++k) {
    const real_prompt* q = picked[(from + k) % picked.size()];
    if (q == &read) continue;
    int shared = 0;
    for (const std::string& w : q->words) shared += std::find(read.words.begin(), read.words.end(), w) != read.words.end();
    if (2 * shared < static_cast<int>(q->words.size())) return q;
  }
  return nullptr;
}

}  // namespace evalhost_test
