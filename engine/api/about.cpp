/*
 * Keeps one process-wide table of facts about the engine: version texts from the interface file,
 * and notes on the speech and meaning models derived from their resource files. build_about_table
 * replaces the whole table, so the two note functions must run after it or their entries are lost.
 * about_key folds a key to lower case.
 */
#include "engine/api/about.h"

#include <fstream>

#include "engine/decode/submods/w2v_model_note.h"
#include "engine/framework/version.h"
#include "engine/nn/sbert/sbert_model_note.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace pxe {
namespace {

about_table& table() {
  static about_table t;
  return t;
}

}  // namespace

void build_about_table(const std::string& interface_file) {
  const std::string file = win::DllNameToFile(interface_file);
  auto block = [&](const char* key) { return scom::embedded_version(file.c_str(), key); };
  about_table t;
  t["version"] = block("ProductVersion");
  t["production"] = block("ProductName");
  t["copyright"] = block("LegalCopyright");
  t["developer"] = "Norvane Lab.";
  t["publish"] = block("CompanyName");
  // Filled aside and swapped in whole, which also drops entries noted earlier.
  table().swap(t);
}

namespace {

// The head's "source" of a model resource file as the resource reads it (w2v_model_res): a
// relative folder below the home. False when there is no such file.
bool resource_source(const std::string& resource_file, const std::string& home, std::string* source) {
  std::ifstream in(win::ResolvePath(resource_file));  // the engine names files in its own path form
  if (!in) return false;
  std::string line;
  bool head = false;
  source->clear();
  while (std::getline(in, line)) {
    const auto trim = [](std::string t) {
      const auto a = t.find_first_not_of(" \t\r");
      return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(" \t\r") - a + 1);
    };
    line = trim(line);
    if (!line.empty() && line[0] == '[') {
      head = line == "[head]";
      continue;
    }
    const auto eq = line.find('=');
    // Only keys under [head] count, and a repeated "source" replaces the one before.
    if (head && eq != std::string::npos && trim(line.substr(0, eq)) == "source") *source = trim(line.substr(eq + 1));
  }
  if (source->rfind("folder ", 0) == 0) {
    std::string folder = source->substr(7);
    folder = folder.substr(folder.find_first_not_of(' ') == std::string::npos ? 0 : folder.find_first_not_of(' '));
    // The home is joined without a separator, so it must end in one: "folder models/a" with home
    // "/h/" becomes "folder /h/models/a". A folder starting with '/' stays as it is.
    if (!folder.empty() && folder[0] != '/') *source = "folder " + home + folder;
  }
  return true;
}

}  // namespace

void note_speech_model(const std::string& resource_file, const std::string& home) {
  std::string source;
  table()["speech_model"] = resource_source(resource_file, home, &source) ? decinvoke::w2v_missing_note(source) : "";
}

void note_meaning_model(const std::string& resource_file, const std::string& home) {
  std::string source;
  table()["meaning_model"] = resource_source(resource_file, home, &source)
                                  ? sbert::refusal_note(source, w2v::default_stage_folder())
                                  : "";
}

const about_table& about() { return table(); }

// Lowers ASCII capitals and the full-width capitals of GBK, so bytes A3 C1 become A3 E1. Other
// two-byte characters are stepped over whole, because their second byte may look like an ASCII
// capital: 81 41 stays unchanged. A null key gives an empty string, and a lone lead byte at the
// end is kept.
std::string about_key(const char* key) {
  std::string out(key ? key : "");
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 0x20);
      continue;
    }
    if (i + 1 >= out.size()) break;
    const auto second = static_cast<unsigned char>(out[i + 1]);
    if (c == 0xA3 && second >= 0xC1 && second <= 0xDA) out[i + 1] = static_cast<char>(second + 0x20);
    ++i;
  }
  return out;
}

}  // namespace pxe
