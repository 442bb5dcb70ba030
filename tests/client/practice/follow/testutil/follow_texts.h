#pragma once
// The follow-reading texts of the tests (tools/paperfixture/follow_fixture.h) with the build's
// espeak-ng readings (list "follow"): the model recording written into the data folder, the rows
// as SQL for the test's database copy, the students' readings as padded wav files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/paperfixture/follow_fixture.h"

namespace followtest {

// The samples of a reading of the "follow" list; empty when the build made none.
inline std::vector<std::int16_t> FollowReading(const std::string& name) {
  for (espeak_fixture::recording& r : espeak_fixture::read_list("follow")) {
    if (r.name == name) return std::move(r.samples);
  }
  return {};
}

struct InstalledFollowText {
  paperfix::FollowText text;
  paperfix::FollowTrack track;
  std::vector<std::string> sql;
  bool ok = false;
};

// Joins the text's readings, writes its model recording below dataFolder and gives its rows.
// The recording is made once per process, text and tail.
inline InstalledFollowText InstallFollowText(const paperfix::FollowText& text, const std::string& dataFolder,
                                             int tailMs = 2500) {
  struct Made {
    paperfix::FollowTrack track;
    std::string mp3;
  };
  static std::map<std::string, Made> made;
  InstalledFollowText out;
  out.text = text;
  const std::string key = text.publishNo + "/" + std::to_string(tailMs);
  auto it = made.find(key);
  if (it == made.end()) {
    std::vector<std::vector<std::int16_t>> readings;
    for (const paperfix::FollowSentence& s : text.sentences) {
      readings.push_back(FollowReading(s.speech));
      if (readings.back().empty()) return out;
    }
    Made m;
    m.track = paperfix::JoinFollowTrack(readings, 400, tailMs);
    m.mp3 = paperfix::EncodeMp3(m.track.samples);
    if (m.mp3.empty()) return out;
    it = made.emplace(key, std::move(m)).first;
  }
  out.track = it->second.track;
  out.sql = paperfix::FollowSql(text, out.track);
  const std::string folder = dataFolder + "/" + text.publishNo + "/material";
  std::filesystem::create_directories(folder);
  std::ofstream file(folder + "/" + text.audioFile, std::ios::binary | std::ios::trunc);
  file.write(it->second.mp3.data(), static_cast<std::streamsize>(it->second.mp3.size()));
  out.ok = static_cast<bool>(file);
  return out;
}

// The page's spoken prompt and comments, read in Mandarin, as MP3 files in
// <dataFolder>/common/material ("startrecord.mp3", "des1.mp3" .. "des8.mp3" without "des5");
// false when a reading is missing or a file cannot be written.
inline bool WriteFollowSpokenSounds(const std::string& dataFolder) {
  const std::string folder = dataFolder + "/common/material";
  std::filesystem::create_directories(folder);
  for (const char* name : {"prompt", "des1", "des2", "des3", "des4", "des6", "des7", "des8"}) {
    const std::string mp3 = paperfix::EncodeMp3(FollowReading(name));
    if (mp3.empty()) return false;
    const std::string file = std::string(name) == "prompt" ? "startrecord.mp3" : std::string(name) + ".mp3";
    std::ofstream out(folder + "/" + file, std::ios::binary | std::ios::trunc);
    out.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
    if (!out) return false;
  }
  return true;
}

// A student's reading as the recorder would have written it (a quarter second of silence on
// each side); empty when the build made none.
inline std::string FollowAnswerWav(const std::string& name) {
  const std::vector<std::int16_t> samples = FollowReading(name);
  return samples.empty() ? std::string() : espeak_fixture::padded_wav(samples);
}

}  // namespace followtest
