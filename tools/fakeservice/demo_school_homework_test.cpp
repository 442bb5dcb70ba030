// The demo school keeps what each student did for the run and answers with it: a paper
// homework's answers make its progress and end it, a homework handed in later ends when it is
// handed in, the information route gives the answers back, the list shows each student his own
// homework, an essay is marked from its text, and what a student worked on is no longer new.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/fakeservice/demo_essay_marking.h"
#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_state_file.h"
#include "tools/fakeservice/testutil/signed_ask.h"
#include "tools/paperfixture/package_zip.h"

namespace {

using Json = fake_test::Json;

std::string Printed(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  const std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

std::string Text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  return cJSON_IsString(item) ? item->valuestring : "";
}

double Number(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

class DemoSchoolMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    school_ = std::make_unique<fake::DemoSchool>(server_, Data());
  }
  static fake::DemoData Data() {
    fake::DemoData data;
    data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
    data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
    // A paper homework of three answers of 5 points, a sentence-by-sentence homework handed in
    // by the student (two sentences of 5, its point out of 100), an essay homework; two sets of
    // the listening column.
    data.homework.push_back({1, "data", R"({"id":"7001","status":0,"set_id":"5101","total_point":15,"point":0})"});
    data.homework.push_back({1, "data", R"({"id":"7003","status":0,"set_id":"6101","total_point":100,"point":0})"});
    data.homework.push_back({1, "composition", R"({"id":"7002","status":0,"composition_id":"8101","total_point":100})"});
    data.homeworkBasis["7001"] = {"5101", 3, 5, 15};
    data.homeworkBasis["7003"] = {"6101", 2, 5, 100};
    data.setsJson = R"({"data":[{"id":"5201","type":"5","new":1},{"id":"5202","type":"5","new":1},)"
                    R"({"id":"5001","type":"1"},{"id":"5002","type":"1"},{"id":"5003","type":"1"}],"composition_data":[{"id":"8101","new":1}]})";
    data.setProgress["5001"] = {2, 10};
    data.setProgress["5002"] = {1, 5};
    data.setProgress["5003"] = {1, 10};
    data.essayRubrics["8101"] = {100, 10, {"friend", "school"}};
    data.routes["m/dub/list"] = R"({"dub":[{"id":7301,"name":"A"}],"total_count":1})";
    // The marking's dictionary: a pronunciation dictionary's lines.
    data.essayDictionary = ::testing::TempDir() + "/demo_essay_words.txt";
    std::ofstream(data.essayDictionary) << "my m ay\nbest b eh s t\nfriend f r eh n d\nand ae n d\ni ay\ngo g ow\n"
                                           "to t uw\nschool s k uw l\ntogether t ah g eh dh er\nevery eh v r iy\n"
                                           "day d ey\nday(2) d ay\n";
    // The common web package's forecast page, its script asking the service.
    const std::string page = ::testing::TempDir() + "/demo_common_grow.html";
    std::ofstream(page) << "<script src=\"{{base}}/point-service/account/grow.js\"></script>";
    data.files[std::string(fake::kCommonPages) + "pc-v5-grow.html"] = page;
    // The class's last mock test before the run, out of 10: the two students among classmates.
    data.classRankTotal = 10;
    data.classRank = {{"甲", "", 9.5}, {"学生一", "13800000001", 7}, {"乙", "", 6}, {"学生二", "13800000002", 5.5}};
    return data;
  }

  std::pair<int, Json> Ask(const std::string& route, const std::string& params) {
    return fake_test::AskSigned(server_.Port(), route, params, 10);
  }
  Json Answer(const char* token, const char* homework, const char* set, const char* entity, const char* score,
              const char* extra = "") {
    return Ask("m/audio/sync-v2", std::string(R"({"token":")") + token + R"(","homework_id":")" + homework +
                                      R"(","set_id":")" + set + R"(","entity_id":")" + entity +
                                      R"(","order":"1","score":")" + score + "\"" + extra + "}")
        .second;
  }
  // The homework of one list ("status" 1 to do, 2 completed) as a student has it: id -> item.
  std::map<std::string, std::string> Listed(const char* token, int status) {
    auto [code, body] = Ask("g/homework/list", std::string(R"({"token":")") + token + R"(","status":")" +
                                                   std::to_string(status) + R"(","offset":"0","limit":"10"})");
    EXPECT_EQ(code, 0);
    std::map<std::string, std::string> out;
    for (const char* array : {"data", "composition"}) {
      const cJSON* item = nullptr;
      cJSON_ArrayForEach(item, cJSON_GetObjectItem(body.get(), array)) {
        out[cJSON_GetObjectItem(item, "id")->valuestring] = Printed(item);
      }
    }
    return out;
  }
  static Json Parsed(const std::string& text) { return Json(cJSON_Parse(text.c_str()), &cJSON_Delete); }

  fake::HttpServer server_;
  std::unique_ptr<fake::DemoSchool> school_;
};

