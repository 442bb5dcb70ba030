// The demo school as scripts/run.sh serves it (its school.json, the staged engine): every scoring
// route it offers finishes. A dubbing sentence and a word said, uploaded as the client uploads
// them (Ogg Speex), are scored on the engine through "audio/mark" and the poll; an upload that
// does not decode finishes with a score code; "m/set/mark-type" answers the signed-in student.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/wavesmith/upload_speex.h"
#include "tools/fakeservice/demo_engine.h"
#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_stream_scoring.h"
#include "tools/fakeservice/testutil/signed_ask.h"
#include "tools/streamserver/fake_protocol.pb.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

namespace fs = std::filesystem;
using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Seconds of a quiet room as 16 kHz samples: about -60 dB (samples up to `peak`), never digital
// silence.
std::string QuietRoom(int seconds, int peak = 30) {
  std::string pcm;
  std::uint32_t noise = 12345;
  for (int i = 0; i < seconds * 16000; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const auto sample = static_cast<std::int16_t>(static_cast<int>(noise >> 16) % (2 * peak + 1) - peak);
    pcm.append(reinterpret_cast<const char*>(&sample), 2);
  }
  return pcm;
}

class DemoScoringRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(fake::LoadDemoData(kDemo, &data_, &error)) << error << " (target demo_school)";
    data_.engineHome = std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT";
    token_ = data_.students.at(0).token;
    ASSERT_TRUE(server_.Start());
    school_ = std::make_unique<fake::DemoSchool>(server_, data_);
    ASSERT_TRUE(school_->Engine()->WaitReady(120)) << school_->ScoringError();
  }

  // The code and body of a signed request.
  std::pair<int, Json> Ask(const std::string& route, const std::string& params) {
    return fake_test::AskSigned(server_.Port(), route, params, 30);
  }

  // Uploads bytes as the client's recording; its upload file id.
  std::string Upload(const std::string& bytes) {
    httplib::Client client("127.0.0.1", server_.Port());
    const httplib::MultipartFormDataItems form = {{"key", "demo/rec" + std::to_string(++uploads_) + ".wav.ogg", "", ""},
                                                  {"OSSAccessKeyId", "id", "", ""},
                                                  {"policy", "cG9saWN5", "", ""},
                                                  {"signature", "c2ln", "", ""},
                                                  {"success_action_status", "200", "", ""},
                                                  {"file", bytes, "rec.wav.ogg", "audio/ogg"}};
    auto res = client.Post("/oss", form);
    if (!res) return "";
    Json reply(cJSON_Parse(res->body.c_str()), &cJSON_Delete);
    const cJSON* id = cJSON_GetObjectItem(reply.get(), "upload_file_id");
    return cJSON_IsString(id) ? id->valuestring : "";
  }

  // Marks an upload and polls until the service says it finished (at most a minute): the poll's
  // data, null when it never finished.
  // A paper's item is marked as the client marks it: no material, its entity id.
  Json MarkAndPoll(const std::string& upload, int material, const std::string& type, const std::string& entity = "") {
    const std::string materialId = material > 0 ? std::to_string(material) : std::string();
    const auto [code, body] = Ask("audio/mark", R"({"upload_file_id":")" + upload + R"(","material_id":")" + materialId +
                                                    R"(","entity_id":")" + entity + R"(","type":")" + type +
                                                    R"(","token":")" + token_ + R"("})");
    EXPECT_EQ(code, 0);
    const cJSON* seq = cJSON_GetObjectItem(body.get(), "seq_id");
    if (!cJSON_IsString(seq)) return Json(nullptr, &cJSON_Delete);
    httplib::Client client("127.0.0.1", server_.Port());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      auto res = client.Get((std::string("/point?seq_id=") + seq->valuestring).c_str());
      if (res) {
        Json reply(cJSON_Parse(res->body.c_str()), &cJSON_Delete);
        const cJSON* c = cJSON_GetObjectItem(reply.get(), "code");
        const cJSON* data = cJSON_GetObjectItem(reply.get(), "data");
        if (cJSON_IsNumber(c) && c->valueint == 0 && cJSON_IsString(data)) {
          return Json(cJSON_Parse(data->valuestring), &cJSON_Delete);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Json(nullptr, &cJSON_Delete);
  }

  // An Ogg Speex stream of a wav file of the demo, as the client encodes its recordings.
  std::string Speex(const std::string& wav) {
    const std::string out = scratch_ + "/" + fs::path(wav).stem().string() + ".ogg";
    EXPECT_EQ(wavesmith_upload::EncodeSpeex(wav, out), 0) << wav;
    return ReadBytes(out);
  }

  static constexpr const char* kDemo = VEK_DEMO_DIR;
  fake::DemoData data_;
  std::string token_;
  fake::HttpServer server_;
  std::unique_ptr<fake::DemoSchool> school_;
  int uploads_ = 0;
  const std::string scratch_ = [] {
    const fs::path p = fs::temp_directory_path() / ("demo-scoring-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string();
  }();

  void TearDown() override { fs::remove_all(scratch_); }
};

TEST_F(DemoScoringRoad, EveryOnlineFileScoringFinishes) {
  ASSERT_FALSE(data_.materials.empty()) << "the demo has dubbing sentences";
  ASSERT_FALSE(data_.wordPapers.empty()) << "the demo has word papers";
  const int dubMaterial = data_.materials.begin()->first;  // the first work's first sentence
  const struct {
    const char* what;
    std::string upload;
    int material;
    const char* entity;  // a paper's item (no material)
    const char* type;
    int scoreCode;      // the finished poll's
    double atLeast;     // its score (0 to 5) at least
  } cases[] = {
      {"a dubbing sentence said", Speex(std::string(kDemo) + "/audio/dub_3101_1_r.wav"), dubMaterial, "", "read_sentence",
       0, 2.5},
      {"the word apple said", Speex(std::string(kDemo) + "/audio/wr_apple.wav"), 5101, "", "read_word", 0, 2.5},
      {"an upload that does not decode", "OggS but nothing of a stream", dubMaterial, "", "read_sentence", 7, 0},
      // A stream scoring that did not finish falls back to the file: the mock test's passage.
      {"a paper's passage read", Speex(std::string(kDemo) + "/audio/r_5002_2_1.wav"), 0, "5002201", "read_chapter", 0,
       3.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.upload.empty());
    const std::string id = Upload(c.upload);
    ASSERT_FALSE(id.empty());
    Json data = MarkAndPoll(id, c.material, c.type, c.entity);
    ASSERT_TRUE(data) << "the poll never finished";
    EXPECT_EQ(cJSON_GetObjectItem(data.get(), "score_code")->valueint, c.scoreCode);
    const double score = cJSON_GetObjectItem(data.get(), "score")->valuedouble;
    EXPECT_GE(score, c.atLeast);
    std::printf("[demo scoring] %s: code %d, score %.2f\n", c.what, cJSON_GetObjectItem(data.get(), "score_code")->valueint,
                score);
  }
}

// A word of the word homework said as another word (the demo microphone's misreading: "often"
// for apple, "garden" for banana and orange) against the word said right, on the word's own paper
// through "audio/mark": the misreading below the word practice's pass line, the right reading
// above it. The read-word total alone did not part them (apple 3.39, banana 3.84, orange 5.00 of
// 5 said as another word: the paper's letters forced onto the other word's frames still fit, and
// the espeak-ng "orange" read right is itself heard as "AH RENGE"). The word's judgement on the
// phone ear (off_ctc_rec [judge] phone_ear: the word's phones against the free phone reading, with
// half the letters' margin) takes each misreading for another word (code 128), and the deduction
// by the words' codes keeps a fifth of the total: reached 0.68, 0.77 and 1.00, the right readings
// 5.00 (docs/models.md, "Single words judged on the phone ear"; pinned a little above).
TEST_F(DemoScoringRoad, AWordSaidAsAnotherWordScoresBelowTheWordSaidRight) {
  constexpr double kPassLine = 4.0;  // the word practice's 79.9999 of 100, five times a fifth
  const struct {
    const char* word;
    int material;      // the word's material in the word homework
    double misreadAt;  // the misreading's total reached (pinned a little above it)
  } words[] = {{"apple", 5101, 1.1}, {"banana", 5102, 1.1}, {"orange", 5103, 1.1}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    double scores[2] = {-1, -1};
    for (int misread = 0; misread < 2; ++misread) {
      const std::string wav = std::string(kDemo) + "/audio/wr_" + w.word + (misread ? "_x" : "") + ".wav";
      const std::string id = Upload(Speex(wav));
      ASSERT_FALSE(id.empty());
      Json data = MarkAndPoll(id, w.material, "read_word");
      ASSERT_TRUE(data) << "the poll never finished";
      ASSERT_EQ(cJSON_GetObjectItem(data.get(), "score_code")->valueint, 0);
      scores[misread] = cJSON_GetObjectItem(data.get(), "score")->valuedouble;
    }
    std::printf("[demo scoring] the word %s: said right %.2f, said as another word %.2f\n", w.word, scores[0], scores[1]);
    EXPECT_GE(scores[0], 4.5);
    EXPECT_LE(scores[1], w.misreadAt);
    EXPECT_LE(scores[1], scores[0]);
    EXPECT_GE(scores[0], kPassLine) << "the word said right fails the word practice";
    EXPECT_LT(scores[1], kPassLine) << "another word said passes the word practice";
  }
}

// A paper's sentence read by the demo microphone, right and with every other word said as
// another ("Would river like river cup music tea?"), uploaded as the client uploads it and scored
// on the item's own paper. The right reading scores as a right reading does: espeak-ng runs "like
// a cup of tea" into one word, which the speech network writes as one ("LICACACAVTI"), and each
// of those words counts as heard where its own letters fit its frames (it scored 3.29 of 5, 56-61
// of 100 through the client, while the network heard two of its seven words). The misreading
// scores far below it, and its completeness counts the words said: three of the seven were not
// (it stayed at 99 of 100 while completeness counted only the words left out).
TEST_F(DemoScoringRoad, ASentenceReadRightScoresLikeOneAndItsMisreadingLosesItsCompleteness) {
  const std::string entity = "5201102";  // "Would you like a cup of tea?"
  ASSERT_EQ(data_.items.count(entity), 1u);
  auto attribute = [](const std::string& xml, const char* name) {
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = xml.find(key);
    return at == std::string::npos ? -1.0 : std::atof(xml.c_str() + at + key.size());
  };
  struct result {
    double total = -1, integrity = -1, accuracy = -1;
  } got[2];
  for (int misread = 0; misread < 2; ++misread) {
    SCOPED_TRACE(misread ? "the misreading" : "the right reading");
    const std::string wav = std::string(kDemo) + "/audio/r_5201_1_2" + (misread ? "_x" : "") + ".wav";
    const std::string id = Upload(Speex(wav));
    ASSERT_FALSE(id.empty());
    Json data = MarkAndPoll(id, 0, "read_sentence", entity);
    ASSERT_TRUE(data) << "the poll never finished";
    ASSERT_EQ(cJSON_GetObjectItem(data.get(), "score_code")->valueint, 0);
    got[misread].total = cJSON_GetObjectItem(data.get(), "score")->valuedouble;
    const std::string url = cJSON_GetObjectItem(data.get(), "xml")->valuestring;
    const size_t host = url.find("//"), path = url.find('/', host + 2), colon = url.rfind(':', path);
    ASSERT_NE(path, std::string::npos) << url;
    httplib::Client client(url.substr(host + 2, colon - host - 2), std::atoi(url.c_str() + colon + 1));
    auto xml = client.Get(url.substr(path).c_str());
    ASSERT_TRUE(xml && xml->status == 200) << url;
    got[misread].integrity = attribute(xml->body, "integrity_score");
    got[misread].accuracy = attribute(xml->body, "accuracy_score");
    // Each word's score, as the client colours it: red below 3. The voice runs "like a cup of tea"
    // into one sound; read right, none of its words is red.
    for (size_t at = xml->body.find("<word "); !misread && at != std::string::npos; at = xml->body.find("<word ", at + 1)) {
      const std::string tag = xml->body.substr(at, xml->body.find('>', at) - at);
      const size_t content = tag.find(" content=\"");
      const std::string word = content == std::string::npos ? "" : tag.substr(content + 10, tag.find('"', content + 10) - content - 10);
      if (word.empty() || word == "sil") continue;
      std::printf("[demo scoring] the sentence read right: %s %.2f\n", word.c_str(), attribute(tag, "total_score"));
      EXPECT_GE(attribute(tag, "total_score"), 3.0) << word << " drawn red in a right reading";
    }
    std::printf("[demo scoring] the sentence %s: total %.2f, accuracy %.2f, completeness %.2f\n",
                misread ? "misread" : "read right", got[misread].total, got[misread].accuracy, got[misread].integrity);
  }
  // (Reached: right 5.00, accuracy 4.88, completeness 4.97, every word 4.6 or more, since the
  // words the voice runs together count as read by their sounds (4.32, 4.75 and 4.42 before, with
  // cup and tea near 2.9 and of 1.9); misread 2.62, 2.06, 2.20. Before that: misread 2.62, 3.45, 3.69. With the
  // models fitted before the feature tables were made again the misreading's completeness was
  // 3.23: the refit's ridge penalty, chosen for the total by its folds, rose from 1 to 100 and
  // shrank completeness's weight on the words said as others, -3.63 to -2.63 a unit, so its pins
  // stand at the level reached; docs/models.md.)
  EXPECT_GE(got[0].total, 4.0);
  EXPECT_GE(got[0].integrity, 4.2);
  EXPECT_LE(got[1].total, got[0].total - 1.5);
  EXPECT_LE(got[1].integrity, 3.75) << "three of the paper's seven words were not said";
  EXPECT_LE(got[1].integrity, got[0].integrity - 0.7);
}

TEST_F(DemoScoringRoad, TheItemsMarkTypesAnswerTheStudent) {
  const auto [code, body] = Ask("m/set/mark-type", R"({"sn":"test","set_id":"6101","token":")" + token_ + R"("})");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(body.get(), "type")));
  EXPECT_NE(Ask("m/set/mark-type", R"({"sn":"test","set_id":"6101","token":"nobody"})").first, 0);
}

