// The phone ear's marks on the real road: the detect set (tools/scorefit/detect.h: the answer
// set's sentences read as written by native espeak-ng voices and with one stressed vowel replaced)
// and the same sentences read right in a learner's accent (espeak-ng list "ear_accent": the
// Mandarin voice, whose accent the phone head was fitted on, and the Cantonese and Vietnamese
// voices, never fitted) through the shipped sentence chain with the shipped resources, once with
// the phone ear's marks off (the aligner's goodness: the path shipped before the ear) and once on
// ([off_ctc_rec\phone] marks, as shipped now), in one run. Counted
// per paper word: the right words with a phone mark (a syllable "serr_msg" 1) and with a word mark
// (misread or skipped: "dp_message" not 0), the replaced vowels' words marked and the replacing
// vowel named (a marked syllable's phone whose first best is it).
//
// Two forms: the short one (2 sentences; in the default test run) checks the behaviours and pins
// the ear's gain; the full one (all 40 sentences, CTest label "slow") gives the figures of
// docs/models.md. Two more cases count the same marks on the read_word route (ReadWord, "slow")
// and the read_chapter route (ReadChapter, in the default run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/chapter_set.h"
#include "tools/scorefit/detect.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/word_set.h"

namespace {

using namespace pexapi_test;

constexpr int k_link = 1;  // the paper tree's link set without silences and fillers
const char* const k_accents[] = {"cmn", "yue", "vi"};
const char* const k_phone_accents[] = {"phon", "phon_strong"};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string text_of(DOMElement* e, const char* name) {
  std::string v;
  get_private_attr_text(name, e, &v);
  return v;
}

// The counts of one group of answers.
struct tally {
  int right = 0, right_phone_marked = 0, right_word_marked = 0;
  int changed = 0, changed_marked = 0, changed_named = 0;
  int errors = 0, errors_marked = 0;  // words misread or skipped in the audio; marked misread or skipped