TEST_F(DemoSchoolMemoryTest, APaperHomeworksAnswersMakeItsProgressAndEndIt) {
  Json first = Answer("tok-1", "7001", "5101", "a", "4");
  EXPECT_DOUBLE_EQ(Number(first.get(), "point"), 4);
  EXPECT_DOUBLE_EQ(Number(first.get(), "total_point"), 15);
  EXPECT_EQ(Number(first.get(), "complete"), 33);
  EXPECT_EQ(Number(first.get(), "complete_count"), 0);
  Answer("tok-1", "7001", "5101", "b", "5");
  // Half done: listed to do with its completion, to this student only.
  Json item = Parsed(Listed("tok-1", 1).at("7001"));
  EXPECT_EQ(Number(item.get(), "status"), 0);
  EXPECT_NEAR(Number(item.get(), "complete"), 66.67, 0.01);
  EXPECT_DOUBLE_EQ(Number(item.get(), "point"), 9);
  EXPECT_DOUBLE_EQ(Number(Parsed(Listed("tok-2", 1).at("7001")).get(), "complete"), -1) << "another student's homework";
  // A redone answer replaces its first; the last answer ends the homework.
  Answer("tok-1", "7001", "5101", "a", "3");
  Json last = Answer("tok-1", "7001", "5101", "c", "5");
  EXPECT_DOUBLE_EQ(Number(last.get(), "point"), 13);
  EXPECT_NEAR(Number(last.get(), "avg_point"), 86.67, 0.01);
  EXPECT_EQ(Number(last.get(), "complete"), 100);
  EXPECT_EQ(Number(last.get(), "complete_count"), 1);
  EXPECT_GT(Number(last.get(), "submit_time"), 0);
  EXPECT_EQ(Listed("tok-1", 1).count("7001"), 0u) << "no longer to do";
  item = Parsed(Listed("tok-1", 2).at("7001"));
  EXPECT_EQ(Number(item.get(), "status"), 1);
  EXPECT_DOUBLE_EQ(Number(item.get(), "point"), 13);
  EXPECT_EQ(Number(item.get(), "complete"), 100);
  EXPECT_EQ(Listed("tok-2", 1).count("7001"), 1u);
  auto [todo, body] = Ask("g/homework/list", R"({"token":"tok-1","status":"1","offset":"0","limit":"10"})");
  EXPECT_EQ(Number(body.get(), "to_do_count"), 3) << "the other three (the school's word homework too)";

  // The information route gives the answers back, the attempt done as the last complete one.
  auto [code, info] = Ask("m/homework/info", R"({"token":"tok-1","homework_id":"7001","version":2})");
  ASSERT_EQ(code, 0);
  const cJSON* scores = cJSON_GetObjectItem(info.get(), "score");
  ASSERT_EQ(cJSON_GetArraySize(scores), 3);
  for (const char* key : {"entity_id", "order", "timestamp", "client_time", "real_score", "standard_score", "detail",
                          "audio", "detail_file"}) {
    EXPECT_NE(cJSON_GetObjectItem(cJSON_GetArrayItem(scores, 0), key), nullptr) << key;
  }
  const cJSON* done = cJSON_GetObjectItem(info.get(), "last_complete");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(Number(done, "complete"), 100);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(done, "score")), 3);
  auto [otherCode, other] = Ask("m/homework/info", R"({"token":"tok-2","homework_id":"7001"})");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(other.get(), "score")), 0);
  EXPECT_EQ(cJSON_GetObjectItem(other.get(), "last_complete"), nullptr);
  EXPECT_EQ(Ask("m/homework/info", R"({"token":"nobody","homework_id":"7001"})").first, 20004);
}

TEST_F(DemoSchoolMemoryTest, AHomeworkHandedInLaterEndsWhenHandedIn) {
  Answer("tok-1", "7003", "6101", "s1", "4.5", R"(,"auto_submit":0)");
  Json all = Answer("tok-1", "7003", "6101", "s2", "3.5", R"(,"auto_submit":0)");
  EXPECT_EQ(Number(all.get(), "complete"), 100);
  EXPECT_EQ(Number(all.get(), "complete_count"), 0) << "not handed in yet";
  EXPECT_EQ(Listed("tok-1", 1).count("7003"), 1u);
  ASSERT_EQ(Ask("m/homework/set-use-time", R"({"token":"tok-1","homework_id":"7003","use_time":"95"})").first, 0);
  auto [code, submitted] = Ask("m/homework/submit", R"({"token":"tok-1","id":"7003","use_time":"120","seq_id":"q1"})");
  ASSERT_EQ(code, 0);
  EXPECT_DOUBLE_EQ(Number(submitted.get(), "point"), 80) << "the sentences' mean";
  EXPECT_EQ(Number(submitted.get(), "complete"), 100);
  EXPECT_EQ(Number(submitted.get(), "pass"), 1);
  Json item = Parsed(Listed("tok-1", 2).at("7003"));
  EXPECT_EQ(Number(item.get(), "status"), 1);
  EXPECT_EQ(Number(item.get(), "use_time"), 120);
  EXPECT_STREQ(cJSON_GetObjectItem(item.get(), "seq_id")->valuestring, "q1");
}

