#pragma once
// A version-2 paper brought into a test's database the way the client brings one in: its
// packages served by a file host of its own on a loopback port, its resource row stored, and the
// download manager's acquisition (the paper check's mode, whose listener posts to a window of the
// test) downloading, unpacking, reading and importing it; the manager keeps its reader.
#include <string>

#include "tests/client/core/testutil/inbox.h"
#include "client/core/program_config.h"
#include "client/core/window_messages.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_v2_acquire.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"

namespace v2test {

class ServedImport {
 public:
  ServedImport() : host_(server_) { started_ = server_.Start(); }
  ~ServedImport() { server_.Stop(); }

  // Serves the paper, stores its resource row (the row's fields as given, the package set and
  // the base address filled in) and acquires it under the data folder of the configuration
  // given, as the run's acquisitions do; true when the import ended well.
  bool Import(const paperfix::V2Paper& paper, ResourceDetailRow row, const ProgramConfigRecord& config) {
    if (!started_) return false;
    const paperfix::V2Served served = paperfix::BuildV2(paper);
    for (const auto& [path, bytes] : served.files) host_.AddFile(path, bytes);
    row.NewStruct = 1;
    row.Structs = served.structs.c_str();
    row.BaseURL = server_.BaseUrl().c_str();
    CResourceDetailTable::saveRow(&row);
    testutil::Inbox tool;
    // The check tool's acquisition opens no window and synchronises no scores.
    JobServices acquisition;
    acquisition.requests.config = &config;
    GetPaperDownloadMgr().Acquire(tool.hwnd, row.PaperPubNo, 3, "", "", {}, acquisition, WindowOpeners());
    if (!tool.WaitFor(WM_PAPER_DONE)) return false;
    return tool.Of(WM_PAPER_DONE)[0].lParam == 0 && GetPaperDownloadMgr().GetReader(row.PaperPubNo) != nullptr;
  }

 private:
  fake::HttpServer server_;
  fake::FileHost host_;
  bool started_ = false;
};

}  // namespace v2test