  std::string line() const {
    return std::to_string(right) + " " + std::to_string(right_phone_marked) + " " + std::to_string(right_word_marked) +
           " " + std::to_string(changed) + " " + std::to_string(changed_marked) + " " + std::to_string(changed_named) +
           " " + std::to_string(errors) + " " + std::to_string(errors_marked);
  }
  static tally of(const std::string& line) {
    tally t;
    std::istringstream in(line);
    in >> t.right >> t.right_phone_marked >> t.right_word_marked >> t.changed >> t.changed_marked >> t.changed_named >>
        t.errors >> t.errors_marked;
    return t;
  }
};

// One answer: its sentence, the replaced word ("" for none) and the phone that replaced its vowel.
struct ear_answer {
  std::string group;  // "native" or the accent's voice
  int id = 0;         // its place in the set
  int sentence = 0;
  std::string swapped, said;
  std::vector<bool> read;  // the answer set's: each paper word said (empty: every word)
  std::string wav;
};

// The ear's judgement of each phone of a said word, one line a phone: the group, the sentence,
// the word, its code ("dp_message"), "right" or "changed", the paper's unit, the phone heard, the
// goodness (nats) and the mark (the figures the phone variants and cuts are read from:
// docs/models.md).
void add_phones(paper_info_mgr_i* rec, DOMElement* w, const ear_answer& a, std::int32_t code, bool changed,
                std::string* out) {
  const int n = rec->count_descendants(w, "phone", k_link);
  for (int i = 0; i < n; ++i) {
    DOMElement* p = rec->get_descendant(w, i, "phone", k_link);
    std::int32_t mark = -1;
    if (!p || get_heap_value("ear_mark", p, &mark) != 0) continue;
    std::string unit, heard;
    float gop = 0;
    read_node_text("content", &unit, p);
    read_node_text("ear_heard", &heard, p);
    get_private_value("ear_gop", p, &gop);
    char line[256];
    std::snprintf(line, sizeof line, "%s %d %d %s %d %s %s %s %.3f %d\n", a.group.c_str(), a.id, a.sentence,
                  lower(text_of(w, "content")).c_str(), static_cast<int>(code), changed ? "changed" : "right",
                  unit.c_str(), heard.c_str(), gop, mark);
    *out += line;
  }
}

float float_of(DOMElement* e, const char* name, float missing) {
  float v = missing;
  get_private_value(name, e, &v);
  return v;
}

// The three-way judgement of a paper word and what became of it, one line a word: the group, the
// answer, the sentence, the word, "right", "changed" or "error" (not said), its code, the code
// the letters gave it (0: none), the ear's weakest phone (nats), the ear's call ("-": none), the
// variant's, the rival's and the free path's leads (nats; 99 where none), its total, the
// variant said ("-": none) with its rules, the lead over the word left out (99: none), the
// alignment's code of a word it left without frames that was restored (-1: none), the best
// one-change rival ("-": none) and 1 where the phone ear's hearing restored it (0: not); and a line an answer: "answer", the group, the answer,
// the sentence and the sentence's total (the margins are fitted from these: docs/models.md).
void add_word(DOMElement* w, const ear_answer& a, std::int32_t code, const char* said, std::string* out) {
  std::int32_t letters = 0, align_code = -1;
  get_private_value("ctc_letters_code", w, &letters);
  // The alignment's own code of a word restored as heard (16; -1 for the others).
  get_private_value("align_dp_message", w, &align_code);
  std::int32_t ear_heard = 0;  // restored because the phone ear heard it
  get_private_value("ctc_ear_heard_word", w, &ear_heard);
  std::string call = text_of(w, "ear_call"), accent = text_of(w, "ear_accent"), rules = text_of(w, "ear_accent_rules");
  std::string rival = text_of(w, "ear_rival");
  for (std::string* t : {&accent, &rival})
    for (char& c : *t)
      if (c == ' ') c = '_';
  char line[512];
  std::snprintf(line, sizeof line, "%s %d %d %s %s %d %d %.3f %s %.3f %.3f %.3f %.3f %s %s %.3f %d %s %d\n", a.group.c_str(), a.id,
                a.sentence, lower(text_of(w, "content")).c_str(), said, static_cast<int>(code), static_cast<int>(letters),
                float_of(w, "ear_gop_min", 99), call.empty() ? "-" : call.c_str(), float_of(w, "ear_accent_lead", 99),
                float_of(w, "ear_rival_lead", 99), float_of(w, "ear_free_lead", 99), float_of(w, "total_score", -1),
                accent.empty() ? "-" : accent.c_str(), rules.empty() ? "-" : rules.c_str(),
                float_of(w, "ear_skip_lead", 99), static_cast<int>(align_code), rival.empty() ? "-" : rival.c_str(),
                static_cast<int>(ear_heard));
  *out += line;
}

// Scores a on the interface and adds its words to t (their phones to phones and the words'
// judgements to words, add_word); false when the evaluation did not end.
bool evaluate(const pexapi_lib& pxe, const ear_answer& a, tally* t, std::string* phones, std::string* words) {
  static std::map<int, std::string> papers;
  std::string& paper = papers[a.sentence];
  if (paper.empty()) paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_set_texts[a.sentence]));
  HPXEINST h = scorefit_road::score_sentence(pxe, paper, a.wav);
  if (!h) return false;
  paper_info_mgr_i* rec = rec_paper_of(h);
  DOMElement* root = rec ? rec->get_root() : nullptr;
  std::size_t index = 0;  // of the paper word
  for (DOMElement* w = root ? rec->first_at_level(root, "word", k_link) : nullptr; w; w = rec->next_of_kind(w, k_link, root)) {
    std::int32_t code = 0;
    get_private_value("dp_message", w, &code);
    if (code == 32 || code == 64) continue;  // a word the paper lacks
    const bool said = a.read.empty() || (index < a.read.size() && a.read[index]);
    ++index;
    if (!said) {
      add_word(w, a, code, "error", words);
      ++t->errors;
      t->errors_marked += code != 0;
      continue;
    }
    bool marked = false, named = false;
    int syllables = 0;
    for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w), ++syllables) {
      std::int32_t serr = 0;
      get_private_value("serr_msg", y, &serr);
      if ((serr & 1) == 0) continue;
      marked = true;
      for (DOMElement* p = rec->first_at_level(y, "phone", k_link); p; p = rec->next_of_kind(p, k_link, y))
        named = named || text_of(p, "first_best") == a.said;
    }
    if (syllables == 0 && a.read.empty()) continue;
    const bool changed = !a.swapped.empty() && lower(text_of(w, "content")) == a.swapped;
    add_word(w, a, code, changed ? "changed" : "right", words);
    add_phones(rec, w, a, code, changed, phones);
    if (changed) {
      ++t->changed;
      t->changed_marked += marked;
      t->changed_named += named;
    } else {
      ++t->right;
      t->right_phone_marked += marked;
      t->right_word_marked += code != 0;
    }
  }
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  float total = -1;
  int pron = 0, exception = -1, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  pxe.pxeGetResult(h, &whole, &total, &pron, &exception, name.data(), &begin, &end);
  char line[128];
  std::snprintf(line, sizeof line, "answer %s %d %d %.3f\n", a.group.c_str(), a.id, a.sentence, total);
  *words += line;
  pxe.pxeDestroyInstance(&h);
  return root != nullptr;
}

