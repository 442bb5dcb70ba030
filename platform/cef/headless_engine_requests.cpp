// Requests to the headless engine and the operations by which tests drive it.
#include <algorithm>

#include "platform/cef/headless_engine.h"
#include "platform/cef/headless_engine_internal.h"
#include "platform/win/window.h"

namespace cef {

// As in the other requests, the task captures copies of the arguments, since the caller's
// references may be gone when it runs. The browser is looked up only then, so one closed in the
// meantime, or an unknown frame id, makes the request do nothing.
void HeadlessEngine::LoadURL(int browserId, int64_t frameId, const std::string& url) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    CefRefPtr<CefFrame> frame = FindFrame(rec->browser, frameId);
    if (frame) Navigate(*rec, frame, url);
  });
}

// The frame id is stored as given, without checking that the frame exists.
void HeadlessEngine::ExecuteJavaScript(int browserId, int64_t frameId, const std::string& code,
                                       const std::string& scriptUrl, int startLine) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->scripts.push_back(Script{frameId, code, scriptUrl, startLine});
  });
}

// A reload is a fresh navigation to the main frame's current address, so it adds to loads as well
// as to reloads: one load followed by one reload leaves two entries in loads and a count of 1.
// After a failed load the address is the failed one, so that is what gets tried again.
void HeadlessEngine::Reload(int browserId) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    CefRefPtr<CefFrame> main = rec->browser->GetMainFrame();
    if (!main) return;
    rec->reloads++;
    Navigate(*rec, main, main->GetURL().ToString());
  });
}

void HeadlessEngine::StopLoad(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) {
      AbortLoads(*rec, 0);
      // An abort handler may have closed the browser or started another load; in either case the
      // end of loading must not be reported here. With nothing in progress the report is still
      // made.
      if ((rec = Find(browserId)) && rec->pending.empty()) {
        SetLoading(rec->browser, false);
        if (auto lh = rec->load()) lh->OnLoadingStateChange(rec->browser, false, false, false);
      }
    }
  });
}

// The force flag makes no difference. The close is queued even when asked for from a handler, so
// the handler's browser is not removed beneath it by this call.
void HeadlessEngine::CloseBrowser(int browserId, bool) {
  Post([=, this] { DoClose(browserId); });
}

void HeadlessEngine::SetFocus(int browserId, bool focus) {
  Post([=, this] {
    // Only the state is noted; unlike SendFocusEvent, this adds no entry to the input list.
    if (Rec* rec = Find(browserId)) rec->focused = focus;
  });
}

// The client's render handler decides the view's size. Windowed browsers and clients without a
// render handler are skipped, as they have no view to size.
void HeadlessEngine::WasResized(int browserId) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec || !rec->windowless) return;
    CefRefPtr<CefRenderHandler> rh = rec->render();
    if (!rh) return;
    CefRect view;
    // A refused or empty rectangle leaves the old view and its pixels as they were.
    if (!rh->GetViewRect(rec->browser, view) || view.IsEmpty()) return;
    rec = Find(browserId);
    if (!rec) return;
    // The pixels are replaced only when the size differs, so a call with the same size keeps what
    // was painted and just reports it again. A view of 3 by 2 takes 3 * 2 * 4 = 24 bytes.
    if (view.width != rec->w || view.height != rec->h) {
      rec->w = view.width;
      rec->h = view.height;
      rec->pixels.assign(static_cast<size_t>(rec->w) * rec->h * 4, 0xFF);  // white, opaque
    }
    PaintView(*rec, CefRect(0, 0, rec->w, rec->h));
  });
}

void HeadlessEngine::WasHidden(int browserId, bool hidden) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->hidden = hidden;
  });
}

void HeadlessEngine::Invalidate(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) PaintView(*rec, CefRect(0, 0, rec->w, rec->h));
  });
}

// Follows the same path as PressKey, but nobody waits for the outcome, so no result is passed.
void HeadlessEngine::SendKeyEvent(int browserId, const CefKeyEvent& event) {
  Post([=, this] {
    if (Rec* rec = Find(browserId)) DeliverKey(*rec, event, nullptr);
  });
}

