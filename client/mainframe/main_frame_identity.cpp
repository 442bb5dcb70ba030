// The main window's side of the identity and district pages (IdentityPage, identity_page.h): the
// district chooser's report and the start layout with the rest of the start-up.
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/me_wnd_controller.h"

void CMainFrameWnd::OnDistrictSelected(const CString& provinceId, const CString& cityId, const CString& provinceName,
                                       const CString& cityName) {
  if (!m_controllerMakers.IsInstanceOf("CMeWndController", m_pages.Current())) {
    m_identity.ApplyDistrict(provinceId, cityId, provinceName, cityName);
  }
  // The Me page keeps its own district (its controller takes the choice).
  if (auto* me = dynamic_cast<CMeWndController*>(m_pages.Current())) {
    me->SetAreaText(provinceName + "/" + cityName, provinceId, cityId);
  }
  m_identity.EnableStart();
}

void CMainFrameWnd::OnDistrictSelected(const CString& provinceId, const CString& cityId) {
  OnDistrictSelected(provinceId, cityId, CString(), CString());
}

void CMainFrameWnd::ShowStartLayout() {
  m_identity.ShowLayout(1);
  ContinueStartup();
}
