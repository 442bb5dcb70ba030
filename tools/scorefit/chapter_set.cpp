/*
 * Turns marked chapter texts into the answers of a scoring set, the espeak-ng list that speaks
 * them and a training split. Each text is cut into tokens, the tokens into parallel arrays of
 * words, mark flags and sentence numbers, and sentences, sense groups and SSML are built from
 * those. chapter_set draws its edits from one generator that runs through the chapters, so the
 * order of its calls is part of the result. An answer's place in the set also gives its
 * recording's name and finds a chapter's clean answer.
 */
#include "tools/scorefit/chapter_set.h"

#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"

namespace scorefit {

// Marks must stand alone between spaces, because tokens are cut at white space. A sentence ends
// only where a token's last character is '.' or '?'.
const char* const k_chapter_texts[k_chapter_count] = {
    "Tom woke up (c0) early on Saturday. He packed his bag | and walked to the station. Was the train late again? "
    "It left at nine | and arrived at noon.",
    "Our class planted a small garden. We grew beans | and tomatoes behind the school. Did the rain help them? "
    "Yes | and the sun did too. Now we eat (c0) our own salad.",
    "My grandmother lives by the sea. Every summer | we stay in her house. Can you swim in (c0) open water? "
    "She taught me | when I was seven.",
    "The museum has a new room. It is full of old maps | and ships. Have you seen it yet? "
    "We can go (c0) after lunch | if it is open.",
    "Lucy found a lost kitten in the rain. She carried it home | and gave it milk. What should (c0) it be called? "
    "Her brother chose the name Pepper. The kitten sleeps on her bed | every night.",
    "The football match began at three. Our team scored first | but lost in the end. Who played best? "
    "I think (c0) our goalkeeper did | in the second half.",
    "Last winter the lake froze over. Children skated on (c0) it | all afternoon. Is the ice safe now? "
    "Nobody knows | so we stay off it.",
    "Ben wants to learn the guitar. He practises | for an hour every evening. Will he play at the concert? "
    "His teacher says | he is (c0) almost ready.",
    "The old bridge was closed for repairs. Cars had to drive | around the hill. When will (c0) it open again? "
    "The workers hope | to finish in May.",
    "We baked a cake for Mum's birthday. Dad mixed the flour | and I added the eggs. Was it too sweet? "
    "She ate two pieces | and smiled at (c0) us.",
    "A storm hit the town last night. The wind broke a window | in our kitchen. Are you all right? "
    "We are fine | but the garden is a mess. Dad will fix (c0) it today.",
    "Anna reads a book every week. She likes stories | about the stars. Do you like them too? "
    "The library opens at ten | on Sundays. Come (c0) along with us.",
};

namespace {

const char* const k_chapter_voices[] = {"en-us", "en+m3", "en-gb-x-rp", "en-us+f2", "en+f4", "en-gb-x-rp+m1"};
const double k_chapter_rates[] = {0.1, 0.2, 0.35, 0.5, 0.75};
// Runs parallel to the names in the next array: one index picks both, so the two must keep the
// same order and length.
const edit_kind k_chapter_kinds[] = {edit_kind::substitution, edit_kind::omission, edit_kind::insertion, edit_kind::silence};
const char* const k_chapter_kind_names[] = {"substitution", "omission", "insertion", "silence"};
constexpr int k_group_pause_ms = 450;
constexpr int k_sentence_pause_ms = 500;
// The test tells the broken-link answers by the text "250ms" in their SSML, so no other pause
// there may contain it.
constexpr int k_link_break_ms = 250;

// The paper text's tokens: words (with their punctuation) and marks.
std::vector<std::string> chapter_tokens(int chapter) {
  std::vector<std::string> out;
  std::istringstream in(k_chapter_texts[chapter]);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

bool is_chapter_mark(const std::string& token) { return token == "|" || token == "(c0)"; }

// The sentence end a token carries ('.', '?', or 0).
char sentence_end_of(const std::string& token) {
  return !token.empty() && (token.back() == '.' || token.back() == '?') ? token.back() : 0;
}

int chapter_voice_of(int chapter) { return chapter % static_cast<int>(std::size(k_chapter_voices)); }
// The remainder keeps the rate within 130 to 190: chapter 4 gives 130 + 68 % 61 = 137.
int chapter_wpm_of(int chapter) { return 130 + (chapter * 17) % 61; }

// One sentence's words spoken as SSML: the words (or the edits' silences), its end mark.
std::string chapter_ssml_sentence(const std::vector<spoken>& said, char end, const std::vector<bool>* broken = nullptr) {
  // The end mark goes on the last word spoken.
  std::size_t last = said.size();
  // If every entry is a silence, last stays at said.size() and no end mark is written. With a word
  // followed by two silences the mark goes on that word, ahead of the breaks.
  for (std::size_t i = 0; i < said.size(); ++i)
    if (!said[i].pause_ms) last = i;
  std::string text;
  for (std::size_t i = 0; i < said.size(); ++i) {
    if (said[i].pause_ms) {
      text += "<break time=\"" + std::to_string(said[i].pause_ms) + "ms\"/> ";
      continue;
    }
    text += said[i].word;
    if (i == last) text += end;
    text += " ";
    // broken is indexed by the place in said, which matches the paper's words only when nothing
    // has been edited; the caller passes it at rate 0 alone.
    if (broken && i < broken->size() && (*broken)[i]) text += "<break time=\"" + std::to_string(k_link_break_ms) + "ms\"/> ";
  }
  return text;
}

}  // namespace

chapter_words chapter_words_of(int chapter) {
  chapter_words out;
  int sentence = 0;
  for (const std::string& t : chapter_tokens(chapter)) {
    if (is_chapter_mark(t)) {
      // A mark belongs to the word before it, the last one pushed; a mark ahead of the first word
      // is dropped. In chapter 0 "up (c0)" sets linked[2].
      if (!out.words.empty()) (t == "|" ? out.group_end : out.linked).back() = true;
      continue;
    }
    // One token may give several words; they share a sentence, and a mark that follows flags just
    // the last of them.
    for (const std::string& w : words_of(t)) {
      out.words.push_back(w);
      out.group_end.push_back(false);
      out.linked.push_back(false);
      out.sentence.push_back(sentence);
    }
    // Counted after the token's words are stored, so the word that carries the end mark still
    // belongs to its own sentence.
    if (sentence_end_of(t)) ++sentence;
  }
  return out;
}

std::vector<std::string> chapter_sentences(int chapter) {
  const chapter_words cw = chapter_words_of(chapter);
  std::vector<std::string> out;
  std::vector<char> ends;
  // Collected in token order, the order in which chapter_words_of counts sentences, so ends[s] is
  // the mark of sentence s.
  for (const std::string& t : chapter_tokens(chapter))
    if (sentence_end_of(t)) ends.push_back(sentence_end_of(t));
  for (std::size_t w = 0; w < cw.words.size(); ++w) {
    const auto s = static_cast<std::size_t>(cw.sentence[w]);
    if (out.size() <= s) out.emplace_back();
    out[s] += (out[s].empty() ? "" : " ") + cw.words[w];
    if (w + 1 == cw.words.size() || cw.sentence[w + 1] != cw.sentence[w]) out[s] += s < ends.size() ? ends[s] : '.';
  }
  return out;
}

std::vector<chapter_group> chapter_groups(int chapter) {
  const chapter_words cw = chapter_words_of(chapter);
  const std::vector<std::string> sentences = chapter_sentences(chapter);
  std::vector<chapter_group> out;
  bool open = false;
  for (std::size_t w = 0; w < cw.words.size(); ++w) {
    if (!open) out.push_back({cw.sentence[w], ""});
    out.back().text += (open ? " " : "") + cw.words[w];
    open = true;
    const bool last = w + 1 == cw.words.size() || cw.sentence[w + 1] != cw.sentence[w];
    if (last) out.back().text += sentences[static_cast<std::size_t>(cw.sentence[w])].back();
    // A "|" on a sentence's last word closes the group just once, so no empty group follows.
    // Chapter 0 gives 6 groups: 4 sentences, two of them cut once.
    if (last || cw.group_end[w]) open = false;
  }
  return out;
}

double chapter_answer::target() const {
  return kind == "mute" || kind == "silent" || kind == "offtopic" ? 0.0 : 5.0 * (1.0 - rate);
}

std::vector<chapter_answer> chapter_set(int chapters) {
  std::vector<std::string> pool;
  for (const char* t : k_set_texts)
    for (const std::string& w : words_of(t)) pool.push_back(w);
  std::vector<chapter_answer> out;
  // One generator serves the whole set, so an extra or reordered edited answer can change the
  // edits of those after it. Later chapters draw later, which is why a shorter set matches the
  // start of the full one.
  std::mt19937 rng(k_set_seed + 1);
  for (int c = 0; c < chapters && c < k_chapter_count; ++c) {
    const chapter_words cw = chapter_words_of(c);
    const std::vector<std::string> sentences = chapter_sentences(c);
    const std::string voice = k_chapter_voices[chapter_voice_of(c)];
    const int wpm = chapter_wpm_of(c);
    // Every sentence edited at the rate by the kind (rate 0: read as written), its end read as
    // written or, for the statement answer, with a full stop.
    auto read = [&](double rate, edit_kind kind, bool statement, bool links) {
      std::string text = "<speak>";
      for (std::size_t s = 0; s < sentences.size(); ++s) {
        std::vector<std::string> words;
        std::vector<bool> broken;
        for (std::size_t w = 0; w < cw.words.size(); ++w)
          if (cw.sentence[w] == static_cast<int>(s)) {
            words.push_back(cw.words[w]);
            broken.push_back(links && cw.linked[w]);
          }
        // Each sentence is edited on its own, so no edit crosses a sentence end.
        const std::vector<spoken> said = edit_answer(words, rate, kind, pool, &rng);
        const char end = statement ? '.' : sentences[s].back();
        text += chapter_ssml_sentence(said, end, rate == 0.0 ? &broken : nullptr);
        if (s + 1 < sentences.size()) text += "<break time=\"" + std::to_string(k_sentence_pause_ms) + "ms\"/> ";
      }
      return text + "</speak>";
    };
    // The clean answer must come first in its chapter, since chapter_clean_index points at it, and
    // the pushes of one chapter must add up to k_chapter_answers: 1 clean, 5 edited and 7 more.
    out.push_back({c, c, "clean", 0.0, voice, wpm, read(0.0, k_chapter_kinds[0], false, false)});
    for (std::size_t r = 0; r < std::size(k_chapter_rates); ++r) {
      // With 5 rates and 4 kinds the first and last rate share a kind: chapter 1 gets omission at
      // 0.1, insertion at 0.2, silence at 0.35, substitution at 0.5 and omission again at 0.75.
      const std::size_t k = (static_cast<std::size_t>(c) + r) % std::size(k_chapter_kinds);
      out.push_back({c, c, k_chapter_kind_names[k], k_chapter_rates[r], voice, wpm, read(k_chapter_rates[r], k_chapter_kinds[k], false, false)});
    }
    out.push_back({c, c, "statement", 0.0, voice, wpm, read(0.0, k_chapter_kinds[0], true, false)});
    out.push_back({c, c, "links", 0.0, voice, wpm, read(0.0, k_chapter_kinds[0], false, true)});
    // No SSML here: the pauses are carried as numbers for whoever joins the group recordings.
    out.push_back({c, c, "grouped", 0.0, voice, wpm, "", k_group_pause_ms, k_sentence_pause_ms});
    out.push_back({c, c, "ungrouped", 0.0, voice, wpm, "", 0, k_sentence_pause_ms});
    out.push_back({c, c, "mute", 1.0, voice, wpm, ""});
    out.push_back({c, c, "silent", 1.0, voice, wpm, ""});
    // The last chapter wraps round to chapter 0. In a shorter set the chapter read can lie beyond
    // the answers returned: chapter_set(2) ends with one that reads chapter 2.
    out.push_back({c, (c + 1) % k_chapter_count, "offtopic", 1.0, voice, wpm, ""});
  }
  return out;
}

std::string chapter_recording_name(std::size_t index) {
  char name[32];  // room for any index
  std::snprintf(name, sizeof name, "c%03zu", index);
  return name;
}

std::string chapter_group_name(int chapter, std::size_t group) {
  char name[48];  // room for any chapter and group
  std::snprintf(name, sizeof name, "g%02d_%02zu", chapter, group);
  return name;
}

std::size_t chapter_clean_index(int chapter) { return static_cast<std::size_t>(chapter) * k_chapter_answers; }

std::string chapter_speech_list() {
  std::string out = "# The score fitter's read-chapter set (tools/scorefit/chapter_set.cpp): one-call answers in set order, "
                    "then each chapter's sense groups spoken alone.\n";
  const std::vector<chapter_answer> set = chapter_set();
  // Answers without SSML get no line, but the index still counts them, so names have gaps: chapter
  // 0 writes c000 to c007 and chapter 1 starts at c013.
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!set[i].ssml.empty())
      out += chapter_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\tssml\t" + set[i].ssml + "\n";
  for (int c = 0; c < k_chapter_count; ++c) {
    const std::vector<chapter_group> groups = chapter_groups(c);
    for (std::size_t g = 0; g < groups.size(); ++g)
      out += chapter_group_name(c, g) + "\t" + k_chapter_voices[chapter_voice_of(c)] + "\t" + std::to_string(chapter_wpm_of(c)) + "\ttext\t" +
             groups[g].text + "\n";
  }
  return out;
}

std::vector<bool> chapter_training(const std::vector<chapter_answer>& set) {
  std::vector<std::string> texts;
  // The paper's chapter decides, not the one read, so an offtopic answer stays on the side of the
  // chapter it is scored against.
  for (const chapter_answer& a : set) texts.push_back(k_chapter_texts[a.chapter]);
  return training_split(texts, k_set_seed);
}

}  // namespace scorefit
