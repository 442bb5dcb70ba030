#pragma once
// What the demo school's writers share (school.cpp, modules.cpp): JSON building, files, and the
// engine paper of a sentence the student reads.
#include <cjson/cJSON.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace demoschool::build {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::string Print(const cJSON* json);
cJSON* Str(const std::string& text);
void Add(cJSON* object, const char* name, const std::string& text);
void Add(cJSON* object, const char* name, int number);

bool ReadFile(const std::string& path, std::string* bytes);
bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The enciphered engine paper (read_sentence, read_chapter) of a text with the readings of its words
// from the engine's dictionary; empty with a message when a word has no reading.
std::string EnginePaper(const std::string& text, const std::string& dictionary, std::string* error);
// The engine's paper parser: a paper's text in a category to the binary paper the engine scores
// with; the engine's code, 0 when parsed (fake::DemoEngine::ParsePaper).
using PaperParser = std::function<int(const std::string& category, const std::string& text, std::string* binary)>;
// The enciphered engine paper of a topic talk ("topic"): one point, the topic with its key words
// ("word|word") and its reference answers, parsed by the engine (the engine scores a free answer
// on the binary paper only); with a question (an answer to a question in the student's own
// words), the point is the question and the paper also holds it as its question element, whose
// words the free-answer chain knows as the title's. Empty with a message when there is no
// reference answer, a text breaks the paper's lines, or the engine does not parse it.
std::string EngineTopicPaper(const std::string& topic, const std::string& keywords,
                             const std::vector<std::string>& references, const PaperParser& parse,
                             std::string* error, const std::string& question = "");
// The engine paper of one word said alone (read_word, a symbol item's word).
std::string EngineWordPaper(const std::string& word, const std::string& dictionary, std::string* error);

// The text with <, >, & and " written as HTML's entities (a page's text and attribute values).
std::string Escaped(const std::string& text);

// Local date and time "%Y-%m-%d %H:%M:%S" that many days from now.
std::string Date(int daysFromNow);

// The 16-bit samples of a mono WAV file speechfix wrote; false when it is not one.
bool ReadWavSamples(const std::string& path, std::vector<std::int16_t>* samples);

// What the writers hand back to WriteSchool: packages and pages by url path, reading lists of the
// demo microphone by name.
struct Output {
  std::map<std::string, std::string>* files = nullptr;                  // url path -> bytes
  std::map<std::string, std::vector<std::string>>* readings = nullptr;  // list name -> stems
  // The start of the file name the client records an answer into -> the reading stem it hears
  // (the demo microphone's keyed list, mic/demo.list); one reading may answer several keys.
  std::map<std::string, std::string>* micKeys = nullptr;
};

// Records the key of a reading (when the writer was given a key map).
inline void KeyReading(const Output& out, const std::string& stem, const std::string& key) {
  if (out.micKeys != nullptr) (*out.micKeys)[key] = stem;
}

}  // namespace demoschool::build