// A client of the school's stream scoring on one connection, as the stream library speaks: frames
// of a length, a mark and the message.
class StreamClient {
 public:
  explicit StreamClient(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~StreamClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }
  void Send(std::uint32_t command, const std::string& body) {
    const std::string frame = streamserver::FakeStreamServer::FrameOf(command, body);
    ASSERT_EQ(write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  // The next frame's command and body; false when none came within the time.
  bool Next(int timeoutMs, std::uint32_t* command, std::string* body) {
    while (true) {
      if (in_.size() >= 8) {
        const auto byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in_[i])); };
        const std::uint32_t total = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (in_.size() >= total && total >= 8) {
          vekfake::Content c;
          const bool ok = c.ParseFromString(in_.substr(8, total - 8));
          in_.erase(0, total);
          if (!ok) return false;
          *command = c.head().command();
          *body = c.body();
          return true;
        }
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      char buffer[65536];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      in_.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string in_;
};

// The stream scoring takes each answer's samples as they come and scores it on a thread of its
// own: a second answer's stream starts at once while the first is scored, and both get their
// scores.
TEST_F(DemoScoringRoad, StreamsAreScoredBesideEachOther) {
  ASSERT_NE(school_->StreamScoring(), nullptr) << school_->ScoringError();
  // The read-aloud paper's first sentence, and the demo microphone's reading of it.
  const std::string entity = "5001201";
  ASSERT_EQ(data_.items.count(entity), 1u);
  std::string wav;
  std::istringstream list(ReadBytes(std::string(kDemo) + "/mic/demo.list"));
  for (std::string line; std::getline(list, line);) {
    if (line.rfind(entity + " = ", 0) == 0) wav = line.substr(entity.size() + 3);
  }
  ASSERT_FALSE(wav.empty());
  const std::string samples = ReadBytes(wav).substr(44);
  StreamClient client(school_->StreamScoring()->Port());
  ASSERT_TRUE(client.Connected());
  auto start = [&] {
    vekfake::AudioStreamScore s;
    s.set_stream_id("");
    s.set_type("read_sentence");
    s.set_text(data_.items.at(entity).paper);
    client.Send(5, s.SerializeAsString());
  };
  auto stream = [&](const std::string& id) {
    std::uint32_t seq = 0;
    for (size_t at = 0; at < samples.size(); at += 3200) {
      vekfake::AudioStream part;
      part.set_stream_id(id);
      part.set_sequence_id(++seq);
      part.set_stream_part(samples.substr(at, 3200));
      part.set_end(false);
      client.Send(6, part.SerializeAsString());
    }
    vekfake::AudioStream end;  // the end mark: one byte, no sample
    end.set_stream_id(id);
    end.set_sequence_id(++seq);
    end.set_stream_part(std::string(1, '\0'));
    end.set_end(true);
    client.Send(6, end.SerializeAsString());
  };
  // The frames up to a stream's start answer (its id) or a final result (its score), in order.
  std::vector<std::string> seen;
  auto until = [&](std::uint32_t wanted, bool final) {
    std::uint32_t command = 0;
    std::string body;
    while (client.Next(60000, &command, &body)) {
      if (command == 10005 && wanted == 10005) {
        vekfake::AudioStreamScoreResponse r;
        r.ParseFromString(body);
        seen.push_back("start " + r.stream_id());
        return r.stream_id();
      }
      if (command != 10006) continue;
      vekfake::AudioStreamResponse r;
      r.ParseFromString(body);
      if (!r.end()) continue;
      seen.push_back("result " + r.stream_id() + " " + std::to_string(r.error_code()) + " " + std::to_string(r.score()));
      if (final) return std::to_string(r.score());
    }
    return std::string("none");
  };
  start();
  const std::string first = until(10005, false);
  ASSERT_NE(first, "none");
  stream(first);
  start();  // the next answer begins while the first is scored
  const std::string second = until(10005, false);
  ASSERT_NE(second, "none");
  EXPECT_EQ(seen.size(), 2u) << "the second start was answered after the first's result: " << seen.back();
  EXPECT_GT(std::atof(until(10006, true).c_str()), 2.5) << seen.back();
  stream(second);
  EXPECT_GT(std::atof(until(10006, true).c_str()), 2.5) << seen.back();
  EXPECT_EQ(school_->StreamsScored(), 2);
  const fake::DemoStreamScoring::Wait wait = school_->StreamScoring()->LastWait();
  std::printf("[demo scoring] a stream's result %.0f ms after its end (the engine's finish %.0f ms)\n", wait.afterEnd,
              wait.finish);
}

// The essay result page shows the mark of its attempt, the mark the poll gave for its text: the
// page asks the service for it.
TEST_F(DemoScoringRoad, TheEssayResultPageGetsTheMarkOfItsAttempt) {
  ASSERT_FALSE(data_.essayRubrics.empty());
  const std::string essay = data_.essayRubrics.begin()->first;
  auto [code, body] = Ask("m/composition/recognize", R"({"composition_id":")" + essay + R"(","token":")" + token_ + R"("})");
  ASSERT_EQ(code, 0);
  const std::string seq = cJSON_GetObjectItem(body.get(), "seq_id")->valuestring;
  httplib::Client client("127.0.0.1", server_.Port());
  auto get = [&](const std::string& path) {
    auto res = client.Get(path.c_str());
    return Json(cJSON_Parse(res ? res->body.c_str() : ""), &cJSON_Delete);
  };
  EXPECT_EQ(cJSON_GetObjectItem(get("/zw/result?seq_id=" + seq).get(), "code")->valueint, -1) << "not marked yet";
  ASSERT_EQ(Ask("m/composition/mark", R"({"sequence_id":")" + seq + R"(","composition_id":")" + essay +
                                          R"(","text":"<P>My best friend is Tom. We play football together.</P>","token":")" +
                                          token_ + R"("})")
                .first,
            0);
  const Json poll = get("/score?seq_id=" + seq);
  ASSERT_EQ(cJSON_GetObjectItem(poll.get(), "code")->valueint, 0);
  const double point = cJSON_GetObjectItem(poll.get(), "score")->valuedouble;
  EXPECT_GT(point, 0);
  EXPECT_LT(point, data_.essayRubrics.begin()->second.totalPoint) << "ten words of the eighty asked";
  const Json marked = get("/zw/result?seq_id=" + seq);
  EXPECT_EQ(cJSON_GetObjectItem(marked.get(), "code")->valueint, 0);
  EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(marked.get(), "point")->valuedouble, point);
  EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(marked.get(), "total")->valuedouble, data_.essayRubrics.begin()->second.totalPoint);
  EXPECT_EQ(cJSON_GetObjectItem(get("/zw/result?seq_id=nobody").get(), "code")->valueint, -1);
  // The page itself is the school's, and asks for that mark.
  auto page = client.Get("/zw/pc-result.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("result?seq_id="), std::string::npos);
  // It colours the point by the client's score bands and marks the misspelt words.
  EXPECT_NE(page->body.find("function band("), std::string::npos);
  EXPECT_NE(page->body.find("m.misspelt"), std::string::npos);
}