// The event is put together on the caller's thread and copied into the task. No handler is called:
// the mouse event is only recorded for State to return.
void HeadlessEngine::SendMouseClickEvent(int browserId, const CefMouseEvent& event, cef_mouse_button_type_t button,
                                         bool mouseUp, int clickCount) {
  InputEvent ie;
  ie.kind = InputEvent::kMouseClick;
  ie.mouse = event;
  ie.button = button;
  ie.mouseUp = mouseUp;
  ie.clickCount = clickCount;
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->input.push_back(ie);
  });
}

void HeadlessEngine::SendMouseMoveEvent(int browserId, const CefMouseEvent& event, bool mouseLeave) {
  InputEvent ie;
  ie.kind = InputEvent::kMouseMove;
  ie.mouse = event;
  ie.mouseLeave = mouseLeave;
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->input.push_back(ie);
  });
}

void HeadlessEngine::SendMouseWheelEvent(int browserId, const CefMouseEvent& event, int deltaX, int deltaY) {
  InputEvent ie;
  ie.kind = InputEvent::kMouseWheel;
  ie.mouse = event;
  ie.deltaX = deltaX;
  ie.deltaY = deltaY;
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->input.push_back(ie);
  });
}

void HeadlessEngine::SendFocusEvent(int browserId, bool setFocus) {
  InputEvent ie;
  ie.kind = InputEvent::kFocus;
  ie.focus = setFocus;
  Post([=, this] {
    if (Rec* rec = Find(browserId)) {
      rec->input.push_back(ie);
      // Keeps the state in step with the event, so State shows the last focus set by either this
      // call or SetFocus.
      rec->focused = setFocus;
    }
  });
}

void HeadlessEngine::SendCaptureLostEvent(int browserId) {
  InputEvent ie;
  ie.kind = InputEvent::kCaptureLost;
  Post([=, this] {
    if (Rec* rec = Find(browserId)) rec->input.push_back(ie);
  });
}

void HeadlessEngine::ShowDevTools(int browserId, const CefWindowInfo& window, CefRefPtr<CefClient> client,
                                  const CefBrowserSettings& settings) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec || rec->devTools) return;  // one tools window per browser
    CreateParams p;
    p.window = window;
    p.client = client;
    p.url = "devtools://devtools/inspector.html";
    p.settings = settings;
    // This makes DoCreate store the new id in the inspected browser's record, which is what the
    // check above relies on.
    p.devToolsOf = browserId;
    DoCreate(p);
  });
}

void HeadlessEngine::CloseDevTools(int browserId) {
  Post([=, this] {
    if (Rec* rec = Find(browserId))
      if (rec->devTools) DoClose(rec->devTools);
  });
}

bool HeadlessEngine::SendProcessMessage(int browserId, CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  // The check gives the caller a prompt answer, but true means only that the message was queued;
  // the browser id is not looked at until the task runs.
  if (!message || !Running()) return false;
  // As between processes, the receiver gets its own copy.
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  Post([=, this] {
    if (Rec* rec = Find(browserId)) DeliverProcessMessage(rec->browser, rec->client, target, copy);
  });
  return true;
}

void HeadlessEngine::VisitDOM(int browserId, int64_t frameId, CefRefPtr<CefDOMVisitor> visitor) {
  Post([=, this] {
    Rec* rec = Find(browserId);
    if (!rec) return;
    CefRefPtr<CefFrame> frame = FindFrame(rec->browser, frameId);
    if (!frame) return;
    // Only the main frame has a title here, so documents of subframes get an empty one.
    visitor->Visit(MakeDocument(frame->IsMain() ? rec->title : std::string(), frame->GetURL().ToString()));
  });
}

