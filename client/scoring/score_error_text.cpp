#include "client/scoring/score_error_text.h"

#include "client/scoring/engine_host_watch.h"

namespace {

struct ErrorRow {
  int code;
  const char* text;
};

// The codes the engine host answers a task with when it has no score, with what the student
// reads. A new code of the host gets its row here and a case in score_error_text_test.cpp.
constexpr ErrorRow kErrorRows[] = {
    // The engine's.
    {28683, "录音格式有误, 请检查录音设备后重新录音"},  // not 16 kHz 16-bit mono PCM
    {28682, "试卷内容有误, 无法评分"},                  // a sentence the paper parser cannot hold
    {28693, "试卷格式有误, 无法评分"},
    {28681, "试卷数据有误, 无法评分"},
    {8205, "录音为空, 请重新录音"},                     // no audio reached the evaluation
    {38, "录音为空, 请重新录音"},
    {50, "不支持该题型的评分"},
    {17, "评分引擎未启动, 请重试"},
    {16, "评分引擎未启动, 请重试"},
    // The speech network could not hear the answer: the task is kept with its recording.
    {8207, "评分引擎繁忙, 录音已保留, 请稍后重试"},  // its pass needed more time than it is allowed
    {1282, "评分模型不可用, 录音已保留, 请重新安装评分模型后重试"},  // missing, damaged or refused
    // The host's.
    {-1, "评分未完成, 请重试"},  // cancelled, past the host's wait, or no engine
    {-2, "评分未完成, 请重试"},
    {-3, "试卷文件无法打开, 请重新下载试卷"},
    {-4, "录音文件无法打开, 请重新录音"},
    {-1001, "评分请求有误, 请重试"},
    {-1404, "试卷或录音文件不存在, 请重新练习"},
    {-1405, "试卷文件过大, 无法评分"},
    {-1406, "录音过长或无法读取, 无法评分"},  // over the host's bound on a recording's size
    {28674, "录音过长, 无法评分, 请在三分钟内作答"},  // longer than the host scores (three minutes)
    // The client's: the host ended before it answered (EngineHostWatch); it is started again.
    {-5, "评分引擎意外退出, 录音已保留, 请稍后重试"},
};

}  // namespace

CString ScoreErrorText(int code) {
  for (const ErrorRow& row : kErrorRows) {
    if (row.code == code) return CString(row.text);
  }
  CString text;
  text.Format("评分失败, 请重试 (错误码 %d)", code);
  return text;
}

bool IsUnjudgedCode(int code) { return code == 8207 || code == 1282 || code == EngineHostWatch::kHostLostCode; }
