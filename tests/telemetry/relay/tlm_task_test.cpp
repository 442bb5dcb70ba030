// The relay's task reader (UTF-16 and ANSI payloads, missing members, types), its reply text, the
// spool and the logged start string.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/codepage.h"
#include "tests/platform/win/testutil/scratch.h"
#include "telemetry/relay/task_spool.h"
#include "telemetry/relay/tlm_singleton.h"
#include "telemetry/relay/tlm_task.h"

namespace {

// Feeds raw payloads and JSON texts to the task reader and compares the result code and the fields
// it fills, then checks the reply text, the spool file and the start string cleaned for the log.
// kTask is a complete, valid task that the payload tests wrap, cut or extend. Utf16Bytes gives its
// wide form, and Payload points a COPYDATASTRUCT at either form.
const char kTask[] =
    "{\"sender\":\"Vek主窗口\",\"receiver\":\"TLMLog\",\"logid\":7,\"msgtype\":\"dolog\",\"eventid\":\"E\","
    "\"eventlabel\":\"L\",\"eventmsg\":\"{\\\"a\\\":1}\",\"eventduration\":3,\"needfeedback\":\"1\"}";

// The struct points into bytes without copying, so the string has to outlive it and a temporary
// must not be passed. The cast is needed only because lpData is not a pointer to const.
COPYDATASTRUCT Payload(const std::string& bytes) {
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(bytes.size());
  cds.lpData = const_cast<char*>(bytes.data());
  return cds;
}

std::string Utf16Bytes(const std::string& utf8) {
  const std::u16string wide = win::Utf8ToUtf16(utf8);
  // Each unit takes two bytes, and the two zero bytes appended are one UTF-16 terminator, counted
  // in cbData.
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2) + std::string(2, '\0');
}

TEST(TaskPayload, Utf16AndAnsiTextsGiveTheSameTask) {
  // The three forms are UTF-16 with its terminator, narrow text with its zero byte, and narrow
  // text with none.
  for (const std::string& bytes : {Utf16Bytes(kTask), std::string(kTask) + '\0', std::string(kTask)}) {
    TLMTaskInfo t;
    const COPYDATASTRUCT cds = Payload(bytes);
    ASSERT_EQ(ReadTaskPayload(&cds, &t), TaskRead::kTask);
    EXPECT_EQ(t.sender, "Vek主窗口");
    EXPECT_EQ(t.logid, 7);
    EXPECT_EQ(t.msgtype, "dolog");
    EXPECT_EQ(t.eventmsg, "{\"a\":1}");
    EXPECT_EQ(t.eventduration, 3);
  }
}

TEST(TaskPayload, NothingIsReadBeyondCbData) {
  // The bytes after the task are real memory, so a reader that ran past cbData would find the
  // closing brace and wrongly succeed.
  std::string bytes = std::string(kTask) + "garbage";
  COPYDATASTRUCT cds = Payload(bytes);
  cds.cbData = static_cast<DWORD>(std::strlen(kTask) - 1);  // the closing brace is outside
  TLMTaskInfo t;
  EXPECT_EQ(ReadTaskPayload(&cds, &t), TaskRead::kNotJson);
  cds.cbData = 0;
  EXPECT_EQ(ReadTaskPayload(&cds, &t), TaskRead::kNotJson);
  EXPECT_EQ(ReadTaskPayload(nullptr, &t), TaskRead::kNotJson);
  // Seven bytes are three and a half UTF-16 units.
  const std::string odd = Utf16Bytes(kTask).substr(0, 7);  // an odd length of UTF-16
  cds = Payload(odd);
  EXPECT_EQ(ReadTaskPayload(&cds, &t), TaskRead::kNotJson);
}