// The demo's stream scoring appends a recording to the engine as its parts come (Begin, Append,
// Finish; parts of odd sizes, as the client's stream may cut them): the mock test's passage as
// read, and followed by half a minute of a quiet room (a recording of the item's whole answer
// time, long enough for the speech network to run windows before the end), scores as the same
// recording scored whole, as the file route scores it: the same code, total, exception and XML.
TEST(DemoStreamScoringRoad, AnAnswerScoredAsItComesScoresAsTheWholeRecording) {
  fake::DemoEngine engine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  ASSERT_TRUE(engine.WaitReady(120)) << engine.Error();
  const std::string paper = ReadBytes(std::string(VEK_DEMO_DIR) + "/files/itemppr/5002201.ppr");
  const std::string wav = ReadBytes(std::string(VEK_DEMO_DIR) + "/audio/r_5002_2_1.wav");
  ASSERT_FALSE(paper.empty());
  ASSERT_GT(wav.size(), 44u);
  const std::string spoken = wav.substr(44);
  const std::string padded = spoken + QuietRoom(30);
  for (const auto& [what, pcm] : {std::pair<const char*, const std::string&>{"as read", spoken},
                                  std::pair<const char*, const std::string&>{"with the answer time's quiet after it", padded}}) {
    SCOPED_TRACE(what);
    const fake::EngineScore whole = engine.Score("read_chapter", "", paper, fake::DemoEngine::Wave(pcm));
    ASSERT_EQ(whole.code, 0);
    std::unique_ptr<fake::DemoEngine::Evaluation> evaluation = engine.Begin("read_chapter", "", paper);
    ASSERT_EQ(evaluation->Code(), 0);
    for (std::size_t at = 0; at < pcm.size(); at += 3201) ASSERT_EQ(evaluation->Append(pcm.substr(at, 3201)), 0) << at;
    const fake::EngineScore streamed = evaluation->Finish();
    EXPECT_EQ(streamed.code, whole.code);
    EXPECT_EQ(streamed.score, whole.score);
    EXPECT_EQ(streamed.exception, whole.exception);
    EXPECT_EQ(streamed.xml, whole.xml);
    std::printf("[demo stream scoring] the passage %s: whole %.2f, as it came %.2f\n", what, whole.score, streamed.score);
  }
}

