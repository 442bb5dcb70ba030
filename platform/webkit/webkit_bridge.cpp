// The WebKit engine's bridge between page and application, off-screen frames and cookies.
#include <libsoup/soup.h>

#include <cstdio>
#include <cstring>

#include "platform/webkit/webkit_internal.h"
#include "platform/base/mutex.h"

namespace cef {

namespace {

// Nesting limit of ToV8 and FromV8: a value at depth 17 becomes undefined. This also ends the walk
// down an object that contains itself.
constexpr int kMaxDepth = 16;

// A JSON string literal (safe inside a script).
std::string JsonQuote(const std::string& s) {
  std::string out = "\"";
  // The bytes must be unsigned: as negative chars, UTF-8 bytes from 0x80 up would pass the c <
  // 0x20 test below and be escaped one by one. As it is, they are copied through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;  // never closes a script element
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028 and U+2029 end lines in older script parsers.
  for (const char* sep : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    // Three bytes of UTF-8 give way to six ASCII characters. The search can go on at p because the
    // replacement holds no separator itself.
    for (size_t p = out.find(sep); p != std::string::npos; p = out.find(sep, p))
      out.replace(p, 3, std::strcmp(sep, "\xE2\x80\xA8") == 0 ? "\\u2028" : "\\u2029");
  }
  return out + "\"";
}

std::string StringOf(JSCValue* v) {
  // The string returned is a fresh allocation, so it is copied and then freed with g_free. The
  // copy ends at the first NUL character.
  char* s = jsc_value_to_string(v);
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

// The caller owns the returned reference and must drop it with g_object_unref.
JSCValue* Property(JSCValue* object, const char* name) { return jsc_value_object_get_property(object, name); }

}  // namespace

// Builds the script that puts one wrapper for each bound name on window. A wrapper called with (1,
// "x") posts {n: key, f: name, a: [1, "x"]}, the shape OnBridgeMessage takes apart, and returns
// the Promise of that post. Key and names go through JsonQuote, so no character in them can end
// the literal early.
std::string BridgeScript(const std::string& key, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ",") + JsonQuote(n);
  // The handler and its post are taken before any page script runs; the key lives only in this
  // closure, so frames of other pages cannot make calls that pass for this page's.
  return "(function () {\n"
         "  'use strict';\n"
         "  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers." +
         std::string(kBridgeHandler) +
         ";\n"
         "  if (!h) return;\n"
         "  var post = h.postMessage.bind(h);\n"
         "  var key = " + JsonQuote(key) + ";\n"
         "  [" + list + "].forEach(function (name) {\n"
         "    Object.defineProperty(window, name, {value: function () {\n"
         "      return post({n: key, f: name, a: Array.prototype.slice.call(arguments)});\n"
         "    }, writable: false, configurable: false});\n"
         "  });\n"
         "})();\n";
}

// Copies a page value into a tree of CefV8Value that keeps no tie to the page. The order of the
// tests matters, and whatever matches none of them, functions included, ends as undefined.
CefRefPtr<CefV8Value> ToV8(JSCValue* v, int depth) {
  if (!v || depth > kMaxDepth || jsc_value_is_undefined(v)) return CefV8Value::CreateUndefined();
  if (jsc_value_is_null(v)) return CefV8Value::CreateNull();
  if (jsc_value_is_boolean(v)) return CefV8Value::CreateBool(jsc_value_to_boolean(v));
  if (jsc_value_is_number(v)) return CefV8Value::CreateDouble(jsc_value_to_double(v));
  if (jsc_value_is_string(v)) return CefV8Value::CreateString(StringOf(v));
  // Arrays come before objects: a JavaScript array is an object too and would otherwise be copied
  // as a plain one.
  if (jsc_value_is_array(v)) {
    JSCValue* len = Property(v, "length");
    int n = len ? jsc_value_to_int32(len) : 0;
    if (len) g_object_unref(len);
    // The page decides the length, so it is clamped to 0..100000 before anything is allocated for
    // it; a length of 250000 copies the first 100000 elements.
    n = std::max(0, std::min(n, 100000));
    CefRefPtr<CefV8Value> arr = CefV8Value::CreateArray(n);
    for (int i = 0; i < n; ++i) {
      JSCValue* e = jsc_value_object_get_property_at_index(v, static_cast<guint>(i));
      arr->SetValue(std::to_string(i), ToV8(e, depth + 1), V8_PROPERTY_ATTRIBUTE_NONE);
      // Each element was fetched with a reference of its own; the converted copy does not need it
      // any more.
      if (e) g_object_unref(e);
    }
    return arr;
  }
  if (jsc_value_is_object(v) && !jsc_value_is_function(v)) {
    CefRefPtr<CefV8Value> obj = CefV8Value::CreateObject();
    // The key list is null for an object without enumerable properties, hence the test of k before
    // *k in the loop.
    gchar** keys = jsc_value_object_enumerate_properties(v);
    for (gchar** k = keys; k && *k; ++k) {
      JSCValue* e = Property(v, *k);
      obj->SetValue(*k, ToV8(e, depth + 1), V8_PROPERTY_ATTRIBUTE_NONE);
      if (e) g_object_unref(e);
    }
    g_strfreev(keys);
    return obj;
  }
  return CefV8Value::CreateUndefined();
}

// The reverse of ToV8. Each branch returns a new reference that the caller must release. A null
// value, a function or too deep a nesting becomes undefined, so the caller always has a value to
// hand on.
JSCValue* FromV8(JSCContext* ctx, const CefRefPtr<CefV8Value>& v, int depth) {
  if (!v || depth > kMaxDepth || v->IsUndefined() || v->IsFunction()) return jsc_value_new_undefined(ctx);
  if (v->IsNull()) return jsc_value_new_null(ctx);
  if (v->IsBool()) return jsc_value_new_boolean(ctx, v->GetBoolValue());
  if (v->IsDouble()) return jsc_value_new_number(ctx, v->GetDoubleValue());
  if (v->IsString()) return jsc_value_new_string(ctx, v->GetStringValue().ToString().c_str());
  if (v->IsArray()) {
    // G_TYPE_NONE ends the list of initial elements, so the array starts empty and is filled by
    // index.
    JSCValue* arr = jsc_value_new_array(ctx, G_TYPE_NONE);
    for (int i = 0; i < v->GetArrayLength(); ++i) {
      JSCValue* e = FromV8(ctx, v->GetValue(std::to_string(i)), depth + 1);
      jsc_value_object_set_property_at_index(arr, static_cast<guint>(i), e);
      // Setting the element does not take over the reference, so the local one is dropped here.
      g_object_unref(e);
    }
    return arr;
  }
  // A value that passed none of the tests above is taken for an object and copied key by key.
  JSCValue* obj = jsc_value_new_object(ctx, nullptr, nullptr);
  for (const CefString& key : v->GetKeys()) {
    JSCValue* e = FromV8(ctx, v->GetValue(key), depth + 1);
    jsc_value_object_set_property(obj, key.ToString().c_str(), e);
    g_object_unref(e);
  }
  return obj;
}

// A call from the page: {n: key, f: name, a: [arguments]}. Settles the page's Promise with the
// bound function's result, or rejects it.
void WebKitSignals::OnBridgeMessage(WebKitEngine::Rec& rec, JSCValue* value, WebKitScriptMessageReply* reply) {
  // Answers with an error, which rejects the page's Promise. The early returns and the cases of
  // the switch each settle the reply, either here or with a value; a path that did neither would
  // leave the page waiting.
  auto reject = [reply](const std::string& why) { webkit_script_message_reply_return_error_message(reply, why.c_str()); };
  CefRefPtr<CefFrame> main = rec.main();
  const std::string pageUrl = main ? main->GetURL().ToString() : std::string();
  if (!value || !jsc_value_is_object(value)) {
    Log(LOGSEVERITY_WARNING, "malformed bridge call from " + OriginForLog(pageUrl));
    reject("malformed call");
    return;
  }
  JSCValue* key = Property(value, "n");
  JSCValue* fn = Property(value, "f");
  JSCValue* args = Property(value, "a");
  // The type is tested before StringOf, which would otherwise turn a number or an object into text
  // and run the object's own toString. A name that is not a string ends up empty and is refused
  // below.
  const bool keyed = key && jsc_value_is_string(key) && StringOf(key) == rec.key;
  const std::string name = fn && jsc_value_is_string(fn) ? StringOf(fn) : std::string();
  CefV8ValueList list;
  // Without an array of arguments the function is still called, with an empty list.
  if (args && jsc_value_is_array(args)) {
    CefRefPtr<CefV8Value> a = ToV8(args);
    for (int i = 0; i < a->GetArrayLength(); ++i) list.push_back(a->GetValue(std::to_string(i)));
  }
  // The context is borrowed from value, so unlike the three properties it is not released.
  JSCContext* jsc = jsc_value_get_context(value);
  // Released before the key check, so the refusal below needs no clean-up of its own.
  for (JSCValue* v : {key, fn, args})
    if (v) g_object_unref(v);
  if (!keyed || name.empty()) {
    // Not the page's own script: another frame posting to the handler directly.
    Log(LOGSEVERITY_WARNING, "bound function call refused: " + name + " without the page's key in " + OriginForLog(pageUrl));
    reject("refused");
    return;
  }
  // Runs only for a keyed call with a name. With no main frame the context passed is null.
  PageCall call = CallFromPage(main ? main->GetV8Context() : nullptr, name, list);
  switch (call.outcome) {
    case PageCall::kRan:
      // A function that threw counts as run too, so the exception text is looked at first and
      // retval is used only when that text is empty.
      if (!call.exception.empty()) {
        reject(call.exception);
      } else {
        // The result is built in the context the call came from and released once the reply has
        // been given it.
        JSCValue* result = FromV8(jsc, call.retval);
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
      }
      return;
    case PageCall::kRefused:
      reject("refused");  // CallFromPage logged it
      return;
    case PageCall::kNotAFunction:
      reject(name + " is not a function");
      return;
    case PageCall::kNoContext:
      reject("the page has no script context");
      return;
  }
}

// ---- off-screen frames -----------------------------------------------------------------------------

namespace {
// Names the browser by id and not by Rec pointer, because the browser can close before the picture
// is ready.
struct SnapshotRequest {
  WebKitEngine* engine;
  int browserId;
};
}  // namespace

// Starts an asynchronous picture of the visible region; the callback hands it to the render
// handler. A request is ignored while viewWidth is not positive; WasResized stores the size from
// the handler's rectangle before it calls here.
void WebKitEngine::Snapshot(int browserId) {
  Rec* rec = Find(browserId);
  if (!rec || !rec->windowless || !rec->render() || rec->viewWidth <= 0) return;
  webkit_web_view_get_snapshot(
      rec->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, rec->cancel,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes ownership first, so the request is freed on each way out.
        std::unique_ptr<SnapshotRequest> req(static_cast<SnapshotRequest*>(data));
        GError* error = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // DoClose cancels the cancellable given to this request, so a closed browser's picture
        // ends here. The engine pointer may be used only past this return.
        if (!s) {
          g_clear_error(&error);  // cancelled when the browser closed (the engine may be gone)
          return;
        }
        Rec* r = req->engine->Find(req->browserId);
        CefRefPtr<CefRenderHandler> rh = r ? r->render() : nullptr;
        // Only an image surface gives access to its pixels. Another kind is not painted, but is
        // still destroyed below.
        if (rh && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
          // Pending drawing must reach the memory before the data pointer is read.
          cairo_surface_flush(s);
          const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
          const int stride = cairo_image_surface_get_stride(s);
          const unsigned char* data = cairo_image_surface_get_data(s);
          // Cairo's ARGB32 lies in memory as B, G, R, A: the order render handlers get.
          std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
          // Cairo may pad its rows while the handler gets them packed, so the copy goes row by
          // row. With w = 100 and a stride of 448, row 2 is read at byte 896 and written at byte
          // 800.
          for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * w * 4], data + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(w) * 4);
          // The handler gets a pointer into a local vector, so the pixels are valid only during
          // this call.
          rh->OnPaint(r->browser, PET_VIEW, {CefRect(0, 0, w, h)}, pixels.data(), w, h);
        }
        cairo_surface_destroy(s);
      },
      new SnapshotRequest{this, browserId});
}

