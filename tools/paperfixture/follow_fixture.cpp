/*
 * Builds the material of two small follow-reading papers: the sentences, one audio track joined
 * from their recordings, the database rows and the MP3 file. A caller takes a text, passes one
 * recording per sentence to JoinFollowTrack, and gives text and track to both FollowSql and
 * WriteFollowMaterial. Sentences and times are paired by index, so recordings must come in
 * sentence order. The same track must go to both functions, or the times in the rows will not fit
 * the audio. The SQL is only returned, not run.
 */
#include "tools/paperfixture/follow_fixture.h"

#include <lame/lame.h>

#include <cstdio>

#include "platform/win/file.h"

namespace paperfix {

namespace {

// Samples per second of every recording, used for the gaps, the times and the encoder alike.
// Recordings made at another rate would play at the wrong speed.
constexpr int kFollowRate = 16000;

// A text as an SQL string literal.
std::string FollowQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    // A quote inside the text is doubled, so It's becomes 'It''s' and does not end the literal
    // early.
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string FollowNumber(double value) {
  char buffer[32];
  // Fixed notation with six decimals, so 1.5 becomes 1.500000 and no exponent appears.
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}

}  // namespace

// publishNo also names the paper's folder, and scoreMax keeps its default from FollowText. An
// essay has no speakers, so the roles are empty.
FollowText FollowEssay() {
  FollowText t;
  t.publishNo = "7101";
  t.paperId = 71;
  t.secId = 1;
  t.name = "Unit 1 My School";
  t.essay = true;
  t.audioFile = "essay.mp3";
  t.sentences = {
      {711, "E711", "", "My school is near a small river.", "我的学校在一条小河边。", "essay_1"},
      {712, "E712", "", "Every morning I walk there with my sister.", "每天早上我和妹妹走路去那里。", "essay_2"},
      {713, "E713", "", "We like to watch the boats on the water.", "我们喜欢看水上的小船。", "essay_3"},
  };
  return t;
}

FollowText FollowDialogue() {
  FollowText t;
  t.publishNo = "7102";
  t.paperId = 72;
  t.secId = 1;
  t.name = "Unit 2 At the Library";
  t.essay = false;
  t.audioFile = "dialogue.mp3";
  t.sentences = {
      {721, "D721", "Tom", "Hello, Lucy. Where are you going?", "你好, 露西。你去哪里?", "dialogue_1"},
      {722, "D722", "Lucy", "I am going to the library.", "我去图书馆。", "dialogue_2"},
      {723, "D723", "Tom", "Can I come with you?", "我可以和你一起去吗?", "dialogue_3"},
  };
  return t;
}

FollowTrack JoinFollowTrack(const std::vector<std::vector<std::int16_t>>& readings, int gapMs, int tailMs) {
  FollowTrack track;
  const std::size_t gap = static_cast<std::size_t>(gapMs) * kFollowRate / 1000;
  for (const auto& reading : readings) {
    track.samples.insert(track.samples.end(), gap, 0);
    const double begin = static_cast<double>(track.samples.size()) / kFollowRate;
    track.samples.insert(track.samples.end(), reading.begin(), reading.end());
    const double end = static_cast<double>(track.samples.size()) / kFollowRate;
    track.times.emplace_back(begin, end);
  }
  track.samples.insert(track.samples.end(), static_cast<std::size_t>(tailMs) * kFollowRate / 1000, 0);
  return track;
}

// An empty string stands for no samples as well as for any encoder failure.
std::string EncodeMp3(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return {};
  lame_global_flags* gf = lame_init();
  if (gf == nullptr) return {};
  lame_set_num_channels(gf, 1);
  lame_set_mode(gf, MONO);
  lame_set_in_samplerate(gf, kFollowRate);
  lame_set_out_samplerate(gf, kFollowRate);
  lame_set_brate(gf, 64);
  lame_set_quality(gf, 5);
  lame_set_bWriteVbrTag(gf, 0);  // no header frame to fill in afterwards
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return {};
  }
  std::vector<short> pcm(samples.begin(), samples.end());
  // LAME's worst case for one call is 1.25 bytes per sample plus 7200; the second 7200 is for the
  // flush. One second of audio gets 20000 + 14400 = 34400 bytes.
  std::string out(pcm.size() * 5 / 4 + 7200 + 7200, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  const int capacity = static_cast<int>(out.size());
  const int n = lame_encode_buffer(gf, pcm.data(), nullptr, static_cast<int>(pcm.size()), buffer, capacity);
  if (n < 0) {
    lame_close(gf);
    return {};
  }
  // The encoder holds back the last samples until it is flushed, so the end of the track would be
  // missing without this.
  const int tail = lame_encode_flush(gf, buffer + n, capacity - n);
  lame_close(gf);
  if (tail < 0) return {};
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

std::vector<std::string> FollowSql(const FollowText& text, const FollowTrack& track) {
  std::vector<std::string> sql;
  sql.push_back("insert into Paper (PaperID, Publish_no, Paper_mc) values (" + std::to_string(text.paperId) + ", " +
                FollowQuote(text.publishNo) + ", " + FollowQuote(text.name) + ")");
  sql.push_back("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, FollowType) values (" +
                FollowQuote("R" + text.publishNo) + ", " + FollowQuote(text.publishNo) + ", '9', " +
                FollowQuote(text.name) + ", " + (text.essay ? "1" : "0") + ")");
  // Stops at the shorter list, so a sentence without a time gets no row.
  for (std::size_t i = 0; i < text.sentences.size() && i < track.times.size(); ++i) {
    const FollowSentence& s = text.sentences[i];
    sql.push_back(
        "insert into Word (ItemID, Publishid, PaperID, SecID, Score_max, Content, Translate, AudioFilename, "
        "BeginTime, EndTime, Role) values (" +
        std::to_string(s.itemId) + ", " + FollowQuote(s.publishId) + ", " + std::to_string(text.paperId) + ", " +
        std::to_string(text.secId) + ", " + FollowNumber(text.scoreMax) + ", " + FollowQuote(s.text) + ", " +
        FollowQuote(s.translation) + ", " + FollowQuote(text.audioFile) + ", " + FollowNumber(track.times[i].first) +
        ", " + FollowNumber(track.times[i].second) + ", " + FollowQuote(s.role) + ")");
  }
  return sql;
}

bool WriteFollowMaterial(const FollowText& text, const FollowTrack& track, const std::string& dataFolder) {
  // Encoding comes first, so a failure leaves no folder behind.
  const std::string mp3 = EncodeMp3(track.samples);
  if (mp3.empty()) return false;
  const std::string folder = dataFolder + "/" + text.publishNo + "/material";
  win::CreateDirectories(folder);
  // The file name is the one FollowSql puts in AudioFilename, as in 7101/material/essay.mp3.
  return win::WriteFileBytes(folder + "/" + text.audioFile, mp3);
}

}  // namespace paperfix