// The word homework's word on the stream route: "apple" said right and said as "often" (the demo
// microphone's recordings, parts of odd sizes as they come) score as the recordings scored whole:
// the phone ear's judgement runs on the stream's pass as on the whole one, the misreading below
// the word practice's pass line (4 of 5), the right reading above it.
TEST(DemoStreamScoringRoad, AWordScoredAsItComesIsJudgedAsTheWholeRecording) {
  fake::DemoEngine engine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  ASSERT_TRUE(engine.WaitReady(120)) << engine.Error();
  const std::string paper = ReadBytes(std::string(VEK_DEMO_DIR) + "/files/wordppr/apple.ppr");
  ASSERT_FALSE(paper.empty());
  for (const bool misread : {false, true}) {
    SCOPED_TRACE(misread ? "said as often" : "said right");
    const std::string wav = ReadBytes(std::string(VEK_DEMO_DIR) + "/audio/wr_apple" + (misread ? "_x" : "") + ".wav");
    ASSERT_GT(wav.size(), 44u);
    const std::string pcm = wav.substr(44);
    const fake::EngineScore whole = engine.Score("read_word", "", paper, fake::DemoEngine::Wave(pcm));
    ASSERT_EQ(whole.code, 0);
    std::unique_ptr<fake::DemoEngine::Evaluation> evaluation = engine.Begin("read_word", "", paper);
    ASSERT_EQ(evaluation->Code(), 0);
    for (std::size_t at = 0; at < pcm.size(); at += 3201) ASSERT_EQ(evaluation->Append(pcm.substr(at, 3201)), 0) << at;
    const fake::EngineScore streamed = evaluation->Finish();
    EXPECT_EQ(streamed.code, whole.code);
    EXPECT_EQ(streamed.score, whole.score);
    EXPECT_EQ(streamed.xml, whole.xml);
    // Reached: 5.00 said right; 0.71 said as "often" (its lead over the free phone reading with
    // half the letters' margin -25.9 nats, another word below -23: the deduction to a fifth).
    if (misread) EXPECT_LE(streamed.score, 1.1);
    else EXPECT_GE(streamed.score, 4.0);
    std::printf("[demo stream scoring] the word apple %s: whole %.2f, as it came %.2f\n", misread ? "said as often" : "said right",
                whole.score, streamed.score);
  }
}

