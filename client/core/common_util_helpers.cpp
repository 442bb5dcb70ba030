// CCommonUtil: module codes and names, local paths, list icons, file titles, the UI-thread test,
// the main window's timers, the downloads in progress and the computer name.
#include <map>

#include "client/core/common_util.h"
#include "client/core/job_services.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "platform/mutex.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/sysinfo.h"
#include "platform/win/window.h"

namespace {

const struct {
  const char* type;
  const char* name;
} kModules[] = {
    {"1", "Examine"},    {"3", "Special"},     {"4", "Practice"},   {"5", "Listen"},     {"6", "Symbol"},
    {"8", "Essay"},      {"9", "Follow"},      {"10", "Write"},     {"11", "EssaySpec"}, {"12", "WriteExam"},
    {"88", "ListenExam"}, {"92", "UnitExam"},  {"104", "ListenSync"}, {"108", "ListenClass"}, {"110", "Dub"},
    {"127", "Word"},     {"159", "Text"},      {"168", "StudyPlan"},
};

vek::Mutex g_downloadsLock;
std::map<CString, int> g_downloads GUARDED_BY(g_downloadsLock);  // download key -> percent
std::atomic<bool> g_scoreTipsPage{false};

int StarsOf(double x) { return x > 95 ? 10 : static_cast<int>(x / 10); }

}  // namespace

CString CCommonUtil::GetModuleNameByType(const CString& type) {
  for (const auto& m : kModules) {
    if (type == m.type) return m.name;
  }
  return type;
}

CString CCommonUtil::GetModuleTypeByName(const CString& name) {
  for (const auto& m : kModules) {
    if (name == m.name) return m.type;
  }
  return name;
}

int CCommonUtil::EstimateTextWidth(const CString& text) {
  std::u16string wide = CStringUtil::Utf8ToWideString(CStringUtil::AnsiToUtf8String(text).GetString());
  return static_cast<int>(wide.size()) * 20 + 20;
}

CString CCommonUtil::GetHeadImagePath() {
  CString path;
  path.Format("%s\\Temp\\MyHead_%s.png", GetAppDirectory(), VekGlobal::Account());
  return path;
}

CString CCommonUtil::GetTextAfterDash(const CString& text) {
  std::vector<CString> parts = CStringUtil::SplitByChar(text, '-');
  if (parts.size() != 2) return "";
  return parts[1];
}

CString CCommonUtil::GetPprPath(const CString& paperFolder, int itemId) {
  ItemInfo item;
  JobServices services = CJobServices::Current();
  if (services.getItemRow && !services.getItemRow(itemId, item)) item = ItemInfo();
  CString path;
  path.Format("%s\\%s\\ppr\\%s_%s.ppr", GetDataFolder(), paperFolder, paperFolder, item.PublishID);
  if (FileExists(path)) return path;
  path.Format("%s\\%s\\ppr\\%d.ppr", GetDataFolder(), paperFolder, item.Item_order);
  return path;
}

void CCommonUtil::GetListItemIcons(double score, const CString& type, CString& colourImage, CString& starImage) {
  double x = score + 0.00001;
  if (type == "127") x = 100;
  const char* colour = x < 60 ? "Red" : (x < 80 ? "Orange" : "Green");
  colourImage.Format("Main5\\Icon_Paper_%s.png", colour);
  starImage.Format("ListItem\\Icon_Star_%d.png", StarsOf(x));
}

CString CCommonUtil::GetStarIcon(double score, bool large) {
  int stars = score > 94.9999 ? 10 : static_cast<int>((score + 0.00001) / 10);
  CString image;
  image.Format("%s\\Icon_Star_%d.png", large ? "Main5" : "ListItem", stars);
  return image;
}

void CCommonUtil::RefreshScoreTips() {
  JobServices services = CJobServices::Current();
  CString resId = services.activeResourceId ? services.activeResourceId() : CString();
  if (resId.IsEmpty()) return;
  CString page;
  page.Format("%s\\load\\Grading.html", GetAppDirectory());
  g_scoreTipsPage.store(FileExists(page));
  HWND main = VekGlobal::mainWindow.load();
  if (main && IsWindow(main)) PostMessage(main, WM_EXAMINE_BUTTON, 0, 0);
}

bool CCommonUtil::IsScoreTipsPageShown() { return g_scoreTipsPage.load(); }

CString CCommonUtil::GetFileTitleFromPath(const CString& path) {
  int slash = path.ReverseFind('\\');
  int start = slash < 0 ? 0 : slash + 1;
  int dot = path.ReverseFind('.');
  if (start < dot) return path.Mid(start, dot - start);
  return path.Mid(start);
}

DWORD CCommonUtil::GetFirstThreadId(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return win::MainThreadId();
  // A process's first thread carries the process's id; 0 when the process is gone.
  return win::IsProcessAlive(processId) ? processId : 0;
}

bool CCommonUtil::IsMainThread() { return GetCurrentThreadId() == GetFirstThreadId(0); }

void CCommonUtil::StartMainTimers() {
  HWND main = VekGlobal::mainWindow.load();
  if (!main) return;
  SetTimer(main, main_timers::kTextAdvert, 10, nullptr);
  SetTimer(main, main_timers::kIconAdvert, 10, nullptr);
  SetTimer(main, main_timers::kLogoAdvert, 10, nullptr);
  SetTimer(main, main_timers::kJumpAdvert, 3000, nullptr);
}

bool CCommonUtil::IsPaperDownloading(const CString& key) {
  vek::MutexLock lock(g_downloadsLock);
  return g_downloads.count(key) > 0;
}

bool CCommonUtil::IsPaperDownloading(const CString& key, int* percent) {
  vek::MutexLock lock(g_downloadsLock);
  const auto found = g_downloads.find(key);
  if (found == g_downloads.end()) return false;
  if (percent != nullptr) *percent = found->second;
  return true;
}

void CCommonUtil::SetPaperDownloadPercent(const CString& key, int percent) {
  vek::MutexLock lock(g_downloadsLock);
  g_downloads[key] = percent;
}

std::atomic<bool> CCommonUtil::localImportRunning{false};

std::size_t CCommonUtil::DownloadingPaperCount() {
  vek::MutexLock lock(g_downloadsLock);
  return g_downloads.size();
}

bool CCommonUtil::RemoveDownloadingPaper(const CString& key) {
  vek::MutexLock lock(g_downloadsLock);
  g_downloads.erase(key);
  return true;
}

CString CCommonUtil::GetComputerName() {
  char buffer[500] = {};
  DWORD size = sizeof buffer;
  if (!::GetComputerName(buffer, &size)) return "";
  return buffer;
}
