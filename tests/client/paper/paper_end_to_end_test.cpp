// A paper's road through the client: its set-list row from the fake service, the acquisition in
// the PPR check mode downloading encrypted packages with trailers from the fake file host
// through libcurl, the unzip with minizip, the import, the stored reader's answers, and a
// scoring result of the engine parsed into its record.
#include <gtest/gtest.h>

#include "client/core/program_config.h"
#include "client/core/download_file_thread.h"
#include "client/core/study_context.h"
#include "tests/client/core/testutil/inbox.h"
#include "client/core/window_messages.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "client/server/set_list.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/file_host.h"

namespace {

TEST_F(NetFixture, PaperFromTheSetListToTheItemWindowsQuestions) {
  // The run's configuration, whose data folder the packages unpack under.
  ProgramConfigRecord config;
  config.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  JobServices services;
  services.requests.config = &config;
  RecordingOpeners frames;
  testutil::Inbox tool;  // the PPR check tool's window

  // The packages on the file host; the set list names them relative to its base address.
  fake::FileHost host(server_);
  paperfix::V2Served served = paperfix::BuildV2(v2test::Paper());
  for (const auto& [path, bytes] : served.files) host.AddFile(path, bytes);
  session_.SetToken("tok-e2e");  // the set list's request services carry the test's session
  ResourceRow item;
  item.ID = "e1";
  item.ResID = "r-e2e";
  resourceRows_.SetCurrentUserInfo(item);  // the rows the set list's request services carry
  SetColumnRow column;
  column.L1_id = "1";
  column.L2_id = "4";
  column.ResID = "r-e2e";
  CSetColumnTable::insertRow(column);
  service_->Script("g/set/list", {fake::ServiceReply::Ok(R"({"engine_area":"gd","base_url":")" + server_.BaseUrl() +
                                                          R"(","data":[{"id":"880","type":"4","column":"Unit 2",)"
                                                          R"("name":"V2 paper","new_struct":1,"structs":)" +
                                                          served.structs + "}]}")});
  ASSERT_EQ(CResourceUtil::GetSetListFromServer(requests_, "", "4", 0, 0, 1), 0);

  EXPECT_EQ(GetPaperDownloadMgr().Acquire(tool.hwnd, "880", 3, "", "", {}, services, WindowOpeners(&frames)), 0);
  ASSERT_TRUE(tool.WaitFor(WM_PAPER_DONE));
  ASSERT_EQ(tool.Of(WM_PAPER_DONE)[0].lParam, 0);
  EXPECT_FALSE(tool.Of(WM_PAPER_PROGRESS).empty());
  for (const auto& [path, bytes] : served.files) EXPECT_EQ(host.DownloadCount(path), 1) << path;
  EXPECT_EQ(Text("select Paper_mc || ':' || Lev2_mc from Paper where Publish_no = '880'"), "V2 paper:Unit 2");

  auto reader = GetPaperDownloadMgr().GetReader("880");
  ASSERT_TRUE(reader);
  CString page, data, materials, numbers, ppr;
  ASSERT_TRUE(reader->GetItemView("1", page, data, materials, numbers));
  EXPECT_NE(data.Find("\"title\":\"Hi Tom\""), -1);
  ASSERT_TRUE(reader->GetPprPath(2, ppr));
  EXPECT_EQ(testutil::ReadText(win::ResolvePath(ppr.str())), "ppr one");

  // The engine's result for that step becomes its record.
  ScoreResultDetail record;
  ASSERT_EQ(CPaperUtil::ParseResult(VEK_SOURCE_DIR "/tests/engine/data/datatrees/testdata/result_read_sentence.xml", "",
                                    "read_sentence", record, "", u"", nullptr),
            0);
  EXPECT_DOUBLE_EQ(record.totalScore, 87.25);
}

}  // namespace