// A recorder left running: the mock test records for the item's whole answer time, so a passage
// read right may be followed (or preceded) by many seconds of the room's quiet. It scores as the
// same reading with a short margin does, and every word is aligned where it was said, its time in
// the recording's own time line (long quiet once put the first two sentences' words on one frame).
TEST(DemoStreamScoringRoad, APassageReadRightScoresAsReadWhateverTheQuietAroundIt) {
  fake::DemoEngine engine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  ASSERT_TRUE(engine.WaitReady(120)) << engine.Error();
  const std::string paper = ReadBytes(std::string(VEK_DEMO_DIR) + "/files/itemppr/5002201.ppr");
  const std::string wav = ReadBytes(std::string(VEK_DEMO_DIR) + "/audio/r_5002_2_1.wav");
  ASSERT_GT(wav.size(), 44u);
  const std::string spoken = wav.substr(44);
  constexpr int kFramesPerSecond = 100;  // beg_pos counts frames of 10 ms
  // The result's spoken words (no pauses): content and begin.
  auto words = [](const std::string& xml) {
    std::vector<std::pair<std::string, int>> out;
    auto attr = [](const std::string& tag, const char* name) {
      const size_t at = tag.find(std::string(" ") + name + "=\"");
      if (at == std::string::npos) return std::string();
      const size_t from = at + std::strlen(name) + 3;
      return tag.substr(from, tag.find('"', from) - from);
    };
    for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
      const std::string tag = xml.substr(at, xml.find('>', at) - at);
      if (attr(tag, "content") != "sil") out.emplace_back(attr(tag, "content"), std::atoi(attr(tag, "beg_pos").c_str()));
    }
    return out;
  };
  const fake::EngineScore read = engine.Score("read_chapter", "", paper, fake::DemoEngine::Wave(spoken));
  ASSERT_EQ(read.code, 0);
  EXPECT_GE(read.score, 4.8f);
  const auto read_words = words(read.xml);
  ASSERT_GE(read_words.size(), 29u);
  struct row {
    int before, after;  // seconds of quiet
  };
  for (const row& r : {row{0, 3}, row{0, 10}, row{0, 30}, row{10, 0}, row{30, 10}}) {
    SCOPED_TRACE(std::to_string(r.before) + " s of quiet before, " + std::to_string(r.after) + " s after");
    const fake::EngineScore padded =
        engine.Score("read_chapter", "", paper, fake::DemoEngine::Wave(QuietRoom(r.before) + spoken + QuietRoom(r.after)));
    ASSERT_EQ(padded.code, 0);
    EXPECT_NEAR(padded.score, read.score, 0.15f);
    std::printf("[quiet margins] %d s before, %d s after: %.2f (as read %.2f)\n", r.before, r.after, padded.score,
                read.score);
    const auto padded_words = words(padded.xml);
    ASSERT_EQ(padded_words.size(), read_words.size());
    for (size_t w = 0; w < read_words.size(); ++w) {
      EXPECT_EQ(padded_words[w].first, read_words[w].first) << w;
      // Within half a second of where the reading without the quiet has it.
      EXPECT_NEAR(padded_words[w].second, read_words[w].second + r.before * kFramesPerSecond, kFramesPerSecond / 2)
          << read_words[w].first;
    }
  }
}

