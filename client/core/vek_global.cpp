#include "client/core/vek_global.h"

#include <cstdlib>

#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "platform/win/file.h"

std::atomic<bool> VekGlobal::testVersion{false};
std::atomic<bool> VekGlobal::homeworkMode{false};
std::atomic<bool> VekGlobal::closing{false};
std::atomic<HWND> VekGlobal::mainWindow{nullptr};
std::atomic<double> VekGlobal::physicalMemory{0.0};
std::atomic<int> VekGlobal::osBits{64};

namespace {
std::mutex g_textLock;
std::string g_version, g_token, g_account, g_productId, g_osDescription, g_itemWindowKind;

std::string Get(const std::string& v) {
  std::lock_guard<std::mutex> lock(g_textLock);
  return v;
}
void Set(std::string& target, const std::string& v) {
  std::lock_guard<std::mutex> lock(g_textLock);
  target = v;
}
}  // namespace

ThreadPool& VekGlobal::GetThreadPool() {
  static ThreadPool pool;
  static std::once_flag once;
  std::call_once(once, [] { pool.Create(20, nullptr); });
  return pool;
}

CNativeLogger* VekGlobal::GetNativeLogger() {
  static CNativeLogger* logger = [] {
    auto* l = new CNativeLogger();
    VEK_LOG(LOG_INFO, "Init CNativeLogger completed");
    return l;
  }();
  return logger;
}

void VekGlobal::LoadLogLevel(const std::string& configIniPath) {
  std::string text = GetPrivateProfileStdString("System", "LogLevel", "1", configIniPath.c_str());
  SetLogLevel(std::atoi(text.c_str()));
  VEK_LOG(LOG_INFO, "LogLevel = %s", text.c_str());
}

std::string VekGlobal::Version() { return Get(g_version); }
void VekGlobal::SetVersion(const std::string& value) { Set(g_version, value); }
std::string VekGlobal::Token() { return Get(g_token); }
void VekGlobal::SetToken(const std::string& value) { Set(g_token, value); }
std::string VekGlobal::Account() { return Get(g_account); }
void VekGlobal::SetAccount(const std::string& value) { Set(g_account, value); }
std::string VekGlobal::ProductId() { return Get(g_productId); }
void VekGlobal::SetProductId(const std::string& value) { Set(g_productId, value); }
std::string VekGlobal::OsDescription() { return Get(g_osDescription); }
void VekGlobal::SetOsDescription(const std::string& value) { Set(g_osDescription, value); }
std::string VekGlobal::ItemWindowKind() { return Get(g_itemWindowKind); }
void VekGlobal::SetItemWindowKind(const std::string& value) { Set(g_itemWindowKind, value); }
