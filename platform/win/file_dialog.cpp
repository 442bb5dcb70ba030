#include "platform/base/mutex.h"
#include "platform/win/file_dialog.h"


namespace {
vek::Mutex gChooserMu;
OpenFileChooser& Chooser() REQUIRES(gChooserMu) {
  static OpenFileChooser* chooser = new OpenFileChooser;
  return *chooser;
}
}  // namespace

void SetOpenFileChooser(OpenFileChooser chooser) {
  vek::MutexLock lk(gChooserMu);
  Chooser() = std::move(chooser);
}

bool GetOpenFileName(const OpenFileRequest& request, std::vector<std::string>& paths) {
  paths.clear();
  OpenFileChooser chooser;
  {
    vek::MutexLock lk(gChooserMu);
    chooser = Chooser();
  }
  if (!chooser) return false;
  std::vector<std::string> answer;
  if (!chooser(request, answer)) return false;
  for (std::string& path : answer) {
    if (!path.empty()) paths.push_back(std::move(path));
  }
  if ((request.flags & OFN_ALLOWMULTISELECT) == 0 && paths.size() > 1) paths.resize(1);
  return !paths.empty();
}