// The client synchronises an answer under its pre-upload ids and uploads the recording and the
// result afterwards: the answer given back later (a homework's information, a paper's score
// detail) names where both files are, so that the word scores of the result come back too.
TEST_F(DemoSchoolMemoryTest, AnAnswerGivenBackNamesItsUploadedFiles) {
  httplib::Client client("127.0.0.1", server_.Port());
  auto preUpload = [&] {
    const Json body = Ask("m/file/pre-upload", R"({"token":"tok-1"})").second;
    const cJSON* id = cJSON_GetObjectItem(body.get(), "id");
    return cJSON_IsString(id) ? std::string(id->valuestring) : std::string();
  };
  auto upload = [&](const std::string& preId, const std::string& name, const std::string& bytes) {
    auto config = client.Get(("/oss/config?pre_id=" + preId).c_str());
    ASSERT_TRUE(config);
    const Json policy = Parsed(config->body);
    const std::string dir = cJSON_GetObjectItem(policy.get(), "dir")->valuestring;
    const httplib::MultipartFormDataItems form = {{"key", dir + name, "", ""},
                                                  {"OSSAccessKeyId", "test-id", "", ""},
                                                  {"policy", "cG9saWN5", "", ""},
                                                  {"signature", "c2ln", "", ""},
                                                  {"file", bytes, name, "application/octet-stream"}};
    auto res = client.Post("/oss", form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  };
  struct Case {
    const char* homework;
    const char* set;
    const char* route;
    const char* params;
  } cases[] = {{"7003", "6101", "m/homework/info", R"({"token":"tok-1","homework_id":"7003","version":2})"},
               {"0", "5201", "m/set/get-score-detail", R"({"token":"tok-1","set_id":"5201"})"}};
  for (const Case& c : cases) {
    const std::string audio = preUpload(), detail = preUpload();
    ASSERT_FALSE(audio.empty());
    Answer("tok-1", c.homework, c.set, "s1", "4.8",
           (R"(,"upload_file_id":")" + audio + R"(","detail_file_id":")" + detail + "\"").c_str());
    // Before the upload the answer has no files yet.
    Json early = Ask(c.route, c.params).second;
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(early.get(), "score"), 0), "detail_file")
                     ->valuestring,
                 "")
        << c.route;
    upload(audio, "r.wav", "RIFF-recording");
    upload(detail, "r.xml", "<result words/>");
    Json given = Ask(c.route, c.params).second;
    const cJSON* entry = cJSON_GetArrayItem(cJSON_GetObjectItem(given.get(), "score"), 0);
    ASSERT_NE(entry, nullptr) << c.route;
    for (const auto& [member, bytes] : {std::pair<const char*, const char*>{"audio", "RIFF-recording"},
                                        std::pair<const char*, const char*>{"detail_file", "<result words/>"}}) {
      const std::string url = cJSON_GetObjectItem(entry, member)->valuestring;
      const std::string base = server_.BaseUrl();
      ASSERT_EQ(url.compare(0, base.size(), base), 0) << c.route << " " << member << ": " << url;
      auto file = client.Get(url.substr(base.size()).c_str());
      ASSERT_TRUE(file);
      EXPECT_EQ(file->status, 200);
      EXPECT_EQ(file->body, bytes) << c.route << " " << member;
    }
  }
  // An id the school never gave names no folder of its own (nor one outside the store's).
  for (const char* id : {"../../etc", "upload-", "upload-1/../x", ""}) {
    auto config = client.Get(("/oss/config?pre_id=" + std::string(id)).c_str());
    ASSERT_TRUE(config);
    const Json plain = Parsed(config->body);
    EXPECT_STREQ(cJSON_GetObjectItem(plain.get(), "dir")->valuestring, "rec/") << id;
  }
  EXPECT_EQ(client.Get("/oss/rec/none.wav")->status, 404);
}

