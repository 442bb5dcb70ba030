#pragma once
// The demo school: a small, consistent school for scripts/run.sh and the journey tests, served by
// FakeService --demo (tools/fakeservice/demo_school.h). Two students of one class with their
// teacher, the catalogue of the class's grade (papers of different kinds, each a version-2 paper
// package set with espeak-ng material audio and engine papers for its recordings), one homework
// with a deadline, an announcement, study news and a notification.
//
// The builder works in two passes, so that the speech comes from tools/speechfix:
//   1. SpeechList: the sentences to speak (material audio and the readings the demo microphone
//      plays), one line each in speechfix's --list form;
//   2. WriteSchool: school.json, the packages under files/, the common web package, the demo
//      microphone's reading lists under mic/ and accounts.txt, from the spoken audio.
#include <string>
#include <vector>

#include "tools/demoschool/builder.h"

namespace demoschool {

struct Student {
  std::string phone, password, name, token;
  std::string itemId;  // the student's resource item ("e-card") id
};

// One answer of a paper: a sentence the student reads, or hears and repeats; a passage the
// student reads aloud; a question the student answers; or a topic the student talks about in his
// own words.
struct Item {
  enum Kind { kRead, kRepeat, kPassage, kAnswer, kTopic } kind = kRead;
  // What the student says: the sentence or passage read (the engine paper's text, and the demo
  // microphone's reading); the right answer to a question or a topic talk's (the demo
  // microphone's reading).
  std::string text;
  // What the item's page shows as its question; empty: the text itself (a sentence or passage to
  // read aloud or to repeat).
  std::string question;
  // An answer's material, heard before answering (its material audio; empty: none), and the
  // wrong answer the demo microphone gives in its "wrong" mode.
  std::string material;
  std::string wrong;
  int seconds = 0;  // its recording's length; 0: the paper's secondsPerAnswer
  // The engine paper of a topic talk or an answer to a question: a topic talk's title (an
  // answer's point is its question), the key words ("word|word") and the reference answers.
  std::string topic, keywords;
  std::vector<std::string> references;
  // Half of an answer's right answer (one of the points it asks for; empty: the answer asks for
  // one), which the road test scores beside the whole and the question read back.
  std::string half;
};

// The scoring category of an item (its question's "evaluation_type"): a passage "read_chapter",
// a topic talk and an answer to a question "topic" (the engine's free-answer chain, which scores
// the words said against the paper's reference answers; the engine's categories have none of
// their own for an answer to a question: a "simple_expression" item would reach no chain),
// everything else "read_sentence".
const char* Category(const Item& item);
// The item's engine paper (enciphered as the client's ppr files hold it): a topic talk's point,
// or an answer's question with its reference answers and key words, parsed by the engine
// (`parse`); else the text with its words' readings from `dictionary`. Empty with a message on
// error.
std::string ItemEnginePaper(const Item& item, const std::string& dictionary, const build::PaperParser& parse,
                            std::string* error);
// What the demo microphone says in its "wrong" mode for an item: an answer's wrong answer, else a
// misreading of its text (Misread).
std::string WrongReading(const Item& item);
// Whether an item plays material audio before its recording, and that audio's text.
bool HasMaterial(const Item& item);
std::string MaterialText(const Item& item);

struct Section {
  std::string name;    // shown as the section's title
  std::string prompt;  // the page's instruction
  std::vector<Item> items;
};

struct Paper {
  std::string id;    // the set id (its publish number)
  std::string name;  // the catalogue's title
  std::string kind;  // what kind of paper it is (for people; the README lists them)
  std::string type = "1";  // the catalogue's type: 1 the mock test module, 5 the listening module
  std::string column = "模拟考试";  // the module's column it is listed in
  std::string unit;                // its unit (a listening paper's)
  std::vector<Section> sections;
  int secondsPerAnswer = 6;
  // The listening module's papers have no steps file: the listening window plays each item from
  // its content's listen view (data.json: the page's texts and the model reading it plays before
  // the recording).
  bool stepless = false;
  // Its speech comes at the end of the speech list: espeak-ng's voice carries from one line to the
  // next, so a paper added later leaves the speech listed before it as it was spoken.
  bool spokenLast = false;
};

struct Homework {
  std::string id, name;
  std::string paperId;  // the homework's paper (not in the catalogue)
  int daysToDeadline = 7;
  std::string essayId;  // an essay homework's essay (one of the school's essays; no paper)
};

// A column of the synchronised-practice modules (the service's column tree, "m/set/column"):
// the module's type (5 listening, 8 essays, 9 follow-reading, 127 words) and its name. The home
// page recommends them.
struct ModuleColumn {
  std::string type, name;
};

// A column of the study centre's sections for the class's grade ("g/set/column-v2"): tag 1 the
// mock-test section, tag 2 the special training. The study centre's request of the special
// training's columns also fetches the grade's column tree ("m/set/column"), which the client
// stores: the home page's module entries come from it.
struct StudyColumn {
  int tag = 1;
  int id = 0;
  std::string name;
  int sets = 0;
  // A special-training module's topics (its level-2 columns in the column tree, "m/set/column",
  // under a level-1 column of this id): each topic's type is the type of the catalogue's papers
  // listed in it.
  std::vector<ModuleColumn> topics;
};

// The study centre's textbook of the grade ("g/resource/book-list"): its units ("g/set/unit-list",
// "g/set/unit-info") and each unit's modules ("g/set/module-list": the module's type, its name
// and its first set).
struct TextbookModule {
  int type = 0;
  std::string name, firstSet;
};
struct TextbookUnit {
  int id = 0;
  std::string name;
  std::vector<TextbookModule> modules;
};
struct Textbook {
  int id = 0;
  std::string name;
  std::vector<TextbookUnit> units;
};

// A follow-reading text of the follow tab: its sentences, which the model voice reads into one
// recording (each sentence's begin and end kept) and the student reads after it.
struct FollowSentence {
  std::string text, translation;
  std::string role;  // the speaker of a dialogue's line; empty in prose
};
struct FollowText {
  std::string id, name, unit, column, introduction;
  bool dialogue = false;
  std::vector<FollowSentence> sentences;
};

// An essay of the essay tab and its topics (id and task); the demo service marks an essay's
// text by its length against `words`, its spelling and its key words (a topic's, else the
// essay's; tools/fakeservice/demo_essay_marking.h), out of `maxScore`.
struct EssayTopic {
  std::string id, task;
  std::vector<std::string> keyWords;
};
struct Essay {
  std::string id, column, name, instruction;
  int maxScore = 100;
  int words = 80;
  std::vector<std::string> keyWords;
  std::vector<EssayTopic> topics;
};

// A word unit of the word tab; its words are the service's word set (tools/fakeservice
// word_routes.h: unit ids 1..3).
struct WordUnit {
  int id = 0;
  std::string column, name;
};

// A classmate's point in the class's last mock test.
struct RankedStudent {
  std::string name;
  double point = 0;
};

struct School {
  std::string name, className, classNumber, teacherName, teacherPhone;
  std::string resourceId;  // the class's resource (grade) id
  std::vector<Student> students;
  std::vector<Paper> catalogue;
  std::vector<Paper> homeworkPapers;
  std::vector<Homework> homework;
  std::string announcementTitle, announcementText;
  // The class's last mock test (before the demo's run), out of lastMockTestTotal: the home
  // page's class ranking.
  std::vector<RankedStudent> lastMockTest;
  double lastMockTestTotal = 35;
  std::vector<ModuleColumn> modules;
  std::vector<StudyColumn> studyColumns;
  Textbook textbook;
  std::vector<FollowText> followTexts;
  std::vector<Essay> essays;
  std::vector<WordUnit> wordUnits;
};

// The demo school every build generates.
School DemoSchool();

// The home page's class ranking ("pc-index-forecast-rank.html"): the last mock test's points,
// highest first, each with its place and point.
std::string ClassRankPage(const School& school);

// The speech of the school: "stem\tvoice\trate\tpad ms\ttext" lines in a fixed order (material
// audio first, then the readings), the order speechfix speaks them in.
std::string SpeechList(const School& school);
// The headset test's reading (the demo microphone's key "-").
constexpr const char* kHeadsetStem = "headset_r";
constexpr const char* kHeadsetText = "Testing, one, two, three. I can hear my voice clearly.";
// A misreading of a text, as a student who misreads it says it: a word said alone becomes
// another word; in a sentence every second word does (punctuation kept). Its stem is the
// reading's with "_x".
std::string Misread(const std::string& text);
std::string MisreadingStem(const std::string& stem);
// The stems of an answer's half answer and of its question read back (the road test's readings).
std::string HalfStem(const std::string& stem);
std::string QuestionStem(const std::string& stem);

// The notice of the school's first homework, set by the class's teacher (the service's
// "m/notify/list" entry): an unfinished homework's notice naming that homework, created at
// `created`.
cJSON* NewHomeworkNotice(const School& school, const std::string& created);

// The spelling word lists the essay marking knows words from: Debian's American and British
// English lists (wamerican, wbritish), so "colour" and "color" are both right. A pronunciation
// dictionary is no spelling list: it holds names and misspellings ("freind") with readings.
extern const char* const kSpellingLists[2];
// The words of the word lists, one a line, each once (a word of both lists, or in several
// capitalisations, once); empty with a message when a list cannot be read.
std::string SpellingWords(const std::vector<std::string>& lists, std::string* error);

// Writes the school into `folder` (school.json, files/, mic/, accounts.txt) from the audio that
// speechfix wrote into `audioFolder` for SpeechList; `dictionary` is the engine's English
// pronunciation dictionary (the engine papers' readings); `parse` the engine's paper parser (a
// topic talk's paper). False with a message on any error.
bool WriteSchool(const School& school, const std::string& folder, const std::string& audioFolder,
                 const std::string& dictionary, const build::PaperParser& parse, std::string* error);

// An item's real id: its recording's file name starts with it, and the online file scoring finds
// its engine paper by it (files/itemppr/<real id>.ppr).
std::string ItemRealId(const Paper& paper, int section, int item);
// The stems SpeechList names for an item: its material audio (repeat items) and its reading.
std::string MaterialStem(const Paper& paper, int section, int item);
std::string ReadingStem(const Paper& paper, int section, int item);
// The stems of a follow-reading sentence: the model voice's and the student's reading.
std::string FollowModelStem(const FollowText& text, int sentence);
std::string FollowReadingStem(const FollowText& text, int sentence);
// The stems of a word: its sound (the model voice) and the student saying it.
std::string WordSoundStem(const std::string& word);
std::string WordReadingStem(const std::string& word);

}  // namespace demoschool
