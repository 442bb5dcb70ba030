/*
 * Gives the demo school's writers their JSON, file, date and WAV helpers and makes the enciphered
 * papers the engine reads. Sentence and word papers share one path: the text plus a vocabulary
 * element from the dictionary, enciphered by make_paper. Topic papers instead go through the
 * caller's parser, and its binary result is enciphered by encipher_raw. The paper functions return
 * an empty string with a message on failure.
 */
#include "tools/demoschool/builder.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace demoschool::build {

// Copies cJSON's buffer into a string and frees it; a failed print gives an empty string.
std::string Print(const cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// The caller owns the new node until it is attached to a tree, as Add does.
cJSON* Str(const std::string& text) { return cJSON_CreateString(text.c_str()); }

void Add(cJSON* object, const char* name, const std::string& text) { cJSON_AddItemToObject(object, name, Str(text)); }
void Add(cJSON* object, const char* name, int number) { cJSON_AddNumberToObject(object, name, number); }

// Leaves the output untouched when the file does not open; an empty file succeeds with empty
// bytes.
bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *bytes = out.str();
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // The error code overload keeps this call from throwing on a filesystem error; if the folder
  // could not be made, the open below fails and the function returns false.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

namespace {

std::string EnginePaperOf(const char* section, const std::string& text, const std::string& dictionary,
                          std::string* error) {
  std::vector<std::string> missing;
  const std::string paper = std::string("[") + section + "]\n" + text + "\n" +
                            paper_fixture::vocabulary_element(dictionary, paper_fixture::words_of(text), &missing);
  // Only the first word without a reading is named, though the list may hold more.
  if (!missing.empty()) {
    *error = "the dictionary " + dictionary + " cannot read \"" + missing.front() + "\" of: " + text;
    return "";
  }
  std::string ppr = paper_fixture::make_paper(paper);
  if (ppr.empty()) *error = "cannot encipher the engine paper of: " + text;
  return ppr;
}

}  // namespace

std::string EnginePaper(const std::string& text, const std::string& dictionary, std::string* error) {
  return EnginePaperOf("content", text, dictionary, error);
}

std::string EngineTopicPaper(const std::string& topic, const std::string& keywords,
                             const std::vector<std::string>& references, const PaperParser& parse,
                             std::string* error, const std::string& question) {
  if (references.empty()) {
    *error = "no reference answer to the topic: " + topic;
    return "";
  }
  // A line break inside a text would start another line of the paper.
  for (const std::string* t : {&topic, &keywords, &question}) {
    if (t->find_first_of("\r\n") != std::string::npos) {
      *error = "a line break in the topic paper of: " + topic;
      return "";
    }
  }
  // Topic "My day" with key words "school|friend" gives "[topic]1. My day||school|friend"; two
  // references then follow as lines numbered 1.1. and 1.2.
  std::string text = "[topic]1. " + topic + "||" + keywords + "\n";
  for (size_t i = 0; i < references.size(); ++i) {
    if (references[i].find_first_of("\r\n") != std::string::npos) {
      *error = "a line break in a reference answer to: " + topic;
      return "";
    }
    text += "1." + std::to_string(i + 1) + ". " + references[i] + "\n";
  }
  if (!question.empty()) text += "[question]" + question + "\n";
  std::string binary;
  // A missing parser counts as code -1 and takes the same error path as a failed parse.
  const int code = parse ? parse("topic", text, &binary) : -1;
  // An empty result is refused even with code 0, so nothing empty gets enciphered.
  if (code != 0 || binary.empty()) {
    *error = "the engine did not parse the topic paper of \"" + topic + "\" (code " + std::to_string(code) + ")";
    return "";
  }
  std::string ppr = paper_fixture::encipher_raw(binary);
  if (ppr.empty()) *error = "cannot encipher the engine paper of the topic: " + topic;
  return ppr;
}

std::string EngineWordPaper(const std::string& word, const std::string& dictionary, std::string* error) {
  return EnginePaperOf("word", word, dictionary, error);
}

// Walks the RIFF chunks to the first "data" chunk. The format chunk is not looked at, so the
// caller has to know that the samples are 16-bit mono.
bool ReadWavSamples(const std::string& path, std::vector<std::int16_t>* samples) {
  std::string bytes;
  if (!ReadFile(path, &bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 4, "WAVE") != 0) {
    return false;
  }
  auto u32 = [&](size_t at) {
    // Copied bytewise because a chunk may start at an offset not aligned for a 32-bit read.
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // A declared size beyond the file's end is cut to what is there: 4000 declared with 1000
      // bytes left gives 500 samples.
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      samples->resize(n);
      std::memcpy(samples->data(), bytes.data() + at + 8, n * 2);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

// One pass over the input, so the ampersands it writes are not escaped again; text that is already
// escaped would be escaped twice. Single quotes pass unchanged, so attribute values need double
// quotes around them.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '&') {
      out += "&amp;";
    } else if (ch == '"') {
      out += "&quot;";
    } else {
      out += ch;
    }
  }
  return out;
}

// A negative count gives a past date. The text is 19 characters for a four-digit year, well within
// the buffer.
std::string Date(int daysFromNow) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(daysFromNow) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace demoschool::build
