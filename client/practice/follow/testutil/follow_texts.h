#pragma once
// The follow-reading texts of the tests (tools/paperfixture/follow_fixture.h) with the build's
// espeak-ng readings (list "follow"): the model recording written into the data folder, the rows
// as SQL for the test's database copy, the students' readings as padded wav files.
#include <cstdint>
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
inline InstalledFollowText InstallFollowText(const paperfix::FollowText& text, const std::string& dataFolder) {
  InstalledFollowText out;
  out.text = text;
  std::vector<std::vector<std::int16_t>> readings;
  for (const paperfix::FollowSentence& s : text.sentences) {
    readings.push_back(FollowReading(s.speech));
    if (readings.back().empty()) return out;
  }
  out.track = paperfix::JoinFollowTrack(readings);
  out.sql = paperfix::FollowSql(text, out.track);
  out.ok = paperfix::WriteFollowMaterial(text, out.track, dataFolder);
  return out;
}

// A student's reading as the recorder would have written it (a quarter second of silence on
// each side); empty when the build made none.
inline std::string FollowAnswerWav(const std::string& name) {
  const std::vector<std::int16_t> samples = FollowReading(name);
  return samples.empty() ? std::string() : espeak_fixture::padded_wav(samples);
}

}  // namespace followtest
