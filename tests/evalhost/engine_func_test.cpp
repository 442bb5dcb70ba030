// The engine binding over the scripted engine interface: names of result codes, the calls each
// wrapper makes, its log lines, missing libraries and exports, and exceptions out of an export.
#include <gtest/gtest.h>

#include <climits>

#include "evalhost/engine_func.h"
#include "tests/evalhost/testutil/host_fixture.h"

namespace {

using namespace evalhost_test;

// Lookup is by exact code, not by range: 28676 has a name while its neighbour 28677 gives
// ORVO_UNDEFINED. A negative code is no failure name in itself either, since INT_MIN gives
// ORVO_FAIL but -1 and -1405 are undefined.
TEST(ErrorName, TableNamesAndUndefinedCodes) {
  struct Case {
    int code;
    const char* name;
  };
  // Names are compared byte for byte, odd spelling included, and they also end up in the log lines
  // that the wrapper tests look for.
  const Case cases[] = {
      {0, "ORVO_OK"},
      {2055, "ORVO_NOTFOUND "},  // with its blank
      {1537, "ORVO_PEXACTLLAOD"},
      {28673, "ORVO_EXCEP_SILENCE"},
      {28676, "ORVO_EXCEP_IDLECHATTER"},
      {28720, "ORVO_EXCEP_HIGH_ENERGY_SMALL"},
      {INT_MIN, "ORVO_FAIL"},
      {-1405, "ORVO_UNDEFINED"},
      {-1, "ORVO_UNDEFINED"},
      {1, "ORVO_UNDEFINED"},
      {28677, "ORVO_UNDEFINED"},
  };
  for (const Case& c : cases) EXPECT_EQ(EngineFunc::ErrorName(c.code), c.name) << c.code;
}

class Binding : public HostFixture {
 protected:
  EngineFunc& engine() { return *binding_; }
  // A failed ASSERT leaves only this helper, so the calling test still runs on after a failed
  // load.
  void Load() { ASSERT_TRUE(engine().Load(settings_.EngineLibrary)); }
};

TEST_F(Binding, WrappersPassTheirArgumentsAndLogTheOutcome) {
  Load();
  HPXEINST cell = 0;
  EXPECT_EQ(engine().pxeInitializeEx(), 0);
  EXPECT_EQ(engine().pxeCreateInstanceEX(&cell), 0);
  EXPECT_EQ(cell, 1u);
  EXPECT_EQ(engine().pxeSetParamEx(cell, "result_type", "score"), 0);
  // Scripted between two calls of the same wrapper, so that one test sees both its success line
  // and its failure line.
  engine_->code("pxeSetParam", 2055);
  EXPECT_EQ(engine().pxeSetParamEx(cell, "category", "read_sentence"), 2055);
  EXPECT_EQ(engine().pxeInputFinishEx(cell), 0);
  EXPECT_EQ(engine().pxeCancelEx(cell), 0);
  engine_->code("pxeDestroyInstance", -1405);
  EXPECT_EQ(engine().pxeDestroyInstanceEx(&cell), -1405);
  // The last number of a pxeSetParam entry is the length of the value, which the wrapper adds
  // itself: "score" gives 5, "read_sentence" gives 13. Calls scripted to fail are recorded like
  // the others.
  EXPECT_EQ(engine_->calls(),
            (std::vector<std::string>{"pxeInitialize 0", "pxeCreateInstance 0 0", "pxeSetParam 1 result_type score 5",
                                      "pxeSetParam 1 category read_sentence 13", "pxeInputFinish 1 0", "pxeCancel 1 0",
                                      "pxeDestroyInstance 1"}));
  const std::string log = Log();
  // Each fragment is searched for on its own, so their order is not checked, and the text stops at
  // "LINE:" to leave the source line number open. Blanks count: ORVO_NOTFOUND is followed by
  // three, one from the name and two from the format, ORVO_UNDEFINED by two.
  for (const char* line : {
           " [DBG_TERSE] FILE:engine_func.cpp\t\tLINE:",
           "\t\t[BN]pxeInitialize success\n",
           "\t\t[BN]pxeCreateInstance success: handle:1 \n",
           "\t\t[BN]pxeSetParam success: handle:1, szParam:result_type, szVal:score \n",
           " [DBG_ERROR] FILE:engine_func.cpp\t\tLINE:",
           "\t\t[BN]pxeSetParam failed: handle:1, szParam:category, szVal:read_sentence, ret:2055, "
           "Message:ORVO_NOTFOUND   \n",
           "\t\t[BN]pxeInputFinish success: handle:1 \n",
           "\t\t[BN]pxeCancel success: handle:1 \n",
           "\t\t[BN]pxeDestroyInstance failed: handle:1, ret:-1405, Message:ORVO_UNDEFINED  \n",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The exception must not leave the wrapper: it becomes -1, and the log gets a "Failed" line as
// well as the usual failure line, where -1 has no name.
TEST_F(Binding, AThrowingExportIsLoggedAndGivesMinusOne) {
  Load();
  engine_->throws("pxeSetParam");
  engine_->throws("pxeInitialize");
  EXPECT_EQ(engine().pxeSetParamEx(1, "category", "x"), -1);
  EXPECT_EQ(engine().pxeInitializeEx(), -1);
  const std::string log = Log();
  EXPECT_NE(log.find(" [DBG_ERROR] FILE:engine_func.cpp\t\tLINE:"), std::string::npos);
  EXPECT_NE(log.find("\t\tpxeSetParam Failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[BN]pxeSetParam failed: handle:1, szParam:category, szVal:x, ret:-1, Message:ORVO_UNDEFINED  "),
            std::string::npos);
  EXPECT_NE(log.find("\t\tpxeInitialize Failed\n"), std::string::npos);
  EXPECT_NE(log.find("debug->178"), std::string::npos);
  // The initialize line has blanks around its colons, unlike the "ret:-1, Message:" of the other
  // wrappers.
  EXPECT_NE(log.find("[BN]pxeInitialize failed : ret : -1, Message : ORVO_UNDEFINED "), std::string::npos);
}

TEST_F(Binding, WithoutALibraryEveryWrapperGivesMinusOneSilently) {
  HPXEINST cell = 0;
  int size = 0;
  float score = 0;
  EXPECT_FALSE(engine().IsLoaded());
  EXPECT_EQ(engine().pxeCreateInstanceEX(&cell), -1);
  EXPECT_EQ(engine().pxeSetParamEx(1, "category", "x"), -1);
  EXPECT_EQ(engine().pxeGetResultXMLSizeEx(1, &size), -1);
  EXPECT_EQ(engine().pxeGetResultEx(1, nullptr, &score, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(engine().pxeUninitializeEx(), -1);
  // This has to come before pxeInitializeEx, the one wrapper here that writes a line without a
  // library.
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(engine().pxeInitializeEx(), -1);
  EXPECT_NE(Log().find("\t\tdebug->6\n"), std::string::npos);
  EXPECT_EQ(engine_->calls().size(), 0u);
}

TEST_F(Binding, UnloadingLogsOnceLoaded) {
  engine().Unload();
  EXPECT_EQ(Log(), "");
  Load();
  // Destroying the binding is enough to free the library and log it; the earlier Unload with
  // nothing loaded wrote nothing.
  binding_.reset();
  EXPECT_NE(Log().find("\t\tEngineFunc FreeLibrary finished \n"), std::string::npos);
}

class PartialBinding : public HostFixture {
 protected:
  PartialBinding() : HostFixture(EngineLib::Partial) {}
};

TEST_F(PartialBinding, AMissingExportGivesMinusOneWithoutALine) {
  EngineFunc& engine = *binding_;
  // Loading succeeds even though an export is missing; only the wrapper that needs it fails.
  ASSERT_TRUE(engine.Load(settings_.EngineLibrary));
  EXPECT_EQ(engine.pxeInitializeEx(), -1);
  const std::string log = Log();
  const std::size_t two = log.find("\t\tdebug->2\n"), three = log.find("\t\tdebug->3\n"),
                    five = log.find("\t\tdebug->5\n");
  // All three positions must be found before they are compared, because npos is the largest value
  // and a missing later marker would pass EXPECT_LT.
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  ASSERT_NE(five, std::string::npos);
  EXPECT_LT(two, three);
  EXPECT_LT(three, five);
  EXPECT_EQ(log.find("debug->4"), std::string::npos);
  EXPECT_EQ(log.find("[BN]pxeInitialize"), std::string::npos);
  // The other exports are there.
  EXPECT_EQ(engine.pxeSetParamEx(1, "category", "x"), 0);
}

}  // namespace
