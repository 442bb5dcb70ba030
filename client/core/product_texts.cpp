#include "client/core/product_texts.h"
#include "platform/base/mutex.h"


namespace {
constexpr const char* kName = "NorvaneVek中学";
constexpr const char* kShortName = "NorvaneVek";
constexpr const char* kBareName = "Vek中学";

vek::Mutex g_lock;
CString g_name GUARDED_BY(g_lock) = kName, g_shortName = kShortName, g_bareName = kBareName;
}  // namespace

CString ProductTexts::Name() {
  vek::MutexLock lock(g_lock);
  return g_name;
}

CString ProductTexts::ShortName() {
  vek::MutexLock lock(g_lock);
  return g_shortName;
}

CString ProductTexts::BareName() {
  vek::MutexLock lock(g_lock);
  return g_bareName;
}

void ProductTexts::Set(const CString& name, const CString& shortName, const CString& bareName) {
  vek::MutexLock lock(g_lock);
  if (!name.IsEmpty()) g_name = name;
  if (!shortName.IsEmpty()) g_shortName = shortName;
  if (!bareName.IsEmpty()) g_bareName = bareName;
}

CString ProductTexts::PageTitle(const CString& suffix) { return Name() + suffix; }

void ProductTexts::ResetForTest() {
  vek::MutexLock lock(g_lock);
  g_name = kName;
  g_shortName = kShortName;
  g_bareName = kBareName;
}
