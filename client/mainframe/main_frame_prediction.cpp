// The prediction page's requests to the main window: "JoinClass" (1242) and help (1243), each
// acted on only while the prediction page is current.
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/prediction_controller.h"

LRESULT CMainFrameWnd::OnPredictionPage(UINT uMsg, WPARAM, LPARAM, BOOL&) {
  auto* prediction = dynamic_cast<CPredictionController*>(m_pages.Current());
  if (prediction == nullptr) return 1;
  if (uMsg == WM_JOIN_CLASS) {
    if (ResourceRows::Of(m_services).FindUserInfo(m_session.ResourceItemId())) prediction->RequestTeacherPage();
  } else {
    prediction->OpenHelpPage();
  }
  return 1;
}
