#pragma once
// The phonetic-symbol paper of the tests and the demo school, in the first package format
// (paper.res, paper.ctrl, one step file per item):
//   section 1 "朗读音标和单词" (read_word): S_1 /æ/ "cat" — its page, the model audio, a wait of
//     3 s, a pause for the record button, a recording of 3 s; S_2 /iː/ "see" — its page, the
//     background script "viewpng('bg.png')", a "changetext" of three parts, a pause for the record
//     button, a synchronised video (here the model audio under the ".mp4" name, the player plays
//     by content; the demo school makes it a video of the item) carrying a recording;
//   section 2 "朗读句子" (read_sentence): S_3 "I can see a cat." — its page, the model audio, a
//     pause for the record button, a recording of 4 s;
//   section 3 "选择" (choose): C_1 — its page with two options (a click hands the choice to the
//   client) and a wait of 15 s.
// Full score 5 per item. Beside the package: the paper folder's pages (each item's view page,
// the sections' answer pages, the choice section's with its question and options marked by the
// answer) and its material, and the data folder's intro pages and engine papers.
#include <string>
#include <utility>
#include <vector>

#include "tools/paperfixture/paper_fixture.h"

namespace paperfix {

// The model readings (MP3) and the engine paper of each spoken item (empty: none written).
struct SymbolMedia {
  std::string catMp3, seeMp3, sentenceMp3;
  std::string catPpr, seePpr, sentencePpr;
};

// The words the spoken items ask for, in item order: "cat", "see", "I can see a cat.".
const std::vector<std::string>& SymbolPaperTexts();

Package SymbolPaper(const std::string& publishNo);
// The files of the paper's folder ("<paper root>/<publish number>/"): relative path and bytes.
std::vector<std::pair<std::string, std::string>> SymbolPaperFiles(const SymbolMedia& media);
// The files of the paper's data folder ("<data folder>/<publish number>/"): the learning page's
// intro pages ("intro/1.html", "intro/2.html") and the spoken items' engine papers
// ("ppr/<publish number>_<item>.ppr").
std::vector<std::pair<std::string, std::string>> SymbolDataFiles(const std::string& publishNo, const SymbolMedia& media);
// Writes the paper folder's files under paperFolder and the data folder's under dataFolder;
// false on a write error.
bool WriteSymbolPaperFiles(const std::string& paperFolder, const std::string& dataFolder, const std::string& publishNo,
                           const SymbolMedia& media);

}  // namespace paperfix
