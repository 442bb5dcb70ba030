// What a web view reports, mapped onto the browser layer's handlers: loads, titles, navigation
// decisions, pop-ups, a terminated web process, context menus, keys and bridge calls.
#include <gio/gio.h>

#include "platform/webkit/webkit_internal.h"
#include "platform/gtk/gtk_display.h"

namespace cef {

namespace {

using Rec = WebKitEngine::Rec;

// The browser's own flag changes before the handler is told. Back and forward are read from the
// view at that moment, so they match this stage of the load.
void LoadingState(Rec& rec, bool loading) {
  SetLoading(rec.browser, loading);
  if (auto lh = rec.load())
    lh->OnLoadingStateChange(rec.browser, loading, webkit_web_view_can_go_back(rec.view) != FALSE,
                             webkit_web_view_can_go_forward(rec.view) != FALSE);
}

// A missing resource, a missing response and a status of 0 all end as 200, while a real status
// passes through: a server's 404 is reported as 404.
int StatusOf(WebKitWebView* view) {
  WebKitWebResource* res = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = res ? webkit_web_resource_get_response(res) : nullptr;
  guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  return status ? static_cast<int>(status) : 200;  // file, data and about pages have no HTTP status
}

// A load runs STARTED, COMMITTED, FINISHED. One that fails emits load-failed and still ends in
// FINISHED, so OnLoadFailed leaves its result in loadFailed for the last step here. Redirects fall
// to the default case and report nothing.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  CefRefPtr<CefFrame> main = rec.main();
  if (!main) return;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // A load the page started itself gets its document's context here.
      if (!rec.contextFresh) rec.engine->RenewContext(rec);
      // The flag serves one load. It is cleared even if RenewContext has just run, so that the
      // next load the page starts gets a context of its own.
      rec.contextFresh = false;
      rec.loadFailed = false;
      LoadingState(rec, true);
      break;
    case WEBKIT_LOAD_COMMITTED: {
      const char* uri = webkit_web_view_get_uri(view);
      SetFrameURL(main, uri ? uri : "");
      if (auto dh = rec.display()) dh->OnAddressChange(rec.browser, main, uri ? uri : "");
      if (auto lh = rec.load()) lh->OnLoadStart(rec.browser, main);
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      // After a failure the handler has already had its chance at OnLoadError, so OnLoadEnd is
      // left out; the loading state still goes to false either way.
      if (!rec.loadFailed)
        if (auto lh = rec.load()) lh->OnLoadEnd(rec.browser, main, StatusOf(view));
      LoadingState(rec, false);
      // A windowless page is seen through snapshots, so the finished page needs a new one.
      if (rec.windowless) rec.engine->Invalidate(rec.id);
      break;
    default:
      break;
  }
}

// g_error_matches needs both domain and code to fit; the resolver test compares the domain alone,
// so any failed name lookup becomes ERR_NAME_NOT_RESOLVED. Cancelled loads and those stopped by a
// policy decision share ERR_ABORTED, which lets a handler tell them from network failures.
ErrorCode ErrorOf(GError* error) {
  if (!error) return ERR_FAILED;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return ERR_ABORTED;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) return ERR_FILE_NOT_FOUND;
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return ERR_ABORTED;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return ERR_CONNECTION_REFUSED;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return ERR_CONNECTION_TIMED_OUT;
  if (error->domain == G_RESOLVER_ERROR) return ERR_NAME_NOT_RESOLVED;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE)) return ERR_INTERNET_DISCONNECTED;
  return ERR_FAILED;
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  // Set before the frame and the handler are looked up, since FINISHED reads it even when there
  // was no handler to tell.
  rec.loadFailed = true;
  CefRefPtr<CefFrame> main = rec.main();
  if (main)
    if (auto lh = rec.load()) lh->OnLoadError(rec.browser, main, ErrorOf(error), error ? error->message : "", uri ? uri : "");
  return TRUE;  // no error page of the engine's own: the application shows what it wants
}