// A student who waits before speaking, or stops the recorder late: the sentence read right with
// seconds of a quiet room before or after it keeps its fluency (the voiced share of the speech's
// span once took the quiet off twice and went negative, which cost the fluency 0.07 to 0.09).
// The total is pinned at the level reached: with the quiet the speech network hears "would" as
// "won't" (the quiet's frames weigh in the network's statistics over time and its attention),
// 4.09 to 4.68 against 5.00 as read (3.90 to 4.26 against 4.29 before the words the voice runs
// together counted as read: the reading as read gained more than the takes that lose "would").
TEST(DemoStreamScoringRoad, ASentenceReadRightKeepsItsFluencyWhateverTheQuietAroundIt) {
  fake::DemoEngine engine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  ASSERT_TRUE(engine.WaitReady(120)) << engine.Error();
  const std::string paper = ReadBytes(std::string(VEK_DEMO_DIR) + "/files/itemppr/5201102.ppr");
  const std::string wav = ReadBytes(std::string(VEK_DEMO_DIR) + "/audio/r_5201_1_2.wav");
  ASSERT_FALSE(paper.empty());
  ASSERT_GT(wav.size(), 44u);
  const std::string spoken = wav.substr(44);
  auto fluency = [](const std::string& xml) {
    const size_t at = xml.find(" fluency_score=\"");
    return at == std::string::npos ? -1.0 : std::atof(xml.c_str() + at + 16);
  };
  const fake::EngineScore read = engine.Score("read_sentence", "", paper, fake::DemoEngine::Wave(spoken));
  ASSERT_EQ(read.code, 0);
  ASSERT_GE(fluency(read.xml), 4.0) << read.xml.substr(0, 2000);
  for (const auto& [before, after] : {std::pair{0, 5}, std::pair{0, 15}, std::pair{5, 0}, std::pair{15, 0}}) {
    SCOPED_TRACE(std::to_string(before) + " s of quiet before, " + std::to_string(after) + " s after");
    const fake::EngineScore padded =
        engine.Score("read_sentence", "", paper, fake::DemoEngine::Wave(QuietRoom(before) + spoken + QuietRoom(after)));
    ASSERT_EQ(padded.code, 0);
    std::printf("[quiet margins] the sentence, %d s before, %d s after: total %.2f, fluency %.2f (as read %.2f, %.2f)\n",
                before, after, padded.score, fluency(padded.xml), read.score, fluency(read.xml));
    EXPECT_NEAR(fluency(padded.xml), fluency(read.xml), 0.05);
    EXPECT_GE(padded.score, 4.0f);
  }
}

