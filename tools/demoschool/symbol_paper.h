#pragma once
// The demo school's phonetic-symbol paper (the symbol tab, type 6): the symbol paper of
// tools/paperfixture (/æ/ "cat", /iː/ "see", a sentence and a choice) as the first package format
// the symbol tab downloads and unpacks: an outer archive holding "<publish number>.zip", whose
// entries are the paper folder: "paper.res", "paper.ctrl" and the items' step files, the choice
// item's answers, the item and answer pages, the material (the model voice's readings as MP3; the
// synchronised video of "see" an MPEG-4 video of the item's symbol and word over its reading, made
// by ffmpeg in <folder>/symbol),
// the learning page's intro pages and the engine papers of the spoken items. Its set-list row
// names the archive by "link" ("files/symbol/<MD5 of the archive>.zip"); `mic/symbol-<publish number>.list` holds the student's readings of
// the three spoken items, in item order.
//
// The publish number is a number: the answer card's next paper is the number plus one, and the
// common package's map page ("phonogramMap.html") names its papers by these numbers.
#include <cjson/cJSON.h>

#include <string>

#include "tools/demoschool/builder.h"

namespace demoschool {

inline constexpr char kSymbolPaperId[] = "10001";
inline constexpr char kSymbolPaperName[] = "音标 /æ/ /iː/";

// The speech lines of the paper (school.h's SpeechList form): the model voice's readings and the
// student's.
std::string SymbolModelSpeech();
std::string SymbolReadingSpeech();

// Adds the paper's set-list row (type 6) to setRows, its items and full marks to progress (the
// set list's "progress": the service reports a student's progress in the paper), its archive to
// the served files and its reading list; false with a message when the audio or an engine paper
// is missing.
bool AddSymbolPaper(const std::string& folder, const std::string& audioFolder, const std::string& dictionary, cJSON* setRows, cJSON* progress,
                    build::Output out, std::string* error);

}  // namespace demoschool