TEST_F(DemoSchoolMemoryTest, AnEssayIsMarkedFromItsTextAndEndsItsHomework) {
  auto mark = [&](const char* token, const char* homework, const std::string& text) {
    auto [code, body] = Ask("m/composition/recognize", std::string(R"({"token":")") + token + "\"}");
    EXPECT_EQ(code, 0);
    const std::string seq = cJSON_GetObjectItem(body.get(), "seq_id")->valuestring;
    EXPECT_EQ(Ask("m/composition/mark", std::string(R"({"token":")") + token + R"(","homework_id":")" + homework +
                                            R"(","composition_id":"8101","sequence_id":")" + seq + R"(","text":")" + text +
                                            "\"}")
                  .first,
              0);
    httplib::Client client("127.0.0.1", server_.Port());
    auto res = client.Get(("/score?seq_id=" + seq).c_str());
    return Parsed(res ? res->body : "");
  };
  const Json word = mark("tok-1", "", "friend");
  const Json essay = mark("tok-1", "", "<P>My best friend and I go to school together every day.</P>");
  EXPECT_EQ(Number(word.get(), "code"), 0);
  EXPECT_LT(Number(word.get(), "score"), 10) << "one word of the ten asked";
  EXPECT_DOUBLE_EQ(Number(essay.get(), "score"), 100);
  const Json chinese = mark("tok-1", "", "我的好朋友");
  EXPECT_STREQ(cJSON_GetObjectItem(chinese.get(), "data")->valuestring, "mismatch");
  EXPECT_NE(std::string(cJSON_GetObjectItem(chinese.get(), "msg")->valuestring), "");
  // The homework's essay ends the homework for its writer, with the mark.
  EXPECT_EQ(Listed("tok-1", 1).count("7002"), 1u);
  mark("tok-1", "7002", "<P>My best friend and I go to school together every day.</P>");
  Json item = Parsed(Listed("tok-1", 2).at("7002"));
  EXPECT_DOUBLE_EQ(Number(item.get(), "point"), 100);
  EXPECT_EQ(Number(item.get(), "complete"), 100);
  EXPECT_EQ(Listed("tok-2", 1).count("7002"), 1u);
  // Its result page's mark: the text as written and the words the dictionary does not know.
  auto [recognized, attempt] = Ask("m/composition/recognize", R"({"token":"tok-1"})");
  ASSERT_EQ(recognized, 0);
  const std::string seq = cJSON_GetObjectItem(attempt.get(), "seq_id")->valuestring;
  Ask("m/composition/mark", R"({"token":"tok-1","composition_id":"8101","sequence_id":")" + seq +
                                R"(","text":"<P>My best freind and I go to scool, my freind!</P>"})");
  httplib::Client client("127.0.0.1", server_.Port());
  auto res = client.Get(("/zw/result?seq_id=" + seq).c_str());
  const Json result = Parsed(res ? res->body : "");
  EXPECT_EQ(Number(result.get(), "code"), 0);
  EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(result.get(), "text")),
               "<P>My best freind and I go to scool, my freind!</P>");
  EXPECT_EQ(Printed(cJSON_GetObjectItem(result.get(), "misspelt")), R"(["freind","scool"])");
  auto [code, history] = Ask("m/composition/history", R"({"token":"tok-1","composition_id":"8101"})");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(history.get(), "detail")), 4) << "the four marked attempts";
}