// ---- cookies -------------------------------------------------------------------------------------

namespace {

// Copies the fields as they stand, without a change of time zone. A null time gives a default
// CefTime.
CefTime TimeOf(GDateTime* t) {
  CefTime c;
  if (!t) return c;
  c.year = g_date_time_get_year(t);
  c.month = g_date_time_get_month(t);
  c.day_of_month = g_date_time_get_day_of_month(t);
  // GLib counts Monday as 1 to Sunday as 7. The remainder makes Sunday 0 (7 % 7) and leaves 1 to 6
  // as they are.
  c.day_of_week = g_date_time_get_day_of_week(t) % 7;
  c.hour = g_date_time_get_hour(t);
  c.minute = g_date_time_get_minute(t);
  c.second = g_date_time_get_second(t);
  return c;
}

// Keeps the manager and the visitor alive until the asynchronous listing is done. The visitor's
// reference goes with the struct; the manager's is a plain GObject reference that the callback
// drops by hand.
struct CookieVisit {
  WebKitCookieManager* manager;
  CefRefPtr<CefCookieVisitor> visitor;
};
struct CookieSet {
  CefRefPtr<CefSetCookieCallback> callback;
};

}  // namespace

// True means the visit was queued, not that there is a cookie: with an empty store the visitor is
// not called at all.
bool WebKitEngine::VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) {
  {
    // The block ends the lock before Post, which takes mu_ itself.
    vek::MutexLock lock(mu_);
    if (!visitor || !running_) return false;
  }
  Post([this, visitor] {
    WebKitCookieManager* cm = webkit_web_context_get_cookie_manager(context_);
    webkit_cookie_manager_get_all_cookies(
        cm, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<CookieVisit> visit(static_cast<CookieVisit*>(data));
          // The error is not asked for: a failed listing gives a null list, and the loop does not
          // run.
          GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
          const int total = static_cast<int>(g_list_length(cookies));
          int index = 0;
          for (GList* l = cookies; l; l = l->next, ++index) {
            auto* sc = static_cast<SoupCookie*>(l->data);
            CefCookie c;
            c.name = soup_cookie_get_name(sc);
            c.value = soup_cookie_get_value(sc);
            c.domain = soup_cookie_get_domain(sc);
            c.path = soup_cookie_get_path(sc);
            c.secure = soup_cookie_get_secure(sc);
            c.httponly = soup_cookie_get_http_only(sc);
            if (GDateTime* exp = soup_cookie_get_expires(sc)) {
              c.has_expires = true;
              c.expires = TimeOf(exp);
            }
            bool del = false;
            bool goOn = visit->visitor->Visit(c, index, total, del);
            // Stands before the goOn test, so a visitor can delete a cookie and stop in the same
            // call. The deletion runs on its own and is not waited for; index and total keep
            // counting through the list as it was fetched.
            if (del) webkit_cookie_manager_delete_cookie(visit->manager, sc, nullptr, nullptr, nullptr);
            if (!goOn) break;
          }
          g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
          g_object_unref(visit->manager);
        },
        new CookieVisit{WEBKIT_COOKIE_MANAGER(g_object_ref(cm)), visitor});
  });
  return true;
}

