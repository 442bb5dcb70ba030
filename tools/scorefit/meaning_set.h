#pragma once
// The free answers judged by what they mean: twenty school questions (the question-read-aloud
// set's ten, question_set.h, and ten more), each with its title, key words, two reference answers
// and the question as the paper's [question] element, answered in three voices (espeak-ng's
// American and British English and its Mandarin voice reading English, a learner's accent) by:
//   close    a right answer that keeps to a reference answer's words;
//   own      a right answer in the speaker's own words, sharing few words with the references;
//   partly   an answer that says one part of what is asked (about half of a reference answer);
//   other    the next question's own-words answer (another question's answer);
//   question the question read aloud;
//   silence  nothing said;
//   qpart    the question read aloud in part (its first sentence, or the first half of its words);
//   qthen    the question read aloud, then answered in the speaker's own words.
// espeak-ng list "scorefit_meaning" (the build speaks it once). The answers in the speaker's own
// words are written for this set and never fitted on when they are held out: the split (70/30) is
// by the papers' titles with the answer set's seed. Each answer's content share says how much of
// what the question asks it says (1, 1, 0.5, 0, 0, 0, 0, 1), the order a teacher's mark follows.
// The two kinds of the question read back in part or before an answer are spoken after the rest
// of the list, so that the other recordings stay as they were.
#include <string>
#include <vector>

namespace scorefit {

struct meaning_topic {
  const char* name;
  const char* title;
  const char* keywords;  // "|"-separated
  const char* question;
  const char* references[2];
  const char* close;
  const char* own;
  const char* partly;
};
constexpr int k_meaning_topics = 20;
extern const meaning_topic k_meaning_topic_list[k_meaning_topics];
constexpr int k_meaning_voices = 3;
extern const char* const k_meaning_voice_names[k_meaning_voices];

// The topic paper's text: "[topic]1. <title>||<keywords>", the two reference answers, then
// "[question]<question>".
std::string meaning_paper_text(const meaning_topic& t);

enum class meaning_kind { close, own, partly, other, question, silence, qpart, qthen };
const char* meaning_kind_name(meaning_kind k);
double meaning_content_share(meaning_kind k);

struct meaning_answer {
  int paper = 0;          // the topic whose paper it answers
  meaning_kind kind = meaning_kind::own;
  int voice = 0;
  std::string recording;  // the list's name ("" for silence)
  std::string text;       // what was said
};

// The answers of the first `topics` topics, in topic order: per voice close, own, partly, other,
// question, qpart, qthen, then one silence a topic.
std::vector<meaning_answer> meaning_set(int topics = k_meaning_topics);
// Training (true) or held out, by the title of the paper answered.
std::vector<bool> meaning_training(const std::vector<meaning_answer>& set);
// The list's lines (name, voice, words a minute, kind, text), as tools/espeakset reads them.
std::string meaning_speech_list();
// The question read in part: its first sentence when it has two, else the first half of its words.
std::string question_part(const std::string& question);

}  // namespace scorefit
