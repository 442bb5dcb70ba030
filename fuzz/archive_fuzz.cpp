// Zip archives: unpacked into a folder, or picked by the student as local papers to import.
// Nothing may land outside the folder the archive is unpacked or imported into, and an import
// removes no paper it does not name.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/add_local_paper_thread.h"
#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/window_messages.h"
#include "fuzz/fuzz_util.h"
#include "platform/win/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  vekfuzz::Input in(data, size);
  const bool import = in.byte() & 1;
  const std::string& work = vekfuzz::WorkFolder();
  const std::string archive = vekfuzz::WriteInput("picked.zip", in.rest());
  // The target sits two folders deep in a box: an entry that climbs out of it lands in the box.
  const std::string box = work + "/box";
  const std::string target = box + "/in/" + (import ? "app" : "unpacked");
  std::error_code ec;
  fs::remove_all(box, ec);
  fs::create_directories(target);
  // A paper imported before, in a folder no package can name (paper numbers hold no ".."):
  // an import may replace one paper's own folder, never the papers around it.
  const std::string kept = target + "/load/paper/kept..0/item.txt";
  if (import) {
    fs::create_directories(fs::path(kept).parent_path());
    std::ofstream(kept) << "imported before";
    AppPaths::SetAppDirectoryForTest(target.c_str());
    auto* job = new CAddLocalPaperThread(JobServices::Papers{}, nullptr);  // no services: frees itself at its end
    job->SetFiles({CString(archive.c_str())});
    job->Execute();
    AppPaths::SetAppDirectoryForTest("");
    // Without a main window the progress messages wait in this thread's queue: take them as
    // the progress window would.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_LOCAL_PAPER_PROGRESS) continue;
      auto* text = reinterpret_cast<char*>(msg.wParam);
      if (std::string(text) == "endProgress") delete reinterpret_cast<std::vector<CString>*>(msg.lParam);
      delete[] text;
    }
    if (!fs::exists(kept)) __builtin_trap();  // the import removed a paper it did not name
  } else {
    CZipUnzipUtil::Unzip(archive.c_str(), target.c_str(), "");
  }
  for (const auto& e : fs::recursive_directory_iterator(box, ec)) {
    const std::string p = e.path().string();
    if (p != box + "/in" && p != target && p.rfind(target + "/", 0) != 0) __builtin_trap();  // an entry escaped its folder
  }
  return 0;
}
