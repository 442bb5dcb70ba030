// The recognition pass's figures on the shipped chain (textproc, speechproc, decinvoke with
// "on_1st_fa|on_1st_rec", empty, outputctl) over espeak-ng readings:
//  - the score fitter's sentences (tools/scorefit/answer_set.h), each substituted or inserted
//    answer paired with the sentence's clean reading: a substituted word's gwpp below the clean
//    reading's, an insertion lowering the gwpp around the place it went in or raising the share
//    of bad-gwpp phones (below -3, or heard as missing);
//  - minimal pairs ("Please say think again." read with "sink"): the expected phone's one-best
//    names the spoken phone, and the clean reading keeps its own;
//  - the share of the clean readings' phones whose one-best is their own;
//  - what the sentence error-ratio check ("clr") sees: replaced and out-of-time word shares.
// A word's gwpp is the mean of its phones' (0 for a word heard as missing, which therefore never
// counts as lowered). The figures are printed as "recfig:" lines; the checks
// pin the levels reached (the goals are in docs/performance.md). The short form (the first 8
// sentences and 12 pairs) runs by default, the full form (40 and 40) under the label "slow".
// Diagnostics: RECFIG_DUMP=1 prints every phone of the pairs' readings (content>one-best(gwpp
// frames)); RECFIG_ONLY=<answer index> reads only that answer of the set (and the clean ones);
// RECFIG_MODEL=<file of the staged "en" package> recognises with another model (am_en_us.hmm,
// the context-dependent one of a build with VEK_ACMODEL_CD).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "engine/text/textproc/module/tree_values.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"

namespace {

using decinvoke_test::decinvoke_chain;

struct phone_row {
  std::string content, best;
  float gwpp = 0.0f;
  std::int32_t beg = 0, end = 0;
};
struct word_row {
  std::string content;
  std::int32_t dp = -1, end = 0, video_end = 0;
  float gwpp = 0.0f;  // the mean of its phones'
  std::vector<phone_row> phones;
};
struct reading {
  bool ok = false;
  std::vector<word_row> words;
};

double g_seconds = 0.0;
int g_readings = 0;

// The recognition paper's words (kind 1) of one reading of text; ok false when the chain failed or
// hung no paper.
reading recognise(const std::string& text, const std::vector<std::int16_t>& speech) {
  reading out;
  const auto t0 = std::chrono::steady_clock::now();
  decinvoke_chain c;
  if (const char* other = std::getenv("RECFIG_MODEL"); other && *other && c.pack) {
    c.model = search_test::staged_model(other);
    c.pack->resources["hmm_main"] = c.model.get();
  }
  if (!c.model) return out;
  textproc_test::world& w = c.s.w;
  w.put_paper("[content]" + text + "\n" + search_test::vocabulary_element(scorefit::words_of(text)));
  if (c.open() != 0 || c.s.chain.process(1000, 0) != 0) return out;
  DOMElement* item = w.data->current_item();
  // A quarter second of silence on each side, as the score fitter's road pads its answers.
  std::vector<std::int16_t> samples(4000, 0);
  samples.insert(samples.end(), speech.begin(), speech.end());
  samples.insert(samples.end(), 4000, 0);
  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    if (alloc_pooled(&w.heap, &buffer) != 0) return out;
    if (put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer) != 0) return out;
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  if (c.s.chain.process(1000, 0) != 0 || c.s.chain.process(1000, 1) != 0) return out;
  DOMElement* hung = w.data->find_by_path("rec_paper", item);
  paper_info_mgr_i* rec = hung ? w.data->get_paper_info(hung) : nullptr;
  DOMElement* root = rec ? rec->get_root() : nullptr;
  if (!root) return out;
  const int words = rec->count_descendants(root, "word", 1);
  for (int i = 0; i < words; ++i) {
    DOMElement* wn = rec->get_descendant(root, i, "word", 1);
    word_row r;
    get_private_attr_text("content", wn, &r.content);
    get_heap_value("dp_message", wn, &r.dp);
    get_heap_value("end_pos", wn, &r.end);
    get_heap_value("video_end", wn, &r.video_end);
    float sum = 0.0f;
    for (DOMElement* p = rec->first_at_level(wn, "phone", 1); p; p = rec->next_of_kind(p, 1, wn)) {
      phone_row ph;
      get_private_attr_text("content", p, &ph.content);
      get_private_attr_text("first_best", p, &ph.best);
      get_private_attr_float("gwpp", p, nullptr, &ph.gwpp);
      get_heap_value("beg_pos", p, &ph.beg);
      get_heap_value("end_pos", p, &ph.end);
      sum += ph.gwpp;
      r.phones.push_back(ph);
    }
    if (!r.phones.empty()) r.gwpp = sum / static_cast<float>(r.phones.size());
    for (char& ch : r.content) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out.words.push_back(std::move(r));
  }
  c.s.chain.close();
  out.ok = true;
  g_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ++g_readings;
  return out;
}