TEST(TaskText, EveryMemberMustBePresentAndOtherTypesReadEmpty) {
  // The first case is complete except for needfeedback, so one absent member is enough to refuse a
  // task.
  struct Case {
    std::string text;
    TaskRead read;
  } cases[] = {
      {"{\"sender\":\"S\",\"receiver\":\"TLMLog\",\"logid\":1,\"msgtype\":\"dolog\",\"eventid\":\"E\",\"eventlabel\":\"L\","
       "\"eventmsg\":\"{}\",\"eventduration\":0}",
       TaskRead::kMissingMember},
      {"[1,2]", TaskRead::kNotJson},
      {"not json", TaskRead::kNotJson},
      {"", TaskRead::kNotJson},
  };
  for (const Case& c : cases) {
    TLMTaskInfo t;
    EXPECT_EQ(ReadTaskText(c.text, &t), c.read) << c.text;
  }
  TLMTaskInfo t;
  // All members are present, so the task is accepted although several types are wrong. The logid
  // "12" is a string and reads as 0, not 12, and 1e30 is held to the largest 32-bit integer.
  ASSERT_EQ(ReadTaskText("{\"sender\":5,\"receiver\":null,\"logid\":\"12\",\"msgtype\":\"DOLOG\",\"eventid\":[],"
                         "\"eventlabel\":\"L\",\"eventmsg\":{},\"eventduration\":1e30,\"needfeedback\":\"0\"}",
                         &t),
            TaskRead::kTask);
  EXPECT_EQ(t.sender, "");
  EXPECT_EQ(t.logid, 0);
  EXPECT_EQ(t.msgtype, "DOLOG");
  EXPECT_EQ(t.eventid, "");
  EXPECT_EQ(t.eventmsg, "");
  EXPECT_EQ(t.eventduration, 2147483647);
}

TEST(Reply, MembersInTheirOrderCompact) {
  // The whole text is compared, so member order and spacing count. The sender is "TLMLOG" here,
  // while tasks address the window as "TLMLog".
  EXPECT_EQ(BuildReply("7", "tlmlog_end", "0", "TLMLOG DoTLMLog <<", "Vek主窗口"),
            "{\"id\":\"7\",\"task\":\"tlmlog_end\",\"sender\":\"TLMLOG\",\"receiver\":\"Vek主窗口\",\"cancancel\":\"0\","
            "\"content\":{\"msgcode\":\"0\",\"msgstr\":\"TLMLOG DoTLMLog <<\"}}");
}

TEST(Spool, AppendedEventsLoadBackAndATornLineIsSkipped) {
  testutil::ScratchDir dir("/tmp/vek-tlm-spool-XXXXXX");
  TaskSpool spool(dir.path() + "/tlm.pending");
  // A spool file that does not exist yet loads as empty, not as an error.
  EXPECT_TRUE(spool.Load().empty());
  TLMTaskInfo a;
  a.eventid = "A";
  a.eventlabel = "标签";
  // Quotes and a backslash in the value show that the spool escapes and restores them exactly.
  a.eventmsg = "{\"k\":\"v\\n\"}";
  a.eventduration = 12;
  TLMTaskInfo b = a;
  b.eventid = "B";
  ASSERT_TRUE(spool.Append({a}));
  ASSERT_TRUE(spool.Append({b}));
  // An unfinished last line, as a write cut short would leave it; the two whole lines before it
  // still load.
  testutil::WriteText(spool.Path(), testutil::ReadText(spool.Path()) + "{\"id\":\"C\",\"lab");
  const std::vector<TLMTaskInfo> loaded = spool.Load();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].eventlabel, "标签");
  EXPECT_EQ(loaded[0].eventmsg, a.eventmsg);
  EXPECT_EQ(loaded[0].eventduration, 12);
  EXPECT_EQ(loaded[1].eventid, "B");
  spool.Remove();
  EXPECT_TRUE(spool.Load().empty());
}

TEST(StartString, TheLoggedFormLeavesOutTheAppid) {
  EXPECT_EQ(ParamsWithoutAppId("appid=a1;gender=male;devid=D"), "gender=male;devid=D");
  // The separator and the space around the removed piece go with it, so no stray semicolon is left
  // at the end.
  EXPECT_EQ(ParamsWithoutAppId("gender=male; appid=a1"), "gender=male");
  EXPECT_EQ(ParamsWithoutAppId(""), "");
}

}  // namespace
