/*
 * Maps a client point to the hit code of the border strip it lies in, with a maximised window
 * never giving one.
 */
#include "client/frame/sizing_border.h"

#include "platform/win/geometry.h"
#include "platform/win/window.h"

LRESULT SizingBorderHit(const RECT& client, const RECT& box, POINT pt) {
  const bool left = pt.x < client.left + box.left;
  // Right and bottom bounds are exclusive: with client.right 400 and box.right 5, x 395 to 399
  // hit.
  const bool right = pt.x >= client.right - box.right;
  const bool top = pt.y < client.top + box.top;
  const bool bottom = pt.y >= client.bottom - box.bottom;
  // Corners go first; after the single edges they would never be reached.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return 0;
}

LRESULT WindowSizingBorderHit(HWND hwnd, const RECT& sizeBox, POINT clientPt) {
  if (::IsZoomed(hwnd)) return 0;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  return SizingBorderHit(client, sizeBox, clientPt);
}