std::vector<ear_answer> answer_set(int sentences) {
  std::vector<ear_answer> out;
  const std::vector<scorefit::detect_answer> detect = scorefit::detect_set(sentences);
  for (std::size_t i = 0; i < detect.size(); ++i) {
    ear_answer a;
    a.group = "native";
    a.sentence = detect[i].sentence;
    if (detect[i].swap >= 0) {
      const scorefit::phone_swap& s = scorefit::k_phone_swaps[detect[i].swap];
      a.swapped = s.text;
      a.said = std::string(s.phonemes).find("u:") != std::string::npos ? "uw" : "iy";
    }
    a.wav = espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit_detect") /
                                        (scorefit::detect_recording_name(i) + ".wav"));
    out.push_back(a);
  }
  // The answer set's clean, substitution and omission answers (native voices): each paper word
  // said or not by the longest common run of the paper's and the spoken words.
  const std::vector<scorefit::answer> answers = scorefit::answer_set(sentences);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const scorefit::answer& e = answers[i];
    if (e.kind != "clean" && e.kind != "substitution" && e.kind != "omission") continue;
    std::string text;
    bool tag = false;
    for (char c : e.ssml) {
      if (c == '<') tag = true;
      if (!tag) text += c;
      if (c == '>') {
        tag = false;
        text += ' ';
      }
    }
    const std::vector<std::string> paper = scorefit::words_of(scorefit::k_set_texts[e.sentence]);
    const std::vector<std::string> spoken = scorefit::words_of(text);
    std::vector<std::vector<int>> lcs(paper.size() + 1, std::vector<int>(spoken.size() + 1, 0));
    for (std::size_t p = paper.size(); p-- > 0;)
      for (std::size_t q = spoken.size(); q-- > 0;)
        lcs[p][q] = paper[p] == spoken[q] ? lcs[p + 1][q + 1] + 1 : std::max(lcs[p + 1][q], lcs[p][q + 1]);
    ear_answer a;
    a.group = "errors";
    a.sentence = e.sentence;
    a.read.assign(paper.size(), false);
    for (std::size_t p = 0, q = 0; p < paper.size() && q < spoken.size();) {
      if (paper[p] == spoken[q]) {
        a.read[p++] = true;
        ++q;
      } else if (lcs[p + 1][q] >= lcs[p][q + 1]) {
        ++p;
      } else {
        ++q;
      }
    }
    a.wav = espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit") / (scorefit::recording_name(i) + ".wav"));
    out.push_back(a);
  }
  for (const char* voice : k_accents)
    for (int s = 0; s < sentences; ++s) {
      ear_answer a;
      a.group = voice;
      a.sentence = s;
      char name[16];
      std::snprintf(name, sizeof name, "%s_%02d.wav", voice, s);
      a.wav = espeak_fixture::padded_file(espeak_fixture::list_dir("ear_accent") / name);
      out.push_back(a);
    }
  // Right readings in a learner's accent never fitted: native voices saying the sentences' phones
  // changed by transfer rules (tools/scorefit/sentence_accent_set.py, run into the build folder's
  // "scorefit-ear-phon" before the test; left out when it is not there).
  const fs::path phon = fs::path(VEK_BUILD_DIR) / "scorefit-ear-phon";
  for (const char* group : k_phone_accents)
    for (int s = 0; s < sentences; ++s) {
      char name[32];
      std::snprintf(name, sizeof name, "%s_%02d.wav", group, s);
      if (!fs::exists(phon / name)) continue;
      ear_answer a;
      a.group = group;
      a.sentence = s;
      a.wav = espeak_fixture::padded_file(phon / name);
      out.push_back(a);
    }
  for (std::size_t i = 0; i < out.size(); ++i) out[i].id = static_cast<int>(i);
  return out;
}

