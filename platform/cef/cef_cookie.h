#pragma once
// The browser's cookie store, visited cookie by cookie.
#include "platform/cef/cef_types.h"

struct CefCookie {
  CefString name;
  CefString value;
  CefString domain;
  CefString path;
  bool secure = false;
  bool httponly = false;
  CefTime creation;
  CefTime last_access;
  bool has_expires = false;
  CefTime expires;
};

class VEK_EXPORT CefCookieVisitor : public virtual CefBase {
 public:
  // Called once per cookie with its 0-based index and the number of cookies in the visit. Set
  // deleteCookie to remove the cookie; return false to stop the visit.
  virtual bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) = 0;
};

class VEK_EXPORT CefSetCookieCallback : public virtual CefBase {
 public:
  virtual void OnComplete(bool success) = 0;
};

class VEK_EXPORT CefCookieManager : public virtual CefBase {
 public:
  // The store shared by every browser; none while the browser layer is not running.
  static CefRefPtr<CefCookieManager> GetGlobalManager();

  // Visits run on the engine's thread. False when the visit could not be started.
  virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
  // Stores a cookie for url (its domain defaults to the url's host); the callback, when given,
  // hears whether it was stored.
  virtual bool SetCookie(const CefString& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) = 0;
};
