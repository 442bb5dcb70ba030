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

namespace demoschool {

struct Student {
  std::string phone, password, name, token;
  std::string itemId;  // the student's resource item ("e-card") id
};

// One answer of a paper: a sentence the student reads, or hears and repeats.
struct Item {
  enum Kind { kRead, kRepeat } kind = kRead;
  std::string text;  // what the student says (the engine paper's sentence)
};

struct Section {
  std::string name;    // shown as the section's title
  std::string prompt;  // the page's instruction
  std::vector<Item> items;
};

struct Paper {
  std::string id;    // the set id (its publish number)
  std::string name;  // the catalogue's title
  std::string kind;  // what kind of paper it is (for people; the README lists them)
  std::string type = "1";  // the catalogue's type: 1 the mock test module
  std::vector<Section> sections;
  int secondsPerAnswer = 6;
};

struct Homework {
  std::string id, name;
  std::string paperId;  // the homework's paper (not in the catalogue)
  int daysToDeadline = 7;
};

struct School {
  std::string name, className, classNumber, teacherName, teacherPhone;
  std::string resourceId;  // the class's resource (grade) id
  std::vector<Student> students;
  std::vector<Paper> catalogue;
  std::vector<Paper> homeworkPapers;
  std::vector<Homework> homework;
  std::string announcementTitle, announcementText;
};

// The demo school every build generates.
School DemoSchool();

// The speech of the school: "stem\tvoice\trate\tpad ms\ttext" lines in a fixed order (material
// audio first, then the readings), the order speechfix speaks them in.
std::string SpeechList(const School& school);

// Writes the school into `folder` (school.json, files/, mic/, accounts.txt) from the audio that
// speechfix wrote into `audioFolder` for SpeechList; `dictionary` is the engine's English
// pronunciation dictionary (the engine papers' readings). False with a message on any error.
bool WriteSchool(const School& school, const std::string& folder, const std::string& audioFolder,
                 const std::string& dictionary, std::string* error);

// The stems SpeechList names for an item: its material audio (repeat items) and its reading.
std::string MaterialStem(const Paper& paper, int section, int item);
std::string ReadingStem(const Paper& paper, int section, int item);

}  // namespace demoschool