// Every answer through the shipped chain (mode 0: the ear off, 1: its marks, 2: its accented words
// too, 3: each word judged three ways too, its variants of two rules at most and the words the
// alignment left without frames kept so, 4: as shipped, variants of more rules and those words
// judged too); the groups' tallies into out_path, one "group counts"
// a line, the said words' phones into out_path's "-phones" file (add_phones) and the words'
// judgements into its "-words" file (add_word).
void evaluate_all(const std::vector<ear_answer>& set, int mode, const std::string& out_path) {
  engine_home home;
  home.set_log_level("error");
  // As shipped before the ear (its marks off), with its marks, and with its accented words too.
  override_category(home.root, "read_sentence",
                    std::string("[module\\decinvoke\\off_ctc_rec\\phone]\nmarks = ") + (mode > 0 ? "true" : "false") +
                        "\naccent_words = " + (mode > 1 ? "true" : "false") +
                        "\naccent_variants = " + (mode > 2 ? "true" : "false") + "\n" +
                        (mode == 3 ? "max_rules = 2\ndeleted_words = false\n" : ""));
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  std::map<std::string, tally> groups;
  std::string phones, words;
  for (const ear_answer& a : set) {
    ASSERT_FALSE(a.wav.empty()) << a.group << " " << a.sentence << " (target espeak_fixtures)";
    ASSERT_TRUE(evaluate(pxe, a, &groups[a.group], &phones, &words)) << a.group << " " << a.sentence << home.all_logs();
  }
  std::string text;
  for (const auto& [g, t] : groups) text += g + " " + t.line() + "\n";
  testutil::WriteText(out_path, text);
  testutil::WriteText(out_path.substr(0, out_path.size() - 4) + "-phones.txt", phones);
  testutil::WriteText(out_path.substr(0, out_path.size() - 4) + "-words.txt", words);
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

std::map<std::string, tally> read_tallies(const std::string& path) {
  std::map<std::string, tally> out;
  std::istringstream in(testutil::ReadText(path));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) out[line.substr(0, space)] = tally::of(line.substr(space + 1));
  }
  return out;
}

double share(int n, int of) { return of > 0 ? static_cast<double>(n) / of : 0.0; }

// The pinned levels of a form: the ear's phone marks on right words at most (by group), the
// replaced vowels' words marked and their vowel named at least; the words' own marks (misread,
// skipped) are the same with the ear and without it. Right native words carry fewer phone marks
// with the ear than as shipped; an accent's phone marks are the accent's phones (vi's English has
// vowels of its own), so only their level is pinned.
struct road_form {
  int sentences;
  std::map<std::string, double> right_marked_at_most;  // by group, ear on
  double changed_marked_at_least;                      // replaced vowels' words marked, ear on
  double changed_named_at_least;                       // ... and the replacing vowel named
  std::map<std::string, double> right_word_marked_at_most;  // by group, right words misread or skipped, accented words on
  double errors_marked_at_least;                            // words misread or skipped in the audio marked, accented words on
  std::map<std::string, double> variants_word_marked_at_most;  // by group, the words judged three ways too
  std::map<std::string, double> heard_word_marked_at_most;     // by group, as shipped (mode 4)
  // By accented group, as shipped: how far its totals lie below the native readings' of the same
  // sentences at most (the mean over its answers of the native mean less its total).
  std::map<std::string, double> total_gap_at_most;
  // Whether the pass of two rules at most, the words without frames kept (mode 3), runs to be
  // compared with the shipped one; without it (the short form) the shipped pass stands for it.
  bool two_rule_pass = true;
  // Whether the pass with the accented words alone (mode 2) runs; without it (the short form) the
  // shipped pass, which takes the accented words too, stands for it.
  bool accent_pass = true;
};

// The sentence totals of an accent against the native readings of the same sentences (the detect
// set's readings as written, the replaced vowels' left out): an answer's gap is the native mean
// of its sentence less its total; the group's mean gap and its answers within 0.3 of the native.
struct total_gap {
  double mean = 0.0;
  int answers = 0, within = 0;
};

