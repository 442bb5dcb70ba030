// The exported class: ids, forwarding, and ids without an instance.
#include "audio/wavesmith/wavesmith.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char kNoInstance[] = "you must creatInstance first\n";

TEST(WavesmithTest, IdWithoutInstanceAnswersEveryCallWithTheMessage) {
  Wavesmith ws;
  // 10 is one past the ten types, 0 to 9. An id still comes back with no instance behind it, and
  // the id after it was never handed out. Both must behave alike.
  int unknownType = ws.createInstance(static_cast<ProcessType>(10));
  int neverMade = unknownType + 1;
  for (int id : {unknownType, neverMade}) {
    SCOPED_TRACE(id);
    // 42 is a marker: a getParam that fails must leave the caller's variable as it was.
    int value = 42, outLen = 0;
    char buf[4] = {0};
    // Each call is wrapped to give an int so one loop can check them. findParam returns a bool,
    // and its false is turned into the 1 the others return.
    struct Call {
      const char* name;
      std::function<int()> run;
    } calls[] = {
        {"init", [&] { return ws.init(id); }},
        {"setParam", [&] { return ws.setParam(id, "x", 1); }},
        {"getParam", [&] { return ws.getParam(id, "x", value); }},
        {"findParam", [&] { return ws.findParam(id, "x") ? 0 : 1; }},
        {"processStream", [&] { return ws.processStream(id, buf, 4, buf, outLen, false); }},
        {"procssFile", [&] { return ws.procssFile(id, "a", "b"); }},
        {"setProgressCb", [&] { return ws.setProgressCb(id, nullptr, nullptr); }},
        {"unInit", [&] { return ws.unInit(id); }},
    };
    for (auto& c : calls) {
      CaptureStdout();
      EXPECT_EQ(1, c.run()) << c.name;
      EXPECT_EQ(kNoInstance, GetCapturedStdout()) << c.name;
    }
    EXPECT_EQ(42, value);
  }
  ws.destroyInstance(unknownType);
}

TEST(WavesmithTest, ParamsAreKeptPerInstanceAndUnsetNamesGive8) {
  Wavesmith ws;
  int a = ws.createInstance(SPEEX_ENC);
  int b = ws.createInstance(SPEEX_DEC);
  // The name means nothing to the encoder, yet it is stored and read back like any other.
  EXPECT_EQ(0, ws.setParam(a, "anything at all", 5));
  EXPECT_EQ(0, ws.setParam(a, "vbr", 0));
  int value = 77;
  // 8 says that the instance exists but the name was never set on it. The value set on the other
  // instance must not show through, and the output variable keeps its 77.
  EXPECT_EQ(8, ws.getParam(b, "vbr", value));
  EXPECT_EQ(77, value);
  EXPECT_FALSE(ws.findParam(b, "vbr"));
  EXPECT_EQ(0, ws.getParam(a, "anything at all", value));
  EXPECT_EQ(5, value);
  EXPECT_TRUE(ws.findParam(a, "vbr"));
  ws.destroyInstance(a);
  ws.destroyInstance(b);
}

TEST(WavesmithTest, DestroyTwiceIsSilentAndIdsInOneSecondAreDistinct) {
  Wavesmith ws;
  std::set<int> ids;
  // A set drops duplicates, so ten entries mean ten different ids, even though they are made in
  // quick succession.
  for (int i = 0; i < 10; ++i) ids.insert(ws.createInstance(static_cast<ProcessType>(i)));
  EXPECT_EQ(10u, ids.size());
  for (int id : ids) {
    EXPECT_GE(id, 0);
    ws.destroyInstance(id);
    CaptureStdout();
    ws.destroyInstance(id);
    EXPECT_EQ("", GetCapturedStdout());
  }
  CaptureStdout();
  // A destroyed id must answer just like one that never had an instance.
  EXPECT_EQ(1, ws.init(*ids.begin()));
  EXPECT_EQ(kNoInstance, GetCapturedStdout());
}

TEST(WavesmithTest, CopyReachesTheSameInstances) {
  Wavesmith ws;
  int id = ws.createInstance(AMR_DEC);
  Wavesmith copy(ws);
  // The value is set through the copy and read through the original, which works only if both
  // reach one instance and its parameters.
  EXPECT_EQ(0, copy.setParam(id, "x", 3));
  int v = 0;
  EXPECT_EQ(0, ws.getParam(id, "x", v));
  EXPECT_EQ(3, v);
  Wavesmith assigned;
  assigned = ws;
  EXPECT_TRUE(assigned.findParam(id, "x"));
  // The instance is shared by all three objects, so it is destroyed once.
  ws.destroyInstance(id);
}

}  // namespace
