#include "client/core/client_settings.h"
#include "platform/base/mutex.h"


namespace {
vek::Mutex g_lock;
ClientSettingValues g_values GUARDED_BY(g_lock);
CString g_defaultPhone GUARDED_BY(g_lock) = "400-820-6618";
}  // namespace

ClientSettingValues CClientSettings::Get() {
  vek::MutexLock lock(g_lock);
  return g_values;
}

void CClientSettings::Update(const std::function<void(ClientSettingValues&)>& change) {
  vek::MutexLock lock(g_lock);
  change(g_values);
}

CString CClientSettings::DefaultCustomerServicePhone() {
  vek::MutexLock lock(g_lock);
  return g_defaultPhone;
}

void CClientSettings::SetDefaultCustomerServicePhone(const CString& phone) {
  vek::MutexLock lock(g_lock);
  g_defaultPhone = phone;
}

void CClientSettings::ResetForTest() {
  vek::MutexLock lock(g_lock);
  g_values = ClientSettingValues();
  g_values.customer_service_phone = g_defaultPhone;
}