TEST_F(DemoSchoolMemoryTest, WhatAStudentWorkedOnIsNoLongerNew) {
  auto news = [&](const char* token) {
    auto [code, body] = Ask("g/set/list", std::string(R"({"token":")") + token + R"(","first_column_id":"[\"5\",\"8\"]"})");
    std::string out;
    for (const char* array : {"data", "composition_data"}) {
      const cJSON* row = nullptr;
      cJSON_ArrayForEach(row, cJSON_GetObjectItem(body.get(), array)) {
        out += std::string(cJSON_GetObjectItem(row, "id")->valuestring) + "=" +
               std::to_string(static_cast<int>(Number(row, "new"))) + " ";
      }
    }
    return out;
  };
  EXPECT_EQ(news("tok-1"), "5201=1 5202=1 8101=1 ");
  Answer("tok-1", "0", "5201", "a", "4");
  Ask("user/set-record", R"({"token":"tok-1","resource_id":"1001","type":"Listen_Class_Complete_Rate",)"
                         R"("record_system":"4","content":"[{\"ppt_id\":\"5202\",\"count\":0,\"complete\":50}]"})");
  EXPECT_EQ(news("tok-1"), "5201=0 5202=0 8101=1 ");
  EXPECT_EQ(news("tok-2"), "5201=1 5202=1 8101=1 ");
}

// The predicted score and the forecast page's figures, one rule: none before a mock test is
// finished, then the mean rate of those finished; the page's bar of each column has its rate.
TEST_F(DemoSchoolMemoryTest, ThePredictionIsTheFinishedMockTestsMeanRate) {
  httplib::Client client("127.0.0.1", server_.Port());
  auto predict = [&](const char* token) {
    auto res = client.Post("/point-service/account/trail", std::string("id=1001&resource_id=2001&token=") + token,
                           "application/x-www-form-urlencoded");
    return Printed(Parsed(res ? res->body : "").get());
  };
  auto grow = [&](const char* token) {
    auto res = client.Get(std::string("/point-service/account/grow.js?token=") + token);
    return res ? res->body : "";
  };
  const std::string none = R"(showGrow({"finished":0,"score":null,"columns":[]});)";
  EXPECT_EQ(predict("tok-1"), R"({"code":0,"data":[]})");
  EXPECT_EQ(grow("tok-1"), none);
  Answer("tok-1", "0", "5001", "a", "4");
  EXPECT_EQ(predict("tok-1"), R"({"code":0,"data":[]})") << "half a mock test";
  EXPECT_EQ(grow("tok-1"), none) << "half a mock test";
  Answer("tok-1", "0", "5001", "b", "5");
  EXPECT_EQ(predict("tok-1"), R"({"code":0,"data":[{"account_id":"1001","predict_score":90}]})");
  EXPECT_EQ(grow("tok-1"), R"(showGrow({"finished":1,"score":90,"columns":[{"name":"模拟考试","rate":90}]});)");
  Answer("tok-1", "0", "5002", "a", "3.5");
  EXPECT_EQ(predict("tok-1"), R"({"code":0,"data":[{"account_id":"1001","predict_score":80}]})");
  EXPECT_EQ(grow("tok-1"), R"(showGrow({"finished":2,"score":80,"columns":[{"name":"模拟考试","rate":80}]});)");
  for (const char* other : {"tok-2", "nobody", ""}) {
    EXPECT_EQ(predict(other), R"({"code":0,"data":[]})") << other;
    EXPECT_EQ(grow(other), none) << other;
  }
}

// The forecast page's bars are the study centre's columns by their own numbers and names, as the
// demo school numbers them: its column tree's 1 is the synchronised practice and its special
// training (听力专项) is the study centre's column 5 of topic 501; a finished special-training set
// gets its bar beside the mock tests', and the tree's module 1 adds none.
TEST_F(DemoSchoolMemoryTest, TheForecastsColumnsAreTheStudyCentresColumns) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data = Data();
  data.setsJson = R"({"data":[{"id":"5001","type":"1"},{"id":"5501","type":"501"},{"id":"5201","type":"5"}]})";
  data.setProgress["5501"] = {1, 5};
  data.setProgress["5201"] = {1, 5};
  data.routes["m/set/column"] = R"({"column":[{"id":"1","name":"同步练习","first_column":[{"id":"5"}]},)"
                                R"({"id":"5","name":"听力专项","first_column":[{"id":"501"}]}]})";
  data.keyed["g/set/column-v2"] = {
      "tag_id",
      {{"1", R"({"data":[{"column_id":1,"column_name":"模拟考试","column_set_count":1}]})"},
       {"2", R"({"data":[{"column_id":5,"column_name":"听力专项","column_set_count":1,)"
              R"("column_set_complete_count":0}]})"}}};
  fake::DemoSchool school(server, data);
  httplib::Client client("127.0.0.1", server.Port());
  auto grow = [&] {
    auto res = client.Get("/point-service/account/grow.js?token=tok-1");
    return res ? res->body : "";
  };
  auto answer = [&](const char* set, const char* entity, const char* score) {
    fake_test::AskSigned(server.Port(), "m/audio/sync-v2",
                         std::string(R"({"token":"tok-1","homework_id":"0","set_id":")") + set +
                             R"(","entity_id":")" + entity + R"(","order":"1","score":")" + score + R"("})",
                         10);
  };
  answer("5201", "a", "5");  // the synchronised listening: no column of the study centre
  answer("5501", "a", "4");
  EXPECT_EQ(grow(), R"(showGrow({"finished":0,"score":null,"columns":[{"name":"听力专项","rate":80}]});)")
      << "no mock test yet";
  answer("5001", "a", "3");
  answer("5001", "b", "4");
  EXPECT_EQ(grow(), R"(showGrow({"finished":1,"score":70,"columns":[{"name":"模拟考试","rate":70},)"
                    R"({"name":"听力专项","rate":80}]});)");
  // The study centre's own section counts the same set under the same number.
  auto [code, columns] = fake_test::AskSigned(server.Port(), "g/set/column-v2", R"({"token":"tok-1","tag_id":"2"})", 10);
  ASSERT_EQ(code, 0);
  const cJSON* special = cJSON_GetArrayItem(cJSON_GetObjectItem(columns.get(), "data"), 0);
  EXPECT_EQ(Number(special, "column_set_complete_count"), 1);
  EXPECT_EQ(Number(special, "column_score_average"), 80);
}