void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  const char* t = webkit_web_view_get_title(view);
  std::string title = t ? t : "";
  // A null title counts as empty, so a page without one reports nothing while rec.title is still
  // empty. Storing the new title before the call keeps a repeated notification from reporting it
  // twice.
  if (title == rec.title) return;
  rec.title = title;
  if (auto dh = rec.display()) dh->OnTitleChange(rec.browser, title);
}

// A page that asks for a new window: the application's pop-up handler decides; what it lets
// through opens in the user's browser (http and https only), never in a window of the suite.
void HandlePopup(Rec& rec, const std::string& url, bool userGesture) {
  CefWindowInfo wi;
  wi.SetAsPopup(nullptr, CefString());
  // A copy of the reference, so a handler that swaps the client leaves rec.client alone. Of the
  // handler's answers the return value alone is used below, as no window is made here.
  CefRefPtr<CefClient> client = rec.client;
  CefBrowserSettings settings;
  CefPopupFeatures features;
  bool noScript = false;
  bool cancel = false;
  if (auto life = rec.life())
    cancel = life->OnBeforePopup(rec.browser, rec.main(), url, CefString(), WOD_NEW_POPUP, userGesture, features, wi,
                                 client, settings, &noScript);
  if (!cancel) OpenExternally(url);
}

// Null tells WebKit that no view was made for the request, so the page gets no window to script;
// HandlePopup has already dealt with the address.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
  HandlePopup(rec, uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE);
  return nullptr;
}

bool AllowedScheme(const std::string& uri) {
  const char* s = g_uri_peek_scheme(uri.c_str());
  if (!s) return false;
  std::string scheme = s;  // interned by GLib, lower case
  for (const char* ok : {"http", "https", "file", "about", "data", "blob"})
    if (scheme == ok) return true;
  return false;
}

// TRUE tells WebKit the decision is settled, so each path returning it must first call use or
// ignore. FALSE leaves the decision to WebKit's default.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* req = webkit_navigation_action_get_request(action);
      // The address is tested first because a std::string must not be built from null; the empty
      // string then fails AllowedScheme.
      std::string uri = req && webkit_uri_request_get_uri(req) ? webkit_uri_request_get_uri(req) : "";
      // Other schemes would hand the address to some program of the desktop.
      if (!AllowedScheme(uri)) {
        Log(LOGSEVERITY_WARNING, "navigation refused: " + OriginForLog(uri));
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_use(decision);  // "create" follows and decides
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What the engine cannot show would become a download: the suite downloads nothing here.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      webkit_policy_decision_use(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  cef_termination_status_t status = TS_ABNORMAL_TERMINATION;
  if (reason == WEBKIT_WEB_PROCESS_CRASHED) status = TS_PROCESS_CRASHED;
  else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) status = TS_PROCESS_OOM;
  else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) status = TS_PROCESS_WAS_KILLED;
  Log(LOGSEVERITY_WARNING, "the page process of browser " + std::to_string(rec.id) + " ended");
  // The page is gone, and with it its script context.
  if (CefRefPtr<CefFrame> main = rec.main()) {
    if (CefRefPtr<CefV8Context> ctx = main->GetV8Context()) {
      // The page-side handler is told while the frame still has the context; ReleaseContext has to
      // come after it.
      if (auto page = PageSideHandler()) page->OnContextReleased(rec.browser, main, ctx);
      ReleaseContext(main);
    }
  }
  // Set directly and not through LoadingState, so OnLoadingStateChange is not called here; the
  // request handler is the one told.
  SetLoading(rec.browser, false);
  if (auto rh = rec.requests()) rh->OnRenderProcessTerminated(rec.browser, status);
}

