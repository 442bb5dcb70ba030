#include "client/core/product_texts.h"

#include <mutex>

namespace {
constexpr const char* kName = "NorvaneVek中学";
constexpr const char* kShortName = "NorvaneVek";
constexpr const char* kBareName = "Vek中学";

std::mutex g_lock;
CString g_name = kName, g_shortName = kShortName, g_bareName = kBareName;
}  // namespace

CString ProductTexts::Name() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_name;
}

CString ProductTexts::ShortName() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_shortName;
}

CString ProductTexts::BareName() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_bareName;
}

void ProductTexts::Set(const CString& name, const CString& shortName, const CString& bareName) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!name.IsEmpty()) g_name = name;
  if (!shortName.IsEmpty()) g_shortName = shortName;
  if (!bareName.IsEmpty()) g_bareName = bareName;
}

CString ProductTexts::PageTitle(const CString& suffix) { return Name() + suffix; }

void ProductTexts::ResetForTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_name = kName;
  g_shortName = kShortName;
  g_bareName = kBareName;
}
