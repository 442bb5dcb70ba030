#include "client/core/client_settings.h"

#include <mutex>

namespace {
std::mutex g_lock;
ClientSettingValues g_values;
CString g_defaultPhone = "400-820-6618";
}  // namespace

ClientSettingValues CClientSettings::Get() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_values;
}

void CClientSettings::Update(const std::function<void(ClientSettingValues&)>& change) {
  std::lock_guard<std::mutex> lock(g_lock);
  change(g_values);
}

CString CClientSettings::DefaultCustomerServicePhone() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_defaultPhone;
}

void CClientSettings::SetDefaultCustomerServicePhone(const CString& phone) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_defaultPhone = phone;
}

void CClientSettings::ResetForTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_values = ClientSettingValues();
  g_values.customer_service_phone = g_defaultPhone;
}
