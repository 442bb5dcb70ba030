#pragma once
// Listening papers for tests.
//
// First format: a choice section of four items, a read section of two items and a spoken section
// of three items, with steps of every kind the listening window plays except video ("view.html",
// "file.audio", "wait", "action.record", "script", "changetext", "pause"; the choice items also
// in the step file of a paper listed as listening, "<id>.json"), and the files the window reads
// from the paper's folder: each item's view page, the answer pages of the sections and the
// material audio (the caller's speech, a 16 kHz wav).
//
// Second format, with its steps file (ctrl.json): a choice item (its page from the steps' item
// view, a wait), a spoken item whose synchronised MPEG-4 video runs under its recording, and a
// spoken item that plays its MP3 material before its recording (item and answer views from the
// steps). Without a steps file: read items whose pages come from their contents' listen views
// (data.json) with their MP3 material, read from their rows alone.
#include <string>
#include <utility>
#include <vector>

#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/paper_fixture.h"

namespace paperfix {

// The package to import (paper.res, paper.ctrl, the items' step files) and the choice items'
// answer files of the data folder.
Package ListenPaperV1(const std::string& publishNo);
// The files of the paper's folder ("<paper root>/<publish number>/"): relative path and bytes.
std::vector<std::pair<std::string, std::string>> ListenPaperFiles(const std::string& speechWav);
// Writes ListenPaperFiles under folder; false on a write error.
bool WriteListenPaperFiles(const std::string& folder, const std::string& speechWav);

// The material of the second-format papers: MP3 and a short MPEG-4 video of the same speech.
struct ListenMedia {
  std::string mp3;
  std::string mp4;
};
// With its steps file: item 1 "choose" (section "听力选择", full 2, content "LC1"), item 2 "topic"
// ("话题简述", "LT1", the video), item 3 "simple_expression" ("听后回答", "LE1", the audio).
V2Paper ListenPaperV2(const ListenMedia& media);
// Without a steps file: item 1 "read_word" (section "单词朗读", content "LW1"), items 2 .. items
// "read_sentence" (section "句子朗读", contents "LS1" ...), full 5 each.
V2Paper ListenPaperV2Plain(const ListenMedia& media, int items = 2);

}  // namespace paperfix
