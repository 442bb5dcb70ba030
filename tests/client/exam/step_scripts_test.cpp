// The scripts the step player hands a page and the paths of a paper's steps: outside text goes in
// only as JSON (the recorded script parses back to the texts given), names from the paper only
// as plain names.
#include "client/exam/step_scripts.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The arguments of a call "name(a, b, ...)" read back as one JSON array.
cJSON* Arguments(const CString& call) {
  const std::string s = call.GetString();
  const size_t open = s.find('(');
  const size_t close = s.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return nullptr;
  std::string args = s.substr(open + 1, close - open - 1);
  // The constant '' of setData is the page's empty text; read it as JSON's.
  const size_t quoted = args.find("''");
  if (quoted != std::string::npos) args.replace(quoted, 2, "\"\"");
  return cJSON_Parse(("[" + args + "]").c_str());
}

TEST(StepScripts, SetDataCarriesPageAnswerAndSetIdOnlyAsJson) {
  const CString call = StepScripts::SetDataCall(R"({"a":"</script>"})", "it's\"x", "P1');alert(1);//");
  EXPECT_EQ(call.Left(8), "setData(");
  cJSON* args = Arguments(call);
  ASSERT_NE(args, nullptr) << call.GetString();
  ASSERT_EQ(cJSON_GetArraySize(args), 5);
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(args, 0), "a")->valuestring, "</script>");
  EXPECT_STREQ(cJSON_GetArrayItem(args, 1)->valuestring, "it's\"x");
  EXPECT_STREQ(cJSON_GetArrayItem(args, 2)->valuestring, "P1');alert(1);//");
  EXPECT_EQ(cJSON_GetArrayItem(args, 4)->valueint, 1);
  cJSON_Delete(args);

  // Page data that does not parse goes in as one string.
  args = Arguments(StepScripts::SetDataCall("{broken'); x(", "", ""));
  ASSERT_NE(args, nullptr);
  EXPECT_STREQ(cJSON_GetArrayItem(args, 0)->valuestring, "{broken'); x(");
  cJSON_Delete(args);
}

TEST(StepScripts, ViewPngAndChangeText) {
  struct Case {
    const char* fileName;
    const char* expected;
  };
  const Case png[] = {
      {"viewpng('#FFEEDD')", R"(setBackgroundColor("#FFEEDD"))"},
      {"viewpng('a'); evil('b')", R"(setBackgroundColor("a'); evil('b"))"},
      {"viewpng('x", ""},
      {"viewpng", ""},
  };
  for (const Case& c : png) EXPECT_EQ(StepScripts::ViewPngCall(c.fileName), c.expected) << c.fileName;

  struct Pair {
    const char* name;
    const char* params;
    const char* expected;
  };
  const Pair pairs[] = {
      {"changeText", "[a,b]", R"(changeText("a", "b"))"},
      {"changeText", "[it's,\"x\"]", R"(changeText("it's", "\"x\""))"},
      {"changeText", "[a,b,c]", ""},
      {"changeText", "[a]", ""},
      {"alert(1);f", "[a,b]", ""},
      {"window.f", "[a,b]", ""},
      {"1f", "[a,b]", ""},
      {"", "[a,b]", ""},
  };
  for (const Pair& p : pairs) EXPECT_EQ(StepScripts::ChangeTextCall(p.name, p.params), p.expected) << p.name;
}

// The player's "script" and "changetext" steps: what the page gets and the check-choose flag.
TEST(StepScripts, ScriptStepCalls) {
  struct Case {
    const char* type;
    const char* fileName;
    const char* params;
    bool called;
    const char* call;
    bool checkChoose;
  };
  const Case cases[] = {
      {"script", "viewpng('#FFEEDD')", "", true, R"(setBackgroundColor("#FFEEDD"))", false},
      {"script", "viewpng", "", true, "", false},  // an empty call still reaches the page
      {"script", "setPCCheckChoose()", "", false, "", true},
      {"script", "other()", "", false, "", false},
      {"changetext", "changeText", "[a,b]", true, R"(changeText("a", "b"))", false},
      {"changetext", "changeText", "[a]", false, "", false},
      {"changetext", "setPCCheckChoose", "[a,b]", true, R"(setPCCheckChoose("a", "b"))", false},
      {"wait", "viewpng('#FFEEDD')", "", false, "", false},
  };
  for (const Case& c : cases) {
    bool checkChoose = false;
    const std::optional<CString> call = StepScripts::ScriptStepCall(c.type, c.fileName, c.params, checkChoose);
    EXPECT_EQ(call.has_value(), c.called) << c.type << " " << c.fileName;
    if (call) {
      EXPECT_EQ(*call, c.call) << c.fileName;
    }
    EXPECT_EQ(checkChoose, c.checkChoose) << c.type << " " << c.fileName;
  }
}

TEST(StepScripts, CountDownStatusLine) {
  EXPECT_EQ(StepScripts::CountDownStatus("", 65), "等待 01:05");
  EXPECT_EQ(StepScripts::CountDownStatus("准备", 0), "准备 00:00");
  EXPECT_EQ(StepScripts::CountDownStatus("", -3), "等待 00:00");
}

TEST(StepScripts, RecordingNamesThePageMayAskFor) {
  struct Case {
    const char* pubId;
    const char* media;
    bool playable;
  } cases[] = {
      {"1-2-3", "a.mp3", true}, {"", "a.mp3", false},     {"1-2", "", false},       {"1/2", "a.mp3", false},
      {"1", "..\\x.mp3", false}, {"1", "a\\b.mp3", false}, {"..", "a.mp3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepScripts::IsPlayableRecordingName(c.pubId, c.media), c.playable) << c.pubId << " " << c.media;
  }
}

TEST(StepPaths, PathsOfTheStepsAndRefusedNames) {
  StepPaths paths("C:\\Vek\\Paper", "P100", "C:\\Vek\\userdata");
  EXPECT_EQ(paths.GetViewPagePath("E1", "index.html"), "C:\\Vek\\Paper\\P100\\E1\\view\\index.html");
  EXPECT_EQ(paths.GetMaterialPath("a.mp4"), "C:\\Vek\\Paper\\P100\\material\\a.mp4");
  EXPECT_EQ(paths.GetRecordPath("r.wav"), "C:\\Vek\\userdata\\record\\r.wav");
  EXPECT_EQ(paths.GetAnswerPagePath(3), "C:\\Vek\\Paper\\P100\\Answer\\answer_3.html");
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(StepPaths::MakeWavName("rec", t), "rec_20260102030405.wav");
  EXPECT_EQ(paths.GetViewPagePath("..", "index.html"), "");
  EXPECT_EQ(paths.GetViewPagePath("E1", "..\\..\\x"), "");
  EXPECT_EQ(paths.GetMaterialPath("sub/a.mp4"), "");
  EXPECT_EQ(paths.GetRecordPath(""), "");
  EXPECT_EQ(StepPaths("C:\\R", "../x", "U").GetAnswerPagePath(1), "");
}

}  // namespace