// The listening paper's read items as the client's local engine host scores them: the demo
// microphone's recording (the reading, then a second of its room's quiet until the student
// submits) on the item's own paper, with the speech network's evidence. Each right reading scores
// clearly above the pass line (60 %), its misreading (every other word said as another) well below
// the right reading. Reached: "I like apples and oranges." 4.34, its misreading ("I yellow apples
// seven oranges.") 2.77; "Would you like a cup of tea?" 4.05 and 2.23. The misreading of the first
// keeps two of its five words wrong only (each costs a fifth of the words' evidence) and moves with
// the quiet after it: 3.11 as the reading ends, 3.14 with a second of a louder room (pinned at
// 3.25); since the words the voice runs together count as read by their sounds, "Would you like a
// cup of tea?" 4.79 and 2.39 (with the room after it the network hears "would" as "won't", 2.89
// of 5: the only word of the right reading below 3). (Without the network, as the journeys' engine host ran with a home of its own that hid
// the model's cache, the right readings scored 2.76 and 3.26.)
// The misreadings' integrity and accuracy follow the words heard: the first keeps three of its
// five words (integrity 3.27, accuracy 3.09; 4.17 and 3.93 when only the fitted models gave
// them), the second three of seven (2.16 and 2.02; 3.62 and 3.39 before); the right readings
// keep theirs (4.87 and 4.69, 4.27 and 4.65), the first though its "like" is heard as misread.
TEST(DemoListeningRoad, TheListeningItemsReadRightPassAndTheirMisreadingsScoreBelowThem) {
  constexpr int kDemoMicRoom = 12;  // the demo microphone's room after its reading (winmm::kDemoRoomNoise)
  fake::DemoEngine engine(std::string(VEK_STAGE_DIR) + "/engine/Pexa65_EN_Study_LMT");
  ASSERT_TRUE(engine.WaitReady(120)) << engine.Error();
  const struct {
    const char* item;       // the item's real id
    const char* reading;    // the demo microphone's reading of it
    double misreadAtMost;   // its misreading's total reached (a little above it)
    double misreadSubsAtMost;  // its misreading's integrity and accuracy reached (a little above)
  } items[] = {{"5201101", "r_5201_1_1", 3.25, 3.35}, {"5201102", "r_5201_1_2", 2.5, 2.3}};
  for (const auto& it : items) {
    SCOPED_TRACE(it.item);
    const std::string paper = ReadBytes(std::string(VEK_DEMO_DIR) + "/files/itemppr/" + it.item + ".ppr");
    ASSERT_FALSE(paper.empty());
    double scores[2] = {-1, -1};
    // The result's sub-scores on the category element: integrity, accuracy, fluency, standard.
    double subs[2][4] = {};
    const char* const kSubs[4] = {"integrity_score", "accuracy_score", "fluency_score", "standard_score"};
    for (int misread = 0; misread < 2; ++misread) {
      const std::string wav =
          ReadBytes(std::string(VEK_DEMO_DIR) + "/audio/" + it.reading + (misread ? "_x" : "") + ".wav");
      ASSERT_GT(wav.size(), 44u);
      const fake::EngineScore s =
          engine.Score("read_sentence", "", paper, fake::DemoEngine::Wave(wav.substr(44) + QuietRoom(1, kDemoMicRoom)));
      ASSERT_EQ(s.code, 0);
      ASSERT_EQ(s.exception, 0);
      scores[misread] = s.score;
      for (int k = 0; k < 4; ++k) {
        const size_t at = s.xml.find(std::string(" ") + kSubs[k] + "=\"");
        ASSERT_NE(at, std::string::npos) << kSubs[k];
        subs[misread][k] = std::atof(s.xml.c_str() + at + std::strlen(kSubs[k]) + 3);
      }
    }
    std::printf("[demo listening] item %s: read right %.2f, misread %.2f of 5\n", it.item, scores[0], scores[1]);
    for (int misread = 0; misread < 2; ++misread)
      std::printf("[demo listening] item %s %s: integrity %.2f, accuracy %.2f, fluency %.2f, standard %.2f\n", it.item,
                  misread ? "misread" : "read right", subs[misread][0], subs[misread][1], subs[misread][2],
                  subs[misread][3]);
    EXPECT_GE(scores[0], 3.9) << "a right reading scores as one";
    EXPECT_LE(scores[1], it.misreadAtMost);
    EXPECT_LE(scores[1], scores[0] - 1.0);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(kSubs[k]);
      EXPECT_GE(subs[0][k], 4.0) << "a right reading is complete and accurate";
      EXPECT_LE(subs[1][k], it.misreadSubsAtMost) << "a misreading is neither";
      EXPECT_LE(subs[1][k], subs[0][k] - 1.2);
    }
  }
}

