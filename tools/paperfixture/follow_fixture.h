#pragma once
// The follow-reading texts of the tests: an essay and a dialogue with hand-written translations,
// their sentences' readings joined into one model recording per text (a pause between sentences,
// each sentence's begin and end time exact to the sample), that recording as an MP3 file in the
// text's material folder, and the text's rows (Paper, ResourceDetail, one Word row per sentence)
// as SQL. The readings themselves come from the caller (the build's espeak-ng list "follow").
#include <cstdint>
#include <string>
#include <vector>

namespace paperfix {

struct FollowSentence {
  int itemId = 0;
  std::string publishId;
  std::string role;  // the dialogue's speaker; empty in an essay
  std::string text;
  std::string translation;
  std::string speech;  // name of its reading in the list
};

struct FollowText {
  std::string publishNo;
  int paperId = 0;
  int secId = 0;
  std::string name;
  bool essay = true;
  std::string audioFile;  // the model recording's file name in the material folder
  double scoreMax = 2;
  std::vector<FollowSentence> sentences;
};

// The two texts (text ids "7101" essay and "7102" dialogue).
FollowText FollowEssay();
FollowText FollowDialogue();

// One text's model recording: 16 kHz mono samples and each sentence's begin and end (seconds).
struct FollowTrack {
  std::vector<std::int16_t> samples;
  std::vector<std::pair<double, double>> times;
};
// Joins the readings (one per sentence, in order): lead-in, reading, pause, reading, ..., tail;
// lead-in and pauses `gapMs` long, the tail `tailMs` (long enough that a player which reports the
// end as soon as the file is read, as libVLC's dummy audio output does about a second early,
// still reaches the last sentence's end time). Times are sample positions / 16000.
FollowTrack JoinFollowTrack(const std::vector<std::vector<std::int16_t>>& readings, int gapMs = 400,
                            int tailMs = 2500);

// 16 kHz mono samples as MP3 bytes (LAME, constant 64 kbit/s); empty for no samples or on an
// encoder error.
std::string EncodeMp3(const std::vector<std::int16_t>& samples);

// The SQL of the text's Paper, ResourceDetail and Word rows (the Word rows take the track's times).
std::vector<std::string> FollowSql(const FollowText& text, const FollowTrack& track);

// Writes the track as MP3 to <dataFolder>/<publishNo>/material/<audioFile>; false on an error.
bool WriteFollowMaterial(const FollowText& text, const FollowTrack& track, const std::string& dataFolder);

}  // namespace paperfix
