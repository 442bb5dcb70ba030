#pragma once
// Listening papers of the first format for tests: a choice section of four items, a read section
// of two items and a spoken section of three items, with steps of every kind the listening window
// plays except video ("view.html", "file.audio", "wait", "action.record", "script", "changetext",
// "pause"), and the files the window reads from the paper's folder: each item's view page, the
// answer pages of the sections and the material audio (the caller's speech, a 16 kHz wav).
#include <string>
#include <utility>
#include <vector>

#include "tools/paperfixture/paper_fixture.h"

namespace paperfix {

// The package to import (paper.res, paper.ctrl, the items' step files) and the choice items'
// answer files of the data folder.
Package ListenPaperV1(const std::string& publishNo);
// The files of the paper's folder ("<paper root>/<publish number>/"): relative path and bytes.
std::vector<std::pair<std::string, std::string>> ListenPaperFiles(const std::string& speechWav);
// Writes ListenPaperFiles under folder; false on a write error.
bool WriteListenPaperFiles(const std::string& folder, const std::string& speechWav);

}  // namespace paperfix