bool HeadlessEngine::VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) {
  if (!visitor || !Running()) return false;
  Post([=, this] {
    // The visitor sees a snapshot, and removals are applied after the walk, so index and total
    // stay constant throughout. With no cookies the visitor is not called at all.
    std::vector<CefCookie> cookies = cookies_;
    std::vector<bool> drop(cookies.size(), false);
    int total = static_cast<int>(cookies.size());
    for (int i = 0; i < total; ++i) {
      bool del = false;
      bool goOn = visitor->Visit(cookies[static_cast<size_t>(i)], i, total, del);
      // Noted before the stop test, so a deletion asked for on the last visit still counts. With
      // cookies A, B, C, a visitor that deletes B and then stops leaves A and C.
      drop[static_cast<size_t>(i)] = del;
      if (!goOn) break;
    }
    std::vector<CefCookie> kept;
    for (size_t i = 0; i < cookies.size(); ++i)
      if (!drop[i]) kept.push_back(cookies[i]);
    cookies_ = std::move(kept);
  });
  return true;
}

// The return value says only that the request was queued; whether the cookie was stored is told to
// the callback on the engine's thread. A URL that does not parse or has no host stores nothing and
// reports false.
bool HeadlessEngine::SetCookie(const std::string& url, const CefCookie& cookie,
                               CefRefPtr<CefSetCookieCallback> callback) {
  if (!Running()) return false;
  Post([=, this] {
    UrlParts u = ParseUrl(url);
    bool ok = u.valid && !u.host.empty();
    if (ok) {
      CefCookie c = cookie;
      if (c.domain.empty()) c.domain = u.host;
      // The default is the root path, not the path of the URL.
      if (c.path.empty()) c.path = "/";
      // Name, domain and path together identify a cookie. The defaults must be filled in first, or
      // a cookie given without a domain would not match the one stored earlier under the URL's
      // host. A match is overwritten in place and keeps its position.
      auto same = [&](const CefCookie& o) { return o.name == c.name && o.domain == c.domain && o.path == c.path; };
      auto it = std::find_if(cookies_.begin(), cookies_.end(), same);
      if (it != cookies_.end())
        *it = c;
      else
        cookies_.push_back(c);
    }
    if (callback) callback->OnComplete(ok);
  });
  return true;
}

// ---- driving the engine -------------------------------------------------------------------------

void HeadlessEngine::SetManualLoads(bool manual) {
  // The comma expression makes the assignment and then yields the true that RunSync hands back.
  // The switch affects loads started later; those already pending stay so until they are finished
  // or aborted.
  RunSync<bool>([=, this] { return manual_loads_ = manual, true; }, false);
}

bool HeadlessEngine::FinishLoad(int browserId, int httpStatus) {
  return RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec || rec->pending.empty()) return false;
        // Copied because pop_front destroys the element. It has to leave the list before
        // CompleteLoad, which takes an empty list to mean that loading is over.
        Load load = rec->pending.front();
        rec->pending.pop_front();
        // The status is only passed on to OnLoadEnd: with 404 the title is still updated as for
        // any page.
        CompleteLoad(*rec, load, httpStatus);
        return true;
      },
      false);
}

void HeadlessEngine::SetPage(const std::string& url, const std::string& title) {
  // Looked up when a load completes, so a title set while a manual load is pending still applies
  // to it. A later call for the same URL replaces the title.
  RunSync<bool>([=, this] { return titles_[url] = title, true; }, false);
}

void HeadlessEngine::SetLoadFailure(const std::string& url, ErrorCode code, const std::string& text) {
  // Navigate looks for the exact URL string when a load starts, so loads already pending are not
  // affected.
  RunSync<bool>([=, this] { return failures_[url] = {code, text}, true; }, false);
}

int64_t HeadlessEngine::LoadSubFrame(int browserId, const std::string& name, const std::string& url) {
  return RunSync<int64_t>(
      [=, this]() -> int64_t {
        Rec* rec = Find(browserId);
        if (!rec) return 0;
        // The frame lasts until the main frame navigates again, which removes all the others.
        CefRefPtr<CefFrame> frame = AddFrame(rec->browser, ++next_frame_id_, name);
        if (!frame) return 0;
        int64_t fid = frame->GetIdentifier();
        Navigate(*rec, frame, url);
        // The id is returned even if the load failed or is still pending under manual loads.
        return fid;
      },
      0);
}