// The return value only says whether the request was queued. The callback reports the outcome
// later on the UI thread; after a false return it is not called.
bool WebKitEngine::SetCookie(const std::string& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) {
  {
    vek::MutexLock lock(mu_);
    if (!running_) return false;
  }
  Post([this, url, cookie, callback] {
    UrlParts u = ParseUrl(url);
    if (!u.valid || u.host.empty() || cookie.name.empty()) {
      if (callback) callback->OnComplete(false);
      return;
    }
    // A cookie without a domain gets the host of the URL, and one without a path applies to the
    // whole host.
    std::string domain = cookie.domain.empty() ? u.host : cookie.domain.ToString();
    std::string path = cookie.path.empty() ? "/" : cookie.path.ToString();
    // A maximum age of -1 makes a session cookie; an expiry is added below when the caller gave
    // one.
    SoupCookie* sc = soup_cookie_new(cookie.name.ToString().c_str(), cookie.value.ToString().c_str(), domain.c_str(),
                                     path.c_str(), -1);
    soup_cookie_set_secure(sc, cookie.secure);
    soup_cookie_set_http_only(sc, cookie.httponly);
    if (cookie.has_expires && cookie.expires.year > 0) {
      const CefTime& e = cookie.expires;
      // Returns null for fields out of range, such as month 13. The cookie is then still added, as
      // a session cookie.
      GDateTime* t = g_date_time_new_utc(e.year, e.month, e.day_of_month, e.hour, e.minute, e.second);
      if (t) {
        soup_cookie_set_expires(sc, t);
        g_date_time_unref(t);
      }
    }
    webkit_cookie_manager_add_cookie(
        webkit_web_context_get_cookie_manager(context_), sc, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<CookieSet> set(static_cast<CookieSet*>(data));
          GError* error = nullptr;
          bool ok = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error) != FALSE;
          g_clear_error(&error);
          if (set->callback) set->callback->OnComplete(ok);
        },
        new CookieSet{callback});
    // Adding the cookie does not take it over, so the local one is freed here without waiting for
    // the callback.
    soup_cookie_free(sc);
  });
  return true;
}

}  // namespace cef
