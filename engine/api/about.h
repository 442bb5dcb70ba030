#pragma once
// The information table that pxeAbout answers from: "version", "production", "copyright",
// "developer" and "publish", built at the end of each start-up from the version block of the
// engine interface's file in the program folder, and "speech_model": the note naming the command
// that fetches the pretrained speech network when the package's network resource names one that
// is not installed (empty when it is there, or when the package has no such resource), and
// "meaning_model": the same of the sentence-meaning model the free answers read.
#include <map>
#include <string>

namespace pxe {

using about_table = std::map<std::string, std::string>;

// Builds the table from the file (an engine path; "X.dll" names libX.so) and keeps it.
void build_about_table(const std::string& interface_file);
// Sets "speech_model" from the network resource file (data/en/w2v_model.txt of the home; a
// relative folder in it is taken below home, which ends with "/").
void note_speech_model(const std::string& resource_file, const std::string& home);
// Sets "meaning_model" from the sentence-meaning resource file (data/en/sbert_model.txt) alike.
void note_meaning_model(const std::string& resource_file, const std::string& home);
// The table kept by the last build (written only under the global lock at start-up).
const about_table& about();

// The key pxeAbout looks up for a caller's key: A-Z and the full-width capitals of the engine code
// page (0xA3 0xC1-0xDA) in their small forms; other double-byte characters stay as they are.
std::string about_key(const char* key);

}  // namespace pxe