// Copies WebKit's menu into a model for the handler. Just the model's item count is read back, so
// the handler chooses between WebKit's own menu and none at all.
gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  CefRefPtr<CefContextMenuHandler> mh = rec.menus();
  if (!mh) return FALSE;
  CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
  int index = 0;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next, ++index) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      model->AddSeparator();
      continue;
    }
    // The index counts separators too. For Back, a separator and Copy, Back gets MENU_ID_BACK and
    // Copy gets 1002.
    int id = 1000 + index;
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: id = MENU_ID_BACK; break;
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: id = MENU_ID_FORWARD; break;
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: id = MENU_ID_RELOAD; break;
      default: break;
    }
    // The item's label is only reachable through its (deprecated) GtkAction.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(item);
    const char* label = action ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    model->AddItem(id, label ? label : "");
  }
  const char* link = hit && webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const bool editable = hit && webkit_hit_test_result_context_is_editable(hit);
  mh->OnBeforeContextMenu(rec.browser, rec.main(), CefContextMenuParams::Create(0, 0, link ? link : "", editable), model);
  return model->GetCount() == 0 ? TRUE : FALSE;  // an emptied model shows no menu
}

// Runs before the web view's own key handling: TRUE stops the event there, so the page does not
// see the key.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
  Rec& rec = *static_cast<Rec*>(data);
  CefRefPtr<CefKeyboardHandler> kh = rec.keys();
  if (!kh) return FALSE;
  CefKeyEvent event;
  event.type = KEYEVENT_RAWKEYDOWN;
  event.windows_key_code = static_cast<int>(vekgtk::VirtualKeyOf(e->keyval));
  event.native_key_code = e->hardware_keycode;
  if (e->state & GDK_SHIFT_MASK) event.modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (e->state & GDK_CONTROL_MASK) event.modifiers |= EVENTFLAG_CONTROL_DOWN;
  if (e->state & GDK_MOD1_MASK) event.modifiers |= EVENTFLAG_ALT_DOWN;
  event.is_system_key = (e->state & GDK_MOD1_MASK) ? 1 : 0;
  gunichar c = gdk_keyval_to_unicode(e->keyval);
  // The field holds one UTF-16 unit. U+00E9 is kept as it is, U+1F600 does not fit and becomes 0,
  // and a key without a character, such as an arrow, gives 0 as well.
  event.character = event.unmodified_character = c < 0x10000 ? static_cast<char16_t>(c) : 0;
  bool shortcut = false;
  return kh->OnPreKeyEvent(rec.browser, event, nullptr, &shortcut) ? TRUE : FALSE;
}

// TRUE promises WebKit an answer, so OnBridgeMessage must settle the reply, or hold its own
// reference to settle it later.
gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  WebKitSignals::OnBridgeMessage(*static_cast<Rec*>(data), value, reply);
  return TRUE;
}

}  // namespace

// Needs rec.view and rec.ucm to be set. The handlers get the record's bare address, so it must not
// move and must outlive their last signal; the engine's map holds records by unique_ptr, which
// keeps the address stable.
void WebKitSignals::Connect(Rec& rec) {
  GObject* v = G_OBJECT(rec.view);
  g_signal_connect(v, "load-changed", G_CALLBACK(OnLoadChanged), &rec);
  g_signal_connect(v, "load-failed", G_CALLBACK(OnLoadFailed), &rec);
  g_signal_connect(v, "notify::title", G_CALLBACK(OnTitle), &rec);
  g_signal_connect(v, "decide-policy", G_CALLBACK(OnDecidePolicy), &rec);
  g_signal_connect(v, "create", G_CALLBACK(OnCreate), &rec);
  g_signal_connect(v, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &rec);
  g_signal_connect(v, "context-menu", G_CALLBACK(OnContextMenu), &rec);
  g_signal_connect(v, "key-press-event", G_CALLBACK(OnKeyPress), &rec);
  // The part after "::" limits the signal to messages posted to kBridgeHandler, so the handler
  // must be registered under that same name. The temporary string lasts until the connect call
  // returns.
  g_signal_connect(rec.ucm, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(OnScriptMessage), &rec);
}

}  // namespace cef
