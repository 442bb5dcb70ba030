#include "client/scoring/score_error_text.h"

#include <gtest/gtest.h>

#include <string>

// Every code the engine host answers a task with when it has no score has a message of its own;
// any other code gets the general message naming it.
TEST(ScoreErrorText, EachCodeOfTheHostHasItsMessage) {
  const CString general = ScoreErrorText(123456);
  EXPECT_NE(std::string(general.GetString()).find("123456"), std::string::npos);
  // The host's own failures, then the engine's codes it passes on for a recording or paper it
  // cannot score. A new code of the host joins this list with its row in score_error_text.cpp.
  const int hostCodes[] = {-1, -2, -3, -4, -5, -1001, -1404, -1405, -1406, 28674, 28683, 28682, 28693, 8205, 8207, 1282};
  for (const int code : hostCodes) {
    SCOPED_TRACE(code);
    const CString text = ScoreErrorText(code);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(std::string(text.GetString()).find("错误码"), std::string::npos) << text.GetString();
  }
  EXPECT_EQ(std::string(ScoreErrorText(28683).GetString()).rfind("录音格式有误", 0), 0u);
  EXPECT_EQ(std::string(ScoreErrorText(28682).GetString()).rfind("试卷内容有误", 0), 0u);
  EXPECT_EQ(std::string(ScoreErrorText(28674).GetString()).rfind("录音过长", 0), 0u);
  // The engine that could not judge the answer: busy, or its model unavailable; the recording kept.
  EXPECT_EQ(std::string(ScoreErrorText(8207).GetString()).rfind("评分引擎繁忙", 0), 0u);
  EXPECT_EQ(std::string(ScoreErrorText(1282).GetString()).rfind("评分模型不可用", 0), 0u);
  // The host that ended with the task (the client's watch answers it).
  EXPECT_EQ(std::string(ScoreErrorText(-5).GetString()).rfind("评分引擎意外退出, 录音已保留", 0), 0u);
}

// The codes with which the engine could not judge the answer keep the recording and store no
// score; every verdict on a scored answer and every other failure is the windows' own.
TEST(ScoreErrorText, OnlyTheCodesOfAnAnswerNotJudgedKeepTheRecording) {
  for (const int code : {8207, 1282, -5}) {
    EXPECT_TRUE(IsUnjudgedCode(code)) << code;
    EXPECT_NE(std::string(ScoreErrorText(code).GetString()).find("录音已保留"), std::string::npos) << code;
  }
  for (const int code : {0, 28673, 28676, 28683, -1, -4, 17, 100010114}) EXPECT_FALSE(IsUnjudgedCode(code)) << code;
}