// The spoken words of an answer's SSML ("<speak>w w <break .../> w </speak>"), pauses left out.
std::vector<std::string> spoken_words(const std::string& ssml) {
  std::vector<std::string> out;
  std::string body = ssml;
  for (const char* tag : {"<speak>", "</speak>"})
    if (const auto at = body.find(tag); at != std::string::npos) body.erase(at, std::string(tag).size());
  std::string cur;
  bool in_tag = false;
  for (char ch : body + " ") {
    if (ch == '<') in_tag = true;
    if (!in_tag && ch != ' ') cur += ch;
    if (ch == '>') in_tag = false;
    if ((ch == ' ' || ch == '<') && !cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

std::vector<std::int16_t> answer_speech(std::size_t index) {
  const std::string wav =
      espeak_fixture::read_bytes(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(index) + ".wav"));
  std::vector<std::int16_t> s;
  if (wav.size() > 44) {
    s.resize((wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
  }
  return s;
}

// The words of a reading as "content/dp@end".
std::string describe(const reading& r) {
  std::string out;
  for (const word_row& w : r.words) out += " " + w.content + "/" + std::to_string(w.dp) + "@" + std::to_string(w.end);
  return out;
}

double share(int hits, int total) { return total > 0 ? static_cast<double>(hits) / total : 0.0; }

// What a set of readings of the scorefit sentences gives.
struct sentence_figures {
  int substituted = 0, substituted_lower = 0;  // substituted words; those below the clean reading's gwpp
  int inserted = 0, inserted_lower = 0;        // insertions; those lowering the gwpp around them
  int inserted_either = 0;                     // those lowering it or raising the reading's bad-gwpp ratio
  int clean_phones = 0, clean_own = 0;         // phones of clean readings; those whose one-best is their own
  int clean_words = 0, clean_replaced = 0, clean_late = 0;  // what "clr" counts on clean readings
  int edited_words = 0, edited_replaced = 0, edited_late = 0;
};

// The gwpp around an insertion before paper word i: the lower of the words before and after it.
float around(const reading& r, std::size_t i) {
  float g = i < r.words.size() ? r.words[i].gwpp : 0.0f;
  if (i > 0 && i - 1 < r.words.size()) g = std::min(g, r.words[i - 1].gwpp);
  return g;
}

// The share of the paper's phones heard as missing or with gwpp below -3 (as the fixed-text
// feature "gwpp_bad_ratio" counts them).
double bad_ratio(const reading& r) {
  int bad = 0, all = 0;
  for (const word_row& w : r.words)
    for (const phone_row& p : w.phones) {
      ++all;
      bad += w.dp == 16 || p.gwpp < -3.0f;
    }
  return share(bad, all);
}

void count_clr(const reading& r, int* words, int* replaced, int* late) {
  for (const word_row& w : r.words) {
    ++*words;
    *replaced += w.dp == 128;
    *late += w.dp == 0 && static_cast<long long>(w.end) * 10 > w.video_end;
  }
}

sentence_figures measure_sentences(int sentences) {
  sentence_figures f;
  const std::vector<scorefit::answer> set = scorefit::answer_set(sentences);
  std::map<int, reading> clean;
  const char* only = std::getenv("RECFIG_ONLY");
  for (std::size_t i = 0; i < set.size(); ++i) {
    const scorefit::answer& a = set[i];
    if (only && std::to_string(i) != only && a.kind != "clean") continue;
    if (a.kind != "clean" && a.kind != "substitution" && a.kind != "insertion") continue;
    const std::string text = scorefit::k_set_texts[a.sentence];
    const std::vector<std::string> paper = scorefit::words_of(text);
    const std::vector<std::int16_t> speech = answer_speech(i);
    EXPECT_FALSE(speech.empty()) << "no recording of answer " << i << " (target espeak_fixtures)";
    if (speech.empty()) continue;
    const reading whole = recognise(text, speech);
    EXPECT_TRUE(whole.ok) << i;
    // The paper's words: an edited reading can also be heard as words read again (inserted, 32).
    reading r = whole;
    r.words.erase(std::remove_if(r.words.begin(), r.words.end(), [](const word_row& w) { return w.dp == 32; }),
                  r.words.end());
    EXPECT_EQ(r.words.size(), paper.size()) << i << " " << a.kind << ":" << describe(whole);
    if (!r.ok || r.words.size() != paper.size()) continue;
    if (a.kind == "clean") {
      clean[a.sentence] = r;
      for (const word_row& w : r.words)
        for (const phone_row& p : w.phones) {
          ++f.clean_phones;
          f.clean_own += p.best == p.content;
        }
      count_clr(r, &f.clean_words, &f.clean_replaced, &f.clean_late);
      continue;
    }
    count_clr(r, &f.edited_words, &f.edited_replaced, &f.edited_late);
    const auto c = clean.find(a.sentence);
    if (c == clean.end()) continue;  // the clean answer comes first in the set
    const std::vector<std::string> said = spoken_words(a.ssml);
    if (a.kind == "substitution") {
      EXPECT_EQ(said.size(), paper.size()) << i;
      for (std::size_t k = 0; k < paper.size() && k < said.size(); ++k) {
        if (said[k] == paper[k]) continue;
        ++f.substituted;
        f.substituted_lower += r.words[k].gwpp < c->second.words[k].gwpp;
      }
    } else {
      // Each inserted word goes in before the paper word it precedes.
      std::size_t k = 0;
      for (std::size_t j = 0; j < said.size(); ++j) {
        if (k < paper.size() && said[j] == paper[k]) {
          ++k;
          continue;
        }
        ++f.inserted;
        const bool lower = around(r, k) < around(c->second, k);
        f.inserted_lower += lower;
        f.inserted_either += lower || bad_ratio(r) > bad_ratio(c->second);
      }
      EXPECT_EQ(k, paper.size()) << i;
    }
  }
  return f;
}

// A minimal pair: the expected word and phone, what is said instead.
struct minimal_pair {
  const char* expected;
  const char* said;
  const char* expected_phone;
  const char* said_phone;
};
// The recordings mpNNc / mpNNs of tools/espeakset/lists/rec_pairs.tsv, in its order.
const minimal_pair k_pairs[] = {
    {"think", "sink", "th", "s"},   {"three", "free", "th", "f"}, {"thick", "tick", "th", "t"},
    {"they", "day", "dh", "d"},     {"then", "den", "dh", "d"},   {"vest", "west", "v", "w"},
    {"vine", "wine", "v", "w"},     {"vet", "wet", "v", "w"},     {"rice", "lice", "r", "l"},
    {"right", "light", "r", "l"},   {"road", "load", "r", "l"},   {"light", "right", "l", "r"},
    {"long", "wrong", "l", "r"},    {"lake", "rake", "l", "r"},   {"bat", "pat", "b", "p"},
    {"big", "pig", "b", "p"},       {"pack", "back", "p", "b"},   {"time", "dime", "t", "d"},
    {"ten", "den", "t", "d"},       {"dime", "time", "d", "t"},   {"dip", "tip", "d", "t"},
    {"goat", "coat", "g", "k"},     {"game", "came", "g", "k"},   {"sip", "zip", "s", "z"},
    {"zip", "sip", "z", "s"},       {"ship", "sip", "sh", "s"},   {"fan", "van", "f", "v"},
    {"fine", "vine", "f", "v"},     {"cheap", "jeep", "ch", "jh"}, {"mice", "nice", "m", "n"},
    {"night", "might", "n", "m"},   {"bed", "bad", "eh", "ae"},   {"bad", "bed", "ae", "eh"},
    {"bit", "but", "ih", "ah"},     {"cut", "kit", "ah", "ih"},   {"feet", "fit", "iy", "ih"},
    {"bowl", "ball", "ow", "ao"},   {"look", "luck", "uh", "ah"}, {"like", "lack", "ay", "ae"},
    {"bird", "bud", "er", "ah"},
};

struct pair_figures {
  int pairs = 0, named = 0;       // substituted readings; those whose one-best is the said phone
  int clean = 0, clean_own = 0;   // clean readings; those whose expected phone keeps its own
  std::string misses;
};

// The expected phone's row in word 2 ("Please say <word> again."), or null.
const phone_row* expected_phone(const reading& r, const minimal_pair& p) {
  if (r.words.size() != 4 || r.words[2].content != p.expected) return nullptr;
  for (const phone_row& ph : r.words[2].phones)
    if (ph.content == p.expected_phone) return &ph;
  return nullptr;
}

pair_figures measure_pairs(int count) {
  pair_figures f;
  const std::vector<espeak_fixture::recording> list = espeak_fixture::read_list("rec_pairs");
  EXPECT_EQ(list.size(), 2 * std::size(k_pairs)) << "target espeak_fixtures";
  for (int i = 0; i < count && 2 * static_cast<std::size_t>(i) + 1 < list.size(); ++i) {
    const minimal_pair& p = k_pairs[i];
    const std::string text = std::string("Please say ") + p.expected + " again.";
    const espeak_fixture::recording& clean = list[2 * static_cast<std::size_t>(i)];
    const espeak_fixture::recording& said = list[2 * static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(clean.text, text);
    EXPECT_EQ(said.text, std::string("Please say ") + p.said + " again.");
    const reading rc = recognise(text, clean.samples);
    const reading rs = recognise(text, said.samples);
    EXPECT_TRUE(rc.ok && rs.ok) << p.expected;
    const phone_row* c = expected_phone(rc, p);
    const phone_row* s = expected_phone(rs, p);
    EXPECT_NE(c, nullptr) << p.expected;
    EXPECT_NE(s, nullptr) << p.expected;
    ++f.clean;
    ++f.pairs;
    if (c) f.clean_own += c->best == c->content;
    if (std::getenv("RECFIG_DUMP"))
      for (const reading* r : {&rc, &rs})
        for (const word_row& w : r->words) {
          std::printf("recfig-dump %s %s:", p.expected, w.content.c_str());
          for (const phone_row& ph : w.phones) std::printf(" %s>%s(%.2f %d-%d)", ph.content.c_str(), ph.best.c_str(), ph.gwpp, ph.beg, ph.end);
          std::printf("\n");
        }
    if (s && s->best == p.said_phone) {
      ++f.named;
    } else {
      f.misses += std::string(" ") + p.expected + ">" + p.said + ":" + (s ? s->best : "?");
    }
  }
  return f;
}

struct pins {
  double substituted, inserted, clean_own, pair_named, pair_clean_own;  // inserted: lowered or ratio raised
};

void run_form(int sentences, int pairs, const pins& pin) {
  speech_test::staged_vad vad;
  const sentence_figures s = measure_sentences(sentences);
  const pair_figures p = measure_pairs(pairs);
  std::printf("recfig: %d sentences: substituted words below the clean gwpp %d of %d (%.1f %%), insertions lowering "
              "the gwpp around them %d of %d (%.1f %%), lowering it or raising the bad-gwpp ratio %d (%.1f %%), clean "
              "phones keeping their own %d of %d (%.1f %%)\n",
              sentences, s.substituted_lower, s.substituted, 100 * share(s.substituted_lower, s.substituted),
              s.inserted_lower, s.inserted, 100 * share(s.inserted_lower, s.inserted), s.inserted_either,
              100 * share(s.inserted_either, s.inserted), s.clean_own, s.clean_phones,
              100 * share(s.clean_own, s.clean_phones));
  std::printf("recfig: %d minimal pairs: one-best names the said phone %d of %d (%.1f %%), clean readings keep the "
              "expected phone %d of %d (%.1f %%); missed:%s\n",
              pairs, p.named, p.pairs, 100 * share(p.named, p.pairs), p.clean_own, p.clean,
              100 * share(p.clean_own, p.clean), p.misses.c_str());
  std::printf("recfig: clr counts: clean readings %d words, %d replaced, %d out of time; edited readings %d words, %d "
              "replaced, %d out of time\n",
              s.clean_words, s.clean_replaced, s.clean_late, s.edited_words, s.edited_replaced, s.edited_late);
  std::printf("recfig: %d readings, %.2f s each (chain set-up included)\n", g_readings,
              g_readings ? g_seconds / g_readings : 0.0);
  EXPECT_GE(share(s.substituted_lower, s.substituted), pin.substituted);
  EXPECT_GE(share(s.inserted_either, s.inserted), pin.inserted);
  EXPECT_GE(share(s.clean_own, s.clean_phones), pin.clean_own);
  EXPECT_GE(share(p.named, p.pairs), pin.pair_named);
  EXPECT_GE(share(p.clean_own, p.clean), pin.pair_clean_own);
}

// Pinned a little below the levels reached with the context-independent model (2026-12-18: short
// form 72.5, 62.5, 59.9, 8.3 and 41.7 %; full form 59.9, 71.0, 59.0, 22.5 and 45.0 %); the goals
// are 90, 80, 90, 70 and 90 %.
TEST(RecFigures, ShortForm) { run_form(8, 12, {0.70, 0.55, 0.55, 0.08, 0.40}); }

TEST(RecFigures, FullForm) {
  run_form(scorefit::k_set_sentences, static_cast<int>(std::size(k_pairs)), {0.57, 0.68, 0.55, 0.20, 0.42});
}

}  // namespace