void HeadlessEngine::SetTitle(int browserId, const std::string& title) {
  RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec) return false;
        rec->title = title;
        // Reported even when the title is the same as before, unlike at the end of a load.
        if (auto dh = rec->display()) dh->OnTitleChange(rec->browser, title);
        return true;
      },
      false);
}

// A missing browser, a missing frame and a time-out all give a default PageCall, whose outcome is
// kNoContext.
PageCall HeadlessEngine::CallFunction(int browserId, int64_t frameId, const std::string& name,
                                      const CefV8ValueList& arguments) {
  return RunSync<PageCall>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec) return PageCall{};
        CefRefPtr<CefFrame> frame = frameId ? FindFrame(rec->browser, frameId) : rec->browser->GetMainFrame();
        if (!frame) return PageCall{};
        return CallFromPage(frame->GetV8Context(), name, arguments);
      },
      PageCall{});
}

int HeadlessEngine::OpenPopup(int browserId, const std::string& url, const std::string& targetFrameName) {
  return RunSync<int>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec) return 0;
        CreateParams p;
        // The pop-up starts with its opener's client. OnBeforePopup gets the window, client and
        // settings from p itself, so what it changes there is what DoCreate uses. Without a life
        // span handler nothing can cancel the pop-up.
        p.client = rec->client;
        p.window.SetAsPopup(nullptr, targetFrameName);
        p.url = url;
        p.popupOf = browserId;
        bool noScript = false;
        CefPopupFeatures features;
        bool cancel = false;
        if (auto life = rec->life())
          cancel = life->OnBeforePopup(rec->browser, rec->browser->GetMainFrame(), url, targetFrameName,
                                       WOD_NEW_POPUP, true, features, p.window, p.client, p.settings, &noScript);
        if (cancel) return 0;
        // This can also return 0 when the window cannot be made, so 0 does not prove that the
        // client cancelled.
        return DoCreate(p);
      },
      0);
}

int HeadlessEngine::OpenContextMenu(int browserId) {
  return RunSync<int>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec) return 0;
        CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
        model->AddItem(MENU_ID_BACK, "Back");
        model->AddItem(MENU_ID_FORWARD, "Forward");
        model->AddItem(MENU_ID_RELOAD, "Reload");
        model->AddSeparator();
        model->AddItem(MENU_ID_VIEW_SOURCE, "View source");
        CefRefPtr<CefContextMenuParams> params = CefContextMenuParams::Create(10, 10, CefString(), rec->editable);
        CefRefPtr<CefContextMenuHandler> mh = rec->client ? rec->client->GetContextMenuHandler() : nullptr;
        if (mh) mh->OnBeforeContextMenu(rec->browser, rec->browser->GetFocusedFrame(), params, model);
        // Counted after the handler had its turn, so the result reflects items the client added or
        // removed.
        return model->GetCount();
      },
      0);
}

bool HeadlessEngine::DragEnter(int browserId, CefRefPtr<CefDragData> data, uint32_t allowedOps) {
  return RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec) return false;
        CefRefPtr<CefDragHandler> dh = rec->client ? rec->client->GetDragHandler() : nullptr;
        // Without a drag handler the drag is not cancelled.
        return dh ? dh->OnDragEnter(rec->browser, data, allowedOps) : false;
      },
      false);
}

void HeadlessEngine::SetEditableFocus(int browserId, bool editable) {
  RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        // DeliverKey copies this into each later key event, overriding what the caller put there,
        // and the context menu parameters report it too.
        if (rec) rec->editable = editable;
        return rec != nullptr;
      },
      false);
}

