#pragma once
// The score fitter's read-chapter set: 12 short chapters (3 to 5 sentences each, some of them
// questions), their papers marked as the client's chapter papers are: "|" after the last word of a
// sense group inside a sentence, "(c0)" after a word linked to the next. Each chapter is read
// clean, edited at five rates (the answer set's edits, sentence by sentence: the edit's kind
// turning with the chapter and the rate), with its questions read as statements, with every link
// broken by a short silence, by split synthesis (each sense group spoken alone, the groups joined
// with a pause at every sense-group end, and without one), as two seconds of digital silence, as
// three seconds of silence and as another chapter read. espeak-ng voices (en-us, en, en-gb-x-rp
// with variants) and rates (130-190 wpm) turn with the chapter. The build speaks the set once
// (tools/espeakset, list "scorefit_chapter").
#include <cstddef>
#include <string>
#include <vector>

namespace scorefit {

constexpr int k_chapter_count = 12;
// The chapters' paper texts, marks included.
extern const char* const k_chapter_texts[k_chapter_count];

// The words of a chapter (as words_of gives them, marks left out), and at each word whether the
// paper ends a sense group there ("|"; a sentence's end is not counted), links it to the next
// ("(c0)"), and which sentence it is in.
struct chapter_words {
  std::vector<std::string> words;
  std::vector<bool> group_end, linked;
  std::vector<int> sentence;
};
chapter_words chapter_words_of(int chapter);

// The chapter's sentences as spoken: the words of each with its end mark ("." or "?").
std::vector<std::string> chapter_sentences(int chapter);
// The chapter's sense groups as spoken, in order: a sentence cut at every "|" (the last group of a
// sentence keeps its end mark). Sentence s's groups are those with group_sentence == s.
struct chapter_group {
  int sentence = 0;
  std::string text;
};
std::vector<chapter_group> chapter_groups(int chapter);

// One answer of the set.
struct chapter_answer {
  int chapter = 0;  // the paper it is scored against
  int read = 0;     // the chapter read (another one for "offtopic")
  // "clean", "substitution", "omission", "insertion", "silence" (words replaced by silence),
  // "statement" (the questions read with a full stop), "links" (every link broken), "grouped" and
  // "ungrouped" (split synthesis with and without the sense-group pauses), "mute" (two seconds of
  // digital silence), "silent" (three seconds of silence), "offtopic".
  std::string kind;
  double rate = 0.0;  // the injected edit rate (1 for mute, silent and offtopic)
  std::string voice;
  int wpm = 160;
  std::string ssml;   // what one call speaks (empty: the answer is made of group or other recordings)
  int pause_ms = 0;   // "grouped": the silence at every sense-group end
  int sentence_ms = 0;  // split synthesis: the silence between sentences
  double target() const;
  // Whether the answer counts in the clean band (read as written, pauses made).
  bool clean() const { return kind == "clean" || kind == "grouped"; }
  bool speechless() const { return kind == "mute" || kind == "silent"; }
};

// The answers of the first `chapters` chapters (13 a chapter, in set order: the answers of fewer
// chapters are the first answers of more).
constexpr int k_chapter_answers = 13;
std::vector<chapter_answer> chapter_set(int chapters = k_chapter_count);

// The recording's name of answer index of the set (one call's speech), of group g of a chapter,
// and of the answer an offtopic answer plays (the read chapter's clean answer).
std::string chapter_recording_name(std::size_t index);
std::string chapter_group_name(int chapter, std::size_t group);
std::size_t chapter_clean_index(int chapter);

// The whole set's espeak-ng list (tools/espeakset): every one-call answer in set order, then every
// chapter's groups.
std::string chapter_speech_list();

// Which answers go into training: those whose paper's text training_split puts there (70 % of the
// chapters, the answer set's seed).
std::vector<bool> chapter_training(const std::vector<chapter_answer>& set);

}  // namespace scorefit