// The class ranking: the classmates as seeded, each of the school's students with the points of
// the mock test the student last sent an answer of once it is answered whole, highest first; a
// student who has not taken one is not ranked (the seeded 7 and 5.5 are no test of this school).
TEST_F(DemoSchoolMemoryTest, TheClassRankingHasTheStudentsLastMockTest) {
  httplib::Client client("127.0.0.1", server_.Port());
  auto rank = [&](const std::string& token) {
    auto res = client.Get("/point-service/account/rank.js?token=" + token);
    return res ? res->body : "";
  };
  // The rows by name and point in the order given (places 1, 2, ...), the own one named.
  auto ranking = [](std::vector<std::pair<const char*, const char*>> rows, const char* own, const char* mine) {
    std::string out = R"(showRank({"total_point":10,"students":[)";
    for (size_t i = 0; i < rows.size(); ++i) {
      out += std::string(i > 0 ? "," : "") + R"({"place":)" + std::to_string(i + 1) + R"(,"name":")" + rows[i].first +
             R"(","point":)" + rows[i].second + R"(,"own":)" + (std::string(rows[i].first) == own ? "true" : "false") + "}";
    }
    return out + R"(],"own":)" + mine + "});";
  };
  const std::vector<std::pair<const char*, const char*>> seeded = {{"甲", "9.5"}, {"乙", "6"}};
  EXPECT_EQ(rank("tok-1"), ranking(seeded, "学生一", "null"));
  // Each answer of the student, then the ranking the student is given.
  struct Step {
    const char *set, *entity, *score;
    std::vector<std::pair<const char*, const char*>> rows;
    const char* own;
    const char* why;
  };
  const Step steps[] = {
      {"5001", "a", "4", seeded, "null", "half a mock test: not ranked yet"},
      {"5001", "b", "5.25", {{"甲", "9.5"}, {"学生一", "9.25"}, {"乙", "6"}}, R"({"place":2,"point":9.25})",
       "the mock test answered whole"},
      {"5002", "a", "3.5", {{"甲", "9.5"}, {"学生一", "9.25"}, {"乙", "6"}}, R"({"place":2,"point":9.25})",
       "a paper of other full marks is not ranked with the class's test"},
      {"5001", "a", "0.5", {{"甲", "9.5"}, {"乙", "6"}, {"学生一", "5.75"}}, R"({"place":3,"point":5.75})",
       "a weaker answer again is shown, not the best"},
      {"5003", "a", "8", {{"甲", "9.5"}, {"学生一", "8"}, {"乙", "6"}}, R"({"place":2,"point":8})",
       "another mock test, the last sent"},
      {"5001", "a", "4.75", {{"学生一", "10"}, {"甲", "9.5"}, {"乙", "6"}}, R"({"place":1,"point":10})",
       "the first test again, the last sent"},
  };
  for (const Step& step : steps) {
    Answer("tok-1", "0", step.set, step.entity, step.score);
    EXPECT_EQ(rank("tok-1"), ranking(step.rows, "学生一", step.own)) << step.why;
  }
  // A classmate sees the student's last test and is not ranked before a test of his own; a token
  // the school does not know, no own row.
  const std::vector<std::pair<const char*, const char*>> after = {{"学生一", "10"}, {"甲", "9.5"}, {"乙", "6"}};
  EXPECT_EQ(rank("tok-2"), ranking(after, "学生二", "null"));
  for (const char* other : {"nobody", ""}) EXPECT_EQ(rank(other), ranking(after, "", "null")) << other;
}

// The common web package is zipped from the builder's pages with the service's address in them,
// and "file/download" names it by its digest.
TEST_F(DemoSchoolMemoryTest, TheCommonPackageCarriesTheServicesAddress) {
  const auto [code, body] = Ask("file/download", R"({"token":"tok-1","key":"common"})");
  ASSERT_EQ(code, 0);
  const std::string url = Text(body.get(), "url");
  const std::string base = "http://127.0.0.1:" + std::to_string(server_.Port());
  ASSERT_EQ(url.rfind(base + "/files/common/", 0), 0u) << url;
  httplib::Client client("127.0.0.1", server_.Port());
  auto res = client.Get(url.substr(base.size()));
  ASSERT_TRUE(res && res->status == 200) << url;
  EXPECT_EQ(url.substr(url.rfind('/') + 1), paperfix::Md5Hex(res->body) + ".zip");
  // The archive's page: unzipped, its script's address is this service's.
  const std::string zip = ::testing::TempDir() + "/demo_common.zip";
  ASSERT_TRUE(paperfix::WriteFile(zip, res->body));
  unzFile file = unzOpen(zip.c_str());
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(unzLocateFile(file, "pc-v5-grow.html", 1), UNZ_OK);
  ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
  char text[512] = {};
  const int read = unzReadCurrentFile(file, text, sizeof text - 1);
  unzCloseCurrentFile(file);
  unzClose(file);
  EXPECT_EQ(std::string(text, read > 0 ? read : 0),
            "<script src=\"" + base + "/point-service/account/grow.js\"></script>");
  // The pages themselves are not served on their own.
  EXPECT_EQ(client.Get(std::string(fake::kCommonPages) + "pc-v5-grow.html")->status, 404);
}