HeadlessEngine::KeyResult HeadlessEngine::PressKey(int browserId, const CefKeyEvent& event) {
  return RunSync<KeyResult>(
      [=, this] {
        // All fields stay false when the browser does not exist, so toPage is then false as well.
        KeyResult r;
        if (Rec* rec = Find(browserId)) DeliverKey(*rec, event, &r);
        return r;
      },
      KeyResult{});
}

bool HeadlessEngine::Paint(int browserId, const CefRect& rect, uint32_t argb) {
  return RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        if (!rec || rec->pixels.empty()) return false;
        // The rectangle is clipped to the view before anything is written, which keeps the index
        // below inside the buffer. In a view of 100 by 50, a rectangle at 90, 40 of size 20 by 20
        // shrinks to 10 by 10, and only that part is reported as dirty. One wholly outside the
        // view returns false without a paint.
        int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
        int x1 = std::min(rect.x + rect.width, rec->w), y1 = std::min(rect.y + rect.height, rec->h);
        if (x0 >= x1 || y0 >= y1) return false;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            uint8_t* p = &rec->pixels[(static_cast<size_t>(y) * rec->w + x) * 4];
            // Lowest byte first, the reverse of PixelAt: 0xFF102030 is stored as 30 20 10 FF.
            p[0] = argb & 0xFF;
            p[1] = (argb >> 8) & 0xFF;
            p[2] = (argb >> 16) & 0xFF;
            p[3] = (argb >> 24) & 0xFF;
          }
        PaintView(*rec, CefRect(x0, y0, x1 - x0, y1 - y0));
        return true;
      },
      false);
}

void HeadlessEngine::ChangeCursor(int browserId, CefCursorHandle cursor) {
  RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        CefRefPtr<CefRenderHandler> rh = rec ? rec->render() : nullptr;
        if (rh) rh->OnCursorChange(rec->browser, cursor);
        return rh != nullptr;
      },
      false);
}

bool HeadlessEngine::StartDragFromPage(int browserId, CefRefPtr<CefDragData> data, uint32_t allowedOps, int x,
                                       int y) {
  return RunSync<bool>(
      [=, this] {
        Rec* rec = Find(browserId);
        CefRefPtr<CefRenderHandler> rh = rec ? rec->render() : nullptr;
        // Returns the client's own answer; without a render handler the drag does not start.
        return rh ? rh->StartDragging(rec->browser, data, allowedOps, x, y) : false;
      },
      false);
}

std::vector<int> HeadlessEngine::BrowserIds() {
  return RunSync<std::vector<int>>([this] { return order_; }, {});
}

// Builds the copy on the engine's thread, so it is consistent and does not change as the browser
// goes on. An unknown id or a time-out leaves exists false, which should be checked before the
// other fields.
HeadlessEngine::BrowserState HeadlessEngine::State(int browserId) {
  return RunSync<BrowserState>(
      [=, this] {
        BrowserState s;
        Rec* rec = Find(browserId);
        if (!rec) return s;
        s.exists = true;
        s.id = rec->id;
        s.windowless = rec->windowless;
        s.window = rec->window;
        s.parent = rec->parent;
        s.windowName = rec->windowName;
        s.style = rec->style;
        s.popupOf = rec->popupOf;
        s.devToolsOf = rec->devToolsOf;
        s.devTools = rec->devTools;
        // The address is read from the main frame, as the record keeps no copy of it.
        if (CefRefPtr<CefFrame> main = rec->browser->GetMainFrame()) s.url = main->GetURL().ToString();
        s.title = rec->title;
        s.loads = rec->loads;
        s.pendingLoads = static_cast<int>(rec->pending.size());
        s.reloads = rec->reloads;
        s.scripts = rec->scripts;
        s.input = rec->input;
        s.hidden = rec->hidden;
        s.focused = rec->focused;
        s.viewWidth = rec->w;
        s.viewHeight = rec->h;
        s.pixels = rec->pixels;
        return s;
      },
      BrowserState{});
}

std::vector<CefCookie> HeadlessEngine::Cookies() {
  return RunSync<std::vector<CefCookie>>([this] { return cookies_; }, {});
}

}  // namespace cef