// The demo microphone's keyed lists (scripts/run.sh) answer every module's recording, named as
// the client names it, with a reading of that answer's own text (the misreading list with its
// misreading, the headset test its own reading in both); the key is the longest one that begins the file name, followed by '_', '.' or
// its end (platform/winmm/fake_device.h); the headset test, which writes its own file, hears "-".
TEST(DemoMicrophoneLists, EveryModulesRecordingHearsItsOwnReading) {
  auto load = [](const std::string& list) {
    std::vector<std::pair<std::string, std::string>> keyed;
    std::istringstream in(ReadBytes(std::string(VEK_DEMO_DIR) + "/mic/" + list));
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find(" = ");
      if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
      keyed.emplace_back(line.substr(0, eq), fs::path(line.substr(eq + 3)).filename().string());
    }
    return keyed;
  };
  auto heard = [](const std::vector<std::pair<std::string, std::string>>& keyed, const std::string& name) {
    std::string best, file;
    for (const auto& [key, wav] : keyed) {
      if (key.size() <= best.size() || name.compare(0, key.size(), key) != 0) continue;
      if (name.size() > key.size() && name[key.size()] != '_' && name[key.size()] != '.') continue;
      best = key;
      file = wav;
    }
    return file;
  };
  const auto right = load("demo.list");
  const auto wrong = load("demo-wrong.list");
  const struct {
    const char* module;
    const char* recording;  // the file the client records into ("-": none, a recorder of its own)
    const char* reading;
  } cases[] = {
      {"a mock test's step", "5002201_1.wav_20261231093000.wav", "r_5002_2_1.wav"},
      {"a mock test's question answered", "5002402_1.wav_20261231093000.wav", "r_5002_4_2.wav"},
      {"a mock test's topic talk", "5002501_1.wav_20261231093000.wav", "r_5002_5_1.wav"},
      {"a practice item", "5003201_20261231093000.wav", "r_5003_2_1.wav"},
      {"a follow sentence", "F6101_2_20261231093000.wav", "fr_6101_2.wav"},
      {"a grade-and-unit question", "cc-8011_80113_1_1234567.wav", "fr_6101_3.wav"},
      {"a dubbing sentence", "dub_3102_31022_1767139200.wav", "dub_3102_2_r.wav"},
      {"a word", "word_5203_1767139200123_4.wav", "wr_student.wav"},
      {"a word whose id another begins", "word_5210_1767139200123_1.wav", "wr_paper.wav"},
      {"a phonetic symbol's record step", "S_2_20261231093000.wav", "sr_see.wav"},
      {"the headset test", "-", "headset_r.wav"},
      {"a recording of nothing the school knows", "other_1.wav", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(heard(right, c.recording), c.reading) << c.module;
    // The headset test only checks the voice is heard: it hears its own reading in both lists.
    const std::string misread = c.reading[0] == '\0' || c.recording == std::string("-")
                                    ? std::string(c.reading)
                                    : fs::path(c.reading).stem().string() + "_x.wav";
    EXPECT_EQ(heard(wrong, c.recording), misread) << c.module;
  }
}

}  // namespace