// The rubric: length against the asked length, spelling against the dictionary, key words.
TEST(EssayMarkingTest, TheMarkFollowsLengthSpellingAndKeyWords) {
  fake::EssayMarking marking;
  for (const char* w : {"my", "best", "friend", "is", "tom", "we", "play", "football", "together", "and"}) marking.AddWord(w);
  const fake::EssayRubric rubric{100, 10, {"friend", "football"}};
  struct Case {
    const char* text;
    double point;
    std::vector<std::string> misspelt;  // the words the page marks, once each, in order
  } cases[] = {
      {"My best friend is Tom. We play football together and", 100, {}},
      {"My best frend is Tom. We plai footbal together and", 100 * (0.6 * 0.7 + 0.4 * 0.0),
       {"frend", "plai", "footbal"}},
      {"My best friend is Tom.", std::round(100 * 0.5 * (0.6 + 0.4 * 0.5)), {}},
      {"friends", std::round(100 * 0.1 * (0.0 + 0.4 * 0.5)), {"friends"}},
      {"<P>My best friend</P><P>is Tom. We play football together and</P>", 100, {}},
      {"Plai and PLAI and plai we play", std::round(100 * 0.7 * (0.6 * 4 / 7 + 0.0)), {"plai"}},
  };
  for (const Case& c : cases) {
    const fake::EssayMarkResult r = marking.Mark(c.text, rubric);
    EXPECT_FALSE(r.mismatch) << c.text;
    EXPECT_EQ(r.misspelt, c.misspelt) << c.text;
    EXPECT_DOUBLE_EQ(r.point, std::round(c.point)) << c.text << ": " << r.words << " words, " << r.spelt << " spelt, "
                                                   << r.keys << " key words";
  }
  EXPECT_TRUE(marking.Mark("", rubric).mismatch);
  EXPECT_TRUE(marking.Mark("我的朋友 123", rubric).mismatch);
  EXPECT_EQ(fake::EssayMarking::Words("Don't <b>stop</b>, students'!"),
            (std::vector<std::string>{"don't", "stop", "students"}));
}

}  // namespace

// The school keeps a student's saved dubbing: its list then shows the work done for that student.
TEST_F(DemoSchoolMemoryTest, ASavedDubbingIsListedDone) {
  const std::string detail = R"([{\"dub_id\":\"7301\",\"material_id\":\"m1\",\"score\":76}])";
  auto [code, saved] = Ask("m/score/sync", R"({"token":"tok-1","homework_id":"0","dub_detail":")" + detail + "\"}");
  ASSERT_EQ(code, 0);
  EXPECT_DOUBLE_EQ(Number(saved.get(), "complete_rate"), 100);
  EXPECT_DOUBLE_EQ(Number(saved.get(), "avg_point"), 76);
  auto work = [&](const char* token) {
    auto [listed, body] = Ask("m/dub/list", std::string(R"({"token":")") + token + "\"}");
    EXPECT_EQ(listed, 0);
    return Parsed(Printed(cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "dub"), 0)));
  };
  const Json mine = work("tok-1");
  const cJSON* score = cJSON_GetObjectItem(mine.get(), "score");
  ASSERT_TRUE(cJSON_IsObject(score)) << "the saved work is listed undone";
  EXPECT_DOUBLE_EQ(Number(score, "complete_rate"), 100);
  EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(score, "update_time")));
  EXPECT_EQ(cJSON_GetObjectItem(work("tok-2").get(), "score"), nullptr) << "another student's list";
  EXPECT_EQ(Ask("m/score/sync", R"({"token":"unknown","dub_detail":"[]"})").first, 20004) << "an expired sign-in";
}