// The gaps by group of the "answer" lines of a words file (add_word) over the set they came from.
std::map<std::string, total_gap> total_gaps(const std::vector<ear_answer>& set, const std::string& words_path) {
  std::map<int, std::pair<double, int>> native;  // by sentence: the totals' sum and count
  std::vector<std::pair<int, double>> answers;   // id, total
  std::istringstream in(testutil::ReadText(words_path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string head, group;
    int id = -1, sentence = -1;
    double total = -1;
    if (!(f >> head >> group >> id >> sentence >> total) || head != "answer") continue;
    if (id < 0 || static_cast<std::size_t>(id) >= set.size()) continue;
    const ear_answer& a = set[static_cast<std::size_t>(id)];
    if (a.group == "native" && a.swapped.empty()) {
      native[a.sentence].first += total;
      ++native[a.sentence].second;
    }
    answers.emplace_back(id, total);
  }
  std::map<std::string, total_gap> out;
  for (const auto& [id, total] : answers) {
    const ear_answer& a = set[static_cast<std::size_t>(id)];
    const auto it = native.find(a.sentence);
    if (a.group == "native" || a.group == "errors" || it == native.end()) continue;
    const double gap = it->second.first / it->second.second - total;
    total_gap& g = out[a.group];
    g.mean += gap;
    ++g.answers;
    g.within += gap <= 0.3;
  }
  for (auto& [group, g] : out) g.mean /= g.answers;
  return out;
}

void run(const road_form& form) {
  const std::vector<ear_answer> set = answer_set(form.sentences);
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-ear-" + std::to_string(form.sentences));
  fs::create_directories(out);
  const char* const modes[] = {"aligner", "ear", "ear_accent", "ear_variants", "ear_heard"};
  std::map<std::string, tally> by[5];
  for (int mode = 0; mode < 5; ++mode) {
    if ((mode == 3 && !form.two_rule_pass) || (mode == 2 && !form.accent_pass)) continue;
    const std::string path = (out / (std::string(modes[mode]) + ".txt")).string();
    PEXAPI_ISOLATED(evaluate_all(set, mode, path));
    by[mode] = read_tallies(path);
    ASSERT_GE(by[mode].size(), 5u) << modes[mode];
  }
  if (!form.two_rule_pass) by[3] = by[4];
  if (!form.accent_pass) by[2] = by[4];
  // The levels pinned of a group (the phone-rule accents, made when asked for, are not).
  const auto at_most = [](const std::map<std::string, double>& levels, const std::string& group) {
    const auto it = levels.find(group);
    return it == levels.end() ? 1.0 : it->second;
  };
  for (const auto& [group, before] : by[0]) {
    const tally& after = by[1].at(group);
    const tally& accent = by[2].at(group);
    std::printf(
        "scorefit ear: %-6s right words %d: phone marks %d (%.1f %%) by the aligner, %d (%.1f %%) by the ear, %d (%.1f "
        "%%) with the accented words; word marks %d and %d, %d with the accented words; replaced vowels %d: marked %d and "
        "%d, named %d and %d; words misread or skipped %d: marked %d, %d with the accented words\n",
        group.c_str(), before.right, before.right_phone_marked, 100 * share(before.right_phone_marked, before.right),
        after.right_phone_marked, 100 * share(after.right_phone_marked, after.right), accent.right_phone_marked,
        100 * share(accent.right_phone_marked, accent.right), before.right_word_marked,
        after.right_word_marked, accent.right_word_marked, before.changed, before.changed_marked, after.changed_marked,
        before.changed_named, after.changed_named, before.errors, before.errors_marked, accent.errors_marked);
    const tally& variants = by[3].at(group);
    std::printf(
        "scorefit ear: %-6s judged three ways too: right words %d: phone marks %d (%.1f %%), word marks %d (%.1f %%); "
        "replaced vowels marked %d, named %d; words misread or skipped %d: marked %d (%.1f %%)\n",
        group.c_str(), variants.right, variants.right_phone_marked, 100 * share(variants.right_phone_marked, variants.right),
        variants.right_word_marked, 100 * share(variants.right_word_marked, variants.right), variants.changed_marked,
        variants.changed_named, variants.errors, variants.errors_marked, 100 * share(variants.errors_marked, variants.errors));
    const tally& heard = by[4].at(group);
    std::printf(
        "scorefit ear: %-6s as shipped (variants of more rules, words without frames judged): right words %d: phone "
        "marks %d (%.1f %%), word marks %d (%.1f %%); replaced vowels marked %d, named %d; words misread or skipped %d: "
        "marked %d (%.1f %%)\n",
        group.c_str(), heard.right, heard.right_phone_marked, 100 * share(heard.right_phone_marked, heard.right),
        heard.right_word_marked, 100 * share(heard.right_word_marked, heard.right), heard.changed_marked,
        heard.changed_named, heard.errors, heard.errors_marked, 100 * share(heard.errors_marked, heard.errors));
    // A learner's change heard in a word only turns a misread word back to read.
    EXPECT_LE(variants.right_word_marked, accent.right_word_marked) << group;
    EXPECT_LE(share(variants.right_word_marked, variants.right), at_most(form.variants_word_marked_at_most, group))
        << group;
    if (group == "errors") EXPECT_GE(share(variants.errors_marked, variants.errors), form.errors_marked_at_least);
    // Variants of more rules and the words heard between their neighbours only turn marked words
    // back to read, and leave the words misread or skipped in the audio marked as before.
    EXPECT_LE(heard.right_word_marked, variants.right_word_marked) << group;
    EXPECT_LE(share(heard.right_word_marked, heard.right), at_most(form.heard_word_marked_at_most, group)) << group;
    EXPECT_EQ(heard.errors_marked, variants.errors_marked) << group;
    EXPECT_EQ(heard.changed_named, variants.changed_named) << group;
    EXPECT_EQ(after.right, before.right) << group;
    // The ear's marks change the phone marks only: the words' codes are the network's and the aligner's.
    EXPECT_EQ(after.right_word_marked, before.right_word_marked) << group;
    EXPECT_EQ(after.errors_marked, before.errors_marked) << group;
    // The accented words: fewer right words misread, the words misread or skipped in the audio
    // still marked.
    EXPECT_LE(accent.right_word_marked, after.right_word_marked) << group;
    EXPECT_LE(share(accent.right_word_marked, accent.right), at_most(form.right_word_marked_at_most, group)) << group;
    if (group == "errors") {
      EXPECT_GE(share(accent.errors_marked, accent.errors), form.errors_marked_at_least);
      continue;
    }
    EXPECT_LE(share(after.right_phone_marked, after.right), at_most(form.right_marked_at_most, group)) << group;
    if (group == "native") EXPECT_LT(after.right_phone_marked, before.right_phone_marked);
  }
  // The totals as shipped (each word judged three ways) against the native readings'.
  for (const auto& [group, g] : total_gaps(set, (out / "ear_heard-words.txt").string())) {
    std::printf("scorefit ear: %-11s totals below the native readings' of the same sentences by %.3f on average (%d "
                "of %d answers within 0.3)\n",
                group.c_str(), g.mean, g.within, g.answers);
    const auto it = form.total_gap_at_most.find(group);
    if (it != form.total_gap_at_most.end()) EXPECT_LE(g.mean, it->second) << group;
  }
  const tally& native = by[1].at("native");
  ASSERT_GT(native.changed, 0);
  EXPECT_GE(share(native.changed_marked, native.changed), form.changed_marked_at_least);
  EXPECT_GE(share(native.changed_named, native.changed), form.changed_named_at_least);
  ASSERT_GT(by[0].at("errors").errors, 0);
}

// The short form: the first 2 sentences (6 native answers of the detect set, 6 accented, 8 of the
// answer set). The default test run (about 60 s). Reached: right native words with a phone mark 1
// of 53 (11 by the aligner), cmn 1 of 19, yue 0 of 19, vi 7 of 19; the replaced vowels marked 4 of
// 4 and named 4 (0 by the aligner); with the accented words, right words misread or skipped:
// native 0 of 53 (1 without), cmn 0, yue 0, vi 2 of 19 (2), the answer set's 1 of 52 (3), its
// words misread or skipped in the audio marked 21 of 24 (21). The pass of two rules at most and the
// pass with the accented words alone are the full form's only (the shipped pass stands for both
// here, which keeps the default run's form well under two minutes on two cores beside another test).
TEST(ScorefitEarRoad, ShortForm) {
  run({2,
       {{"native", 0.06}, {"cmn", 0.11}, {"yue", 0.06}, {"vi", 0.43}},
       0.75,
       0.75,
       {{"native", 0.02}, {"cmn", 0.03}, {"yue", 0.03}, {"vi", 0.11}, {"errors", 0.03}},
       0.85,
       {{"native", 0.02}, {"cmn", 0.03}, {"yue", 0.03}, {"vi", 0.11}, {"errors", 0.03}},
       {{"native", 0.02}, {"cmn", 0.03}, {"yue", 0.03}, {"vi", 0.11}, {"errors", 0.03}},
       {},
       false,
       false});
}

// The full form: all 40 sentences (117 native answers of the detect set, 120 accented, 160 of the
// answer set). CTest label "slow" (scorefit_ear_road_full_test); the figures of docs/models.md.
// Reached: right native words with a phone mark 42 of 1191 (3.5 %; 288 by the aligner; 42 with the
// accented words), cmn 31 of 433, yue 16, vi 115; the replaced vowels marked 70 of 77 (48 by the
// aligner) and named 66 (5); with the accented words, right words misread or skipped: native 18 of
// 1191 (53 without), cmn 8 of 433 (23), yue 5 (15), vi 52 (61), the answer set's 97 of 1102 (141),
// its words misread or skipped in the audio marked 369 of 413 (375); pinned less a margin. Each
// word judged three ways too: right words misread or skipped native 13 of 1191, cmn 7, yue 3, vi
// 52, the answer set's 94 (its misread or skipped words marked 369 of 413), and with the
// sentences read from phones changed by a learner's rules (sentence_accent_set.py) 40 of 433
// ("phon"; 53 with the accented words alone) and 52 ("phon_strong"; 70). As shipped (variants of
// three rules, the words the alignment left without frames judged): native 15, cmn 6, yue 3, vi
// 51, the answer set's 81 (its misread or skipped words marked 369 of 413, as with two rules),
// phon 28, phon_strong 39 (with two rules 36 and 45; a native reading of the paper word one change
// away is no rival: before that, on the same recordings, 83, 31, 39 and 37, 45). The totals as shipped below the native
// readings' of the same sentences, on average: cmn 0.181, yue 0.042, vi 0.497, phon 0.699,
// phon_strong 0.821 (the same with the ear off: the score models read no judgement of the ear;
// phon 0.654 and phon_strong 0.811 on an earlier tree's phone-rule recordings); pinned a few
// hundredths above.
TEST(ScorefitEarRoad, FullForm) {
  run({scorefit::k_set_sentences,
       {{"native", 0.05}, {"cmn", 0.09}, {"yue", 0.06}, {"vi", 0.29}},
       0.85,
       0.80,
       {{"native", 0.02}, {"cmn", 0.025}, {"yue", 0.02}, {"vi", 0.13}, {"errors", 0.095}},
       0.88,
       {{"native", 0.015},
        {"cmn", 0.02},
        {"yue", 0.01},
        {"vi", 0.13},
        {"errors", 0.09},
        {"phon", 0.10},
        {"phon_strong", 0.12}},
       {{"native", 0.015},
        {"cmn", 0.016},
        {"yue", 0.01},
        {"vi", 0.12},
        {"errors", 0.078},
        {"phon", 0.07},
        {"phon_strong", 0.095}},
       {{"cmn", 0.22}, {"yue", 0.08}, {"vi", 0.54}, {"phon", 0.70}, {"phon_strong", 0.86}}});
}

// The right words of an answer scored on category: those with a phone mark and those coded
// misread or skipped (whose marks stay the aligner's) added to counts (right, marked, coded).
void count_right_words(const pexapi_lib& pxe, const char* category, const std::string& paper, const std::string& wav,
                       int counts[3]) {
  HPXEINST h = scorefit_road::score_item(pxe, category, paper, wav);
  ASSERT_TRUE(h) << category;
  paper_info_mgr_i* rec = rec_paper_of(h);
  DOMElement* root = rec ? rec->get_root() : nullptr;
  ASSERT_TRUE(root) << category;
  for (DOMElement* w = rec->first_at_level(root, "word", k_link); w; w = rec->next_of_kind(w, k_link, root)) {
    std::int32_t code = 0;
    get_private_value("dp_message", w, &code);
    if (code == 32 || code == 64) continue;
    bool marked = false;
    for (DOMElement* y = rec->first_at_level(w, "syll", k_link); y; y = rec->next_of_kind(y, k_link, w)) {
      std::int32_t serr = 0;
      get_private_value("serr_msg", y, &serr);
      marked = marked || (serr & 1) != 0;
    }
    ++counts[0];
    counts[1] += marked;
    counts[2] += code != 0;
  }
  pxe.pxeDestroyInstance(&h);
}

// The read_word route: the read-word set's right readings (tools/scorefit/word_set.h: each word on
// its own paper, the recording as written under the three noise floors) and the read_chapter
// route: the chapter set's clean readings (tools/scorefit/chapter_set.h), through the shipped
// chain with the phone ear's marks off (the aligner's goodness, shipped before) and as shipped
// (the ear's marks); the counts (right words, with a phone mark, coded misread, skipped or another
// word) into out_path.
void route_marks(const std::string& category, bool marks, const std::string& out_path) {
  engine_home home;
  home.set_log_level("error");
  // As shipped, or with the ear's marks off.
  if (!marks) override_category(home.root, category, "[module\\decinvoke\\off_ctc_rec\\phone]\nmarks = false\n");
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  int counts[3] = {};
  if (category == "read_word") {
    const std::vector<scorefit::word_answer> set = scorefit::word_set();
    for (std::size_t i = 0; i < set.size(); ++i) {
      const scorefit::word_answer& a = set[i];
      if (!a.right() || a.route != scorefit::route_file) continue;
      const std::string wav = espeak_fixture::read_bytes(espeak_fixture::list_dir("scorefit_word") /
                                                         (scorefit::word_recording_name(a.word) + ".wav"));
      ASSERT_GT(wav.size(), 44u) << a.word << " (target espeak_fixtures)";
      std::vector<std::int16_t> samples((wav.size() - 44) / 2);
      std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
      const std::string word = scorefit::k_word_texts[a.word];
      const std::string paper = paper_fixture::make_paper(
          "[word]\n" + word + "\n" + paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {word}));
      ASSERT_NO_FATAL_FAILURE(count_right_words(pxe, "read_word", paper,
                                                espeak_fixture::wav16k(scorefit::word_answer_samples(samples, a, i)),
                                                counts));
    }
  } else {
    for (int c = 0; c < scorefit::k_chapter_count; ++c) {
      const std::string wav = espeak_fixture::padded_file(
          espeak_fixture::list_dir("scorefit_chapter") /
          (scorefit::chapter_recording_name(scorefit::chapter_clean_index(c)) + ".wav"));
      ASSERT_FALSE(wav.empty()) << c << " (target espeak_fixtures)";
      const std::string paper =
          paper_fixture::make_paper(paper_fixture::read_aloud_text(scorefit::k_chapter_texts[c]));
      ASSERT_NO_FATAL_FAILURE(count_right_words(pxe, "read_chapter", paper, wav, counts));
    }
  }
  testutil::WriteText(out_path, std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " +
                                    std::to_string(counts[2]) + "\n");
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// A route's counts with the ear's marks off (counts[0]) and on (counts[1]).
void route_counts(const std::string& category, int counts[2][3]) {
  const fs::path out = fs::path(VEK_BUILD_DIR) / ("scorefit-ear-" + category);
  fs::create_directories(out);
  for (int marks = 0; marks < 2; ++marks) {
    const std::string path = (out / (marks ? "ear.txt" : "aligner.txt")).string();
    PEXAPI_ISOLATED(route_marks(category, marks == 1, path));
    std::istringstream in(testutil::ReadText(path));
    in >> counts[marks][0] >> counts[marks][1] >> counts[marks][2];
  }
  std::printf("scorefit ear, %s: right words %d: phone marks %d by the aligner, %d by the ear; coded %d and %d\n",
              category.c_str(), counts[0][0], counts[0][1], counts[1][1], counts[0][2], counts[1][2]);
}

// CTest label "slow" (scorefit_ear_word_road_test, about 2 minutes): the figures of docs/models.md.
// Reached: 180 right readings, a phone mark on 112 by the aligner and on 16 by the ear, 7 coded as
// another word either way.
TEST(ScorefitEarRoad, ReadWord) {
  int counts[2][3] = {};
  route_counts("read_word", counts);
  ASSERT_GT(counts[0][0], 0);
  EXPECT_EQ(counts[1][0], counts[0][0]);
  EXPECT_EQ(counts[1][2], counts[0][2]);  // the marks change no code
  EXPECT_LE(share(counts[1][1], counts[1][0]), 0.12);
  EXPECT_LT(counts[1][1], counts[0][1] / 3);
}

// The read_chapter route's clean readings (12 chapters, about 40 s; in the default test run), the
// ear's marks off and as shipped. Reached: 340 right words, a phone mark on 128 by the aligner and
// on 19 by the ear, 14 coded misread or skipped either way.
TEST(ScorefitEarRoad, ReadChapter) {
  int counts[2][3] = {};
  route_counts("read_chapter", counts);
  ASSERT_GT(counts[0][0], 0);
  EXPECT_EQ(counts[1][0], counts[0][0]);
  EXPECT_EQ(counts[1][2], counts[0][2]);  // the marks change no code
  EXPECT_LE(share(counts[1][1], counts[1][0]), 0.07);
  EXPECT_LT(counts[1][1], counts[0][1] / 3);
}

}  // namespace
