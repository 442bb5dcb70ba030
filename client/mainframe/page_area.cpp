/*
 * Starts from the client area with the fallback corner and replaces it by a container position of
 * positive width and height; with a null paint manager, right and bottom stay 0.
 */
#include "client/mainframe/page_area.h"

#include "platform/dui/control.h"

RECT MainPageArea(DuiLib::CPaintManagerUI* mainPaintManager, int fallbackLeft, int fallbackTop) {
  RECT client{};
  if (mainPaintManager != nullptr) ::GetClientRect(mainPaintManager->GetPaintWindow(), &client);
  RECT area{fallbackLeft, fallbackTop, client.right, client.bottom};
  if (mainPaintManager == nullptr) return area;
  if (DuiLib::CControlUI* page = mainPaintManager->FindControl("SortOption")) {
    const RECT pos = page->GetPos();
    if (pos.right > pos.left && pos.bottom > pos.top) area = pos;
  }
  return area;
}