// What a student did is there after the school starts again on the same state folder: the
// homework ended, the answers and so the prediction, the dubbing, the words and the notebook, the
// classroom's record; the other student's is not; the numbering of uploads goes on. A state file
// left half written beside the kept one (a kill mid-write) changes nothing; a file that is not a
// state is set aside and its student starts afresh; a fresh start removes the kept files.
TEST_F(DemoSchoolMemoryTest, WhatAStudentDidIsKeptAcrossAStartOfTheSchool) {
  const std::string folder = ::testing::TempDir() + "/demo_state_" + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  auto start = [&] {
    school_.reset();
    fake::DemoData data = Data();
    data.stateFolder = folder;
    school_ = std::make_unique<fake::DemoSchool>(server_, std::move(data));
  };
  httplib::Client client("127.0.0.1", server_.Port());
  auto predict = [&](const char* token) {
    auto res = client.Post("/point-service/account/trail", std::string("id=1001&resource_id=2001&token=") + token,
                           "application/x-www-form-urlencoded");
    return Printed(Parsed(res ? res->body : "").get());
  };
  auto upload = [&] { return Text(Ask("m/file/pre-upload", R"({"token":"tok-1"})").second.get(), "id"); };
  auto word = [&](const char* token) {
    auto [code, body] = Ask("g/set/word-list", std::string(R"({"token":")") + token + R"(","unit_id":1})");
    const cJSON* catalog = cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "data"), 0);
    const cJSON* first = cJSON_GetArrayItem(cJSON_GetObjectItem(catalog, "words"), 0);
    return std::to_string(static_cast<int>(Number(first, "point"))) + "/" +
           std::to_string(static_cast<int>(Number(first, "collect")));
  };
  auto dubbed = [&](const char* token) {
    auto [listed, body] = Ask("m/dub/list", std::string(R"({"token":")") + token + "\"}");
    return cJSON_IsObject(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "dub"), 0), "score"));
  };
  // The classroom's record of the student: its content.
  auto record = [&](const char* token) {
    auto [code, body] = Ask("user/get-record", std::string(R"({"token":")") + token +
                                                   R"(","resource_id":"2001","type":"[\"Listen_Class_Complete_Rate\"]","record_system":"4"})");
    return Text(cJSON_GetObjectItem(cJSON_GetObjectItem(body.get(), "record"), "Listen_Class_Complete_Rate"), "content");
  };
  start();
  for (const char* entity : {"a", "b", "c"}) Answer("tok-1", "7001", "5101", entity, "4");
  Answer("tok-1", "0", "5001", "a", "4");
  Answer("tok-1", "0", "5001", "b", "5");
  Answer("tok-1", "0", "5201", "a", "4");  // the listening unit's paper
  ASSERT_EQ(Ask("m/score/sync", R"({"token":"tok-1","homework_id":"0","dub_detail":"[{\"dub_id\":\"7301\",\"score\":76}]"})").first, 0);
  ASSERT_EQ(Ask("g/word/score-report", R"({"token":"tok-1","word_id":101,"point":64,"audio_file_url":"u"})").first, 0);
  ASSERT_EQ(Ask("g/word/add-new", R"({"token":"tok-1","material_id":[5101],"add_new":0})").first, 0);
  ASSERT_EQ(Ask("user/set-record", R"({"token":"tok-1","resource_id":"2001","type":"Listen_Class_Complete_Rate",)"
                                   R"("record_system":"4","content":"[{\"ppt_id\":\"8101\"}]"})").first, 0);
  const std::string lastUpload = upload();
  const std::string before = predict("tok-1");
  const std::string recordBefore = record("tok-1");
  ASSERT_EQ(before, R"({"code":0,"data":[{"account_id":"1001","predict_score":90}]})");
  ASSERT_EQ(recordBefore, R"([{"ppt_id":"8101"}])");
  ASSERT_TRUE(std::filesystem::exists(folder + "/student-13800000001.json"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/student-13800000002.json")) << "nothing done, nothing written";
  // A kill mid-write leaves the temporary file half written beside the kept one.
  std::ofstream(folder + "/student-13800000001.json.tmp") << "{\"version\":1,\"answers\":[";

  auto kept = [&](const char* why) {
    SCOPED_TRACE(why);
    const auto done = Listed("tok-1", 2);
    ASSERT_EQ(done.count("7001"), 1u);
    EXPECT_DOUBLE_EQ(Number(Parsed(done.at("7001")).get(), "point"), 12);
    EXPECT_EQ(Listed("tok-1", 1).count("7001"), 0u);
    EXPECT_EQ(predict("tok-1"), before);
    EXPECT_TRUE(dubbed("tok-1"));
    EXPECT_EQ(word("tok-1"), "64/1");
    EXPECT_EQ(record("tok-1"), recordBefore);
    EXPECT_EQ(record("tok-2"), "");
    // The listening paper worked on is not marked new again (its list showed "NEW" after a start).
    const auto [listedCode, sets] = Ask("g/set/list", R"({"token":"tok-1","first_column_id":"[\"5\"]"})");
    std::string marks;
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, cJSON_GetObjectItem(sets.get(), "data")) {
      marks += std::string(cJSON_GetObjectItem(row, "id")->valuestring) + "=" +
               std::to_string(static_cast<int>(Number(row, "new"))) + " ";
    }
    EXPECT_EQ(marks, "5201=0 5202=1 ");
    EXPECT_GT(std::atoi(upload().substr(7).c_str()), std::atoi(lastUpload.substr(7).c_str())) << "upload ids go on";
  };
  start();
  kept("after a start");
  EXPECT_EQ(Listed("tok-2", 1).count("7001"), 1u);
  EXPECT_EQ(predict("tok-2"), R"({"code":0,"data":[]})");
  EXPECT_FALSE(dubbed("tok-2"));
  EXPECT_EQ(word("tok-2"), "0/0");

  // A file that is no state: its student starts afresh, the file set aside; the other's stays.
  const std::vector<std::string> broken = {"", "[1,2]", "{\"version\":7}", "{\"version\":1,\"answers\":"};
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    std::ofstream(folder + "/student-13800000002.json", std::ios::trunc) << text;
    std::filesystem::remove(folder + "/student-13800000002.json.bad");
    start();
    EXPECT_TRUE(std::filesystem::exists(folder + "/student-13800000002.json.bad"));
    EXPECT_EQ(Listed("tok-2", 1).count("7001"), 1u);
    EXPECT_EQ(predict("tok-2"), R"({"code":0,"data":[]})");
    kept("beside a broken file");
  }
  // A fresh start removes the students' files only.
  std::string error;
  ASSERT_TRUE(fake::DemoStateFile(folder).RemoveAll(&error)) << error;
  EXPECT_TRUE(std::filesystem::exists(folder + "/student-13800000002.json.bad"));
  start();
  EXPECT_EQ(Listed("tok-1", 1).count("7001"), 1u);
  EXPECT_EQ(predict("tok-1"), R"({"code":0,"data":[]})");
  EXPECT_EQ(word("tok-1"), "0/0");
  school_.reset();
  std::filesystem::remove_all(folder);
}
