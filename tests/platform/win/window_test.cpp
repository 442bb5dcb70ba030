// Window classes and properties, finding windows in this process, registered messages,
// message boxes and the thread-local last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/imm.h"
#include "platform/win/window.h"
#include "tests/platform/win/testutil/fn_window.h"

using wintest::Handler;
using wintest::MakeWindow;

namespace {

TEST(WindowClasses, RegisterTwiceFailsAndUnknownClassCannotMakeWindows) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "VekTestClassOnce";
  ASSERT_TRUE(RegisterClass(&wc));
  wc.lpszClassName = "vektestclassonce";  // class names ignore case
  // Clearing the last error first means the code checked below can only come from the failing
  // call, not from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // The third spelling, all capitals, also finds the class. The window it makes is what blocks the
  // unregistering below, so the order here matters: create, fail to unregister, destroy,
  // unregister. The last step also frees the name, so the registration at the top succeeds again
  // when the test is repeated in one process.
  HWND h = CreateWindowEx(0, "VEKTESTCLASSONCE", "x", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(UnregisterClass("VekTestClassOnce", nullptr));  // still has a window
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("VekTestClassOnce", nullptr));

  SetLastError(0);
  EXPECT_EQ(CreateWindowEx(0, "VekNoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // The class name is a known one here, so the refusal comes from asking for a child window
  // without a parent and not from the class lookup.
  EXPECT_EQ(CreateWindowEx(0, wintest::FunctionClass(), "x", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST(Windows, CreationMessagesCarryCreateParamsAndFailingCreateDestroys) {
  std::vector<UINT> seen;
  bool fail = false;
  // The handler records each message before it decides the result, so a creation it refuses still
  // shows up in the list. The second creation is refused by setting `fail`, with the same handler.
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    if (m == WM_CREATE && fail) return -1;
    return DefWindowProc(h, m, w, l);
  };
  HWND h = MakeWindow(&fn);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  DestroyWindow(h);
  // This also drops the messages of destroying the first window, so the next list starts with the
  // second creation.
  seen.clear();
  fail = true;
  EXPECT_EQ(MakeWindow(&fn), nullptr);
  // Returning -1 from WM_CREATE ends creation early: the size and move messages are not sent, the
  // window is torn down with the usual two destroy messages, and the caller gets null.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST(Windows, PropertiesRoundTrip) {
  std::vector<std::pair<UINT, LPARAM>> notes;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Size and move messages carry their values packed in lParam, while show and enable carry a
    // flag in wParam. Both kinds go into one list, so the order between them is checked too.
    if (m == WM_SIZE || m == WM_MOVE || m == WM_SHOWWINDOW || m == WM_ENABLE) notes.emplace_back(m, m == WM_SHOWWINDOW || m == WM_ENABLE ? static_cast<LPARAM>(w) : l);
    return DefWindowProc(h, m, w, l);
  };
  HWND top = CreateWindowEx(WS_EX_TOOLWINDOW, wintest::FunctionClass(), "练习", WS_POPUP, 100, 50, 300, 200, nullptr,
                            nullptr, nullptr, &fn);
  HWND child = CreateWindowEx(0, wintest::FunctionClass(), nullptr, WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, nullptr,
                              nullptr, &fn);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  // Creating the two windows sent messages of its own, and both windows share this handler. From
  // here on the list holds only what the calls below cause.
  notes.clear();

  EXPECT_EQ(GetWindowTextString(top), "练习");
  char buf[4];
  // Each of the two characters takes three bytes in UTF-8, so the title is six bytes long. A
  // four-byte buffer has room for the first character and the terminator, and the result counts
  // the three bytes without the terminator.
  EXPECT_EQ(GetWindowText(top, buf, sizeof buf), 3);  // truncated, terminated
  EXPECT_STREQ(buf, "\xE7\xBB\x83");
  EXPECT_EQ(GetWindowLongPtr(top, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);

  // A visible child of a hidden window is not visible.
  EXPECT_FALSE(IsWindowVisible(child));
  // ShowWindow returns whether the window was visible before the call, not whether it worked:
  // FALSE for this first show, TRUE for the hide that follows.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(top));

  RECT r;
  ASSERT_TRUE(GetWindowRect(child, &r));
  // The child sits at 10,20 inside a parent at 100,50, and the rectangle is in screen coordinates:
  // left 100+10=110, top 50+20=70, right 110+30=140, bottom 70+40=110.
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right, 140);
  EXPECT_EQ(r.bottom, 110);
  // With the child's corner at 110,70, the screen point 115,75 becomes 5,5.
  POINT pt{115, 75};
  ASSERT_TRUE(ScreenToClient(child, &pt));
  EXPECT_EQ(pt.x, 5);
  EXPECT_EQ(pt.y, 5);
  ASSERT_TRUE(MoveWindow(top, 0, 0, 640, 480, TRUE));
  ASSERT_TRUE(GetClientRect(top, &r));
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);

  // EnableWindow returns whether the window was disabled before the call, so disabling an enabled
  // window gives FALSE and enabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(top, FALSE));
  EXPECT_FALSE(IsWindowEnabled(top));
  EXPECT_TRUE(EnableWindow(top, TRUE));

  // The single MoveWindow call gives two entries, the move before the size. The child adds none,
  // although it shares the handler and moves on the screen with its parent.
  const std::vector<std::pair<UINT, LPARAM>> expected = {
      {WM_SHOWWINDOW, TRUE}, {WM_SHOWWINDOW, FALSE}, {WM_MOVE, MAKELPARAM(0, 0)}, {WM_SIZE, MAKELPARAM(640, 480)},
      {WM_ENABLE, FALSE},    {WM_ENABLE, TRUE}};
  EXPECT_EQ(notes, expected);

  // The user data holds the handler's address that was passed as the creation parameter, and the
  // call returns this old value. It is put back before the window is destroyed and more messages
  // are sent.
  EXPECT_EQ(SetWindowLongPtr(top, GWLP_USERDATA, 5), reinterpret_cast<LONG_PTR>(&fn));
  SetWindowLongPtr(top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&fn));
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
}

TEST(Windows, OnlyTheOwnerThreadDestroysAWindow) {
  Handler fn;
  HWND h = MakeWindow(&fn);
  // Starting from TRUE means the check below passes only if the call really returned FALSE. The
  // error is read inside the thread because the last error belongs to the thread that made the
  // call.
  BOOL fromOther = TRUE;
  DWORD err = 0;
  std::thread([&] {
    fromOther = DestroyWindow(h);
    err = GetLastError();
  }).join();
  EXPECT_FALSE(fromOther);
  EXPECT_EQ(err, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DestroyWindow(h));
}

TEST(Windows, CloseDestroysByDefaultAndSetTextGoesThroughTheProcedure) {
  bool keepTitle = false;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // The title is stored by the default procedure, so a handler that answers without calling it
    // keeps the old text, and its FALSE becomes the result of SetWindowText.
    if (m == WM_SETTEXT && keepTitle) return FALSE;
    return DefWindowProc(h, m, w, l);
  };
  HWND h = MakeWindow(&fn, "a");
  EXPECT_TRUE(SetWindowText(h, "b"));
  EXPECT_EQ(GetWindowTextString(h), "b");
  keepTitle = true;
  EXPECT_FALSE(SetWindowText(h, "c"));
  EXPECT_EQ(GetWindowTextString(h), "b");
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Windows, FindWindowSeesTopLevelWindowsNotMessageOnlyOnes) {
  Handler fn;
  // The process id keeps the title apart from that of another run of this test going on at the
  // same time.
  const std::string title = "VekFindLocal-" + std::to_string(getpid());
  HWND hidden = MakeWindow(&fn, title.c_str());  // message-only
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
  EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, nullptr, title.c_str()), hidden);
  EXPECT_FALSE(win::IsWindowPublished(hidden));

  // The null parent makes this a top-level window, unlike the message-only one above with the same
  // title.
  HWND top = MakeWindow(&fn, title.c_str(), nullptr);
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), top);
  std::string upper = title;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindWindow(wintest::FunctionClass(), upper.c_str()), top);  // titles ignore case
  EXPECT_EQ(FindWindow("VekOtherClass", title.c_str()), nullptr);
  bool enumerated = false;
  struct Ctx {
    HWND want;
    bool* found;
  } ctx{top, &enumerated};
  // The callback is a plain function pointer, so the lambda can capture nothing and gets its
  // context through the LPARAM. Returning TRUE continues the enumeration.
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(l);
        if (h == c->want) *c->found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  EXPECT_TRUE(enumerated);
  DestroyWindow(top);
  DestroyWindow(hidden);
  EXPECT_EQ(FindWindow(nullptr, title.c_str()), nullptr);
}

TEST(Windows, RegisteredMessagesAreStableAndDistinct) {
  const UINT a = RegisterWindowMessage("VekTestMessageA");
  const UINT b = RegisterWindowMessage("VekTestMessageB");
  // Registered messages take numbers from 0xC000 to 0xFFFF, which leaves 0 free to mean failure,
  // as for the empty and the null name below.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("VEKTESTMESSAGEA"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(Windows, MessageBoxGoesThroughThePresenter) {
  std::string seen;
  SetMessageBoxPresenter([&](HWND, const std::string& text, const std::string& caption, UINT type) {
    seen = caption + ":" + text;
    // The mask strips the icon bits, leaving the button set: MB_YESNO | MB_ICONERROR is 0x14, and
    // 0x14 & 0xF is 4, which is MB_YESNO. The answer is IDNO because a box without a presenter
    // answers IDYES, so IDNO proves the presenter was asked.
    return (type & 0xF) == MB_YESNO ? IDNO : IDCANCEL;
  });
  EXPECT_EQ(MessageBox(nullptr, "网络错误", "提示", MB_YESNO | MB_ICONERROR), IDNO);
  EXPECT_EQ(seen, "提示:网络错误");
  // The presenter holds a reference to the local `seen`, so it must be removed before the test
  // returns.
  SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(MessageBox(nullptr, "text", nullptr, MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);
}

TEST(Windows, InputMethodContextsAreTakenAwayAndGivenBackPerWindow) {
  Handler fn = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProc(h, m, w, l); };
  HWND a = CreateWindowEx(0, wintest::FunctionClass(), "a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &fn);
  HWND b = CreateWindowEx(0, wintest::FunctionClass(), "b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &fn);
  ASSERT_NE(a, nullptr);
  HIMC original = ImmGetContext(a);
  ASSERT_NE(original, nullptr) << "a window starts with the input method";
  EXPECT_TRUE(win::WindowUsesInputMethod(a));
  // The call returns the context being replaced. The caller has to keep it, since the window
  // itself gives null from then on and only this handle can restore it.
  EXPECT_EQ(ImmAssociateContext(a, nullptr), original) << "the context it had";
  EXPECT_EQ(ImmGetContext(a), nullptr);
  EXPECT_FALSE(win::WindowUsesInputMethod(a));
  EXPECT_TRUE(win::WindowUsesInputMethod(b)) << "the other window keeps its own";
  EXPECT_EQ(ImmAssociateContext(a, nullptr), nullptr) << "taken twice: nothing more to give";
  // Null here is not a failure: it is the previous context, and the window had none. The next
  // check shows that the original one is back.
  EXPECT_EQ(ImmAssociateContext(a, original), nullptr);
  EXPECT_EQ(ImmGetContext(a), original);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(ImmGetContext(a), nullptr) << "no window, no context";
  EXPECT_EQ(ImmAssociateContext(a, original), nullptr);
  EXPECT_FALSE(win::WindowUsesInputMethod(a));
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // The starting value is neither of the codes in use, so ERROR_SUCCESS must come from the new
  // thread, which does not inherit its creator's error.
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_TIMEOUT);
  }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace

namespace {

TEST(Windows, WindowFromPointFindsTheTopmostVisibleTopLevelWindowUnderTheKeptPointer) {
  auto make = [](DWORD style, DWORD exStyle, int x, int y, int w, int h) {
    return CreateWindowEx(exStyle, wintest::FunctionClass(), "p", style, x, y, w, h, nullptr, nullptr, nullptr,
                          nullptr);
  };
  HWND below = make(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 100, 100);
  HWND above = make(WS_POPUP | WS_VISIBLE, 0, 50, 50, 100, 100);  // made later, but not topmost
  // This window covers every point tried below and is topmost, so only its being hidden keeps it
  // from being found. The point 250,250 lies in it alone and must give null.
  HWND hidden = make(WS_POPUP, WS_EX_TOPMOST, 0, 0, 300, 300);
  // The point 60,60 lies in both visible windows and goes to the topmost one. Right and bottom
  // edges are outside: `above` spans x from 50 to 149, so 149 hits it and 150 does not.
  struct Case {
    POINT pt;
    HWND expected;
  } cases[] = {{{10, 10}, below}, {{60, 60}, below}, {{120, 120}, above}, {{149, 60}, above},
               {{150, 60}, nullptr}, {{250, 250}, nullptr}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCursorPos(c.pt.x, c.pt.y));
    POINT kept{};
    GetCursorPos(&kept);
    EXPECT_EQ(kept.x, c.pt.x);
    EXPECT_EQ(kept.y, c.pt.y);
    EXPECT_EQ(WindowFromPoint(kept), c.expected) << c.pt.x << "," << c.pt.y;
  }
  // A later-made window of equal standing lies above.
  SetWindowLongPtr(below, GWL_EXSTYLE, 0);
  EXPECT_EQ(WindowFromPoint(POINT{60, 60}), above);
  SetCursorPos(0, 0);
  for (HWND h : {below, above, hidden}) DestroyWindow(h);
}

}  // namespace

// A cursor file becomes one handle per file; anything else (no file, another format, a directory
// that promises images past the file's end) gives none.
TEST(CursorFileTest, CursorFilesGiveOneHandleEachAndOthersNone) {
  // Appends a number low byte first: 22 in four bytes becomes 16 00 00 00 in hex.
  auto le = [](std::string& s, unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Builds a 6-byte header, `count` directory entries of 16 bytes each, then the payload. All
  // entries share the same size and offset, whether or not these fit the file.
  auto cursor = [&](unsigned type, unsigned count, unsigned size, unsigned offset, std::size_t payload) {
    std::string s;
    le(s, 0, 2), le(s, type, 2), le(s, count, 2);
    for (unsigned i = 0; i < count; ++i) le(s, 32, 1), le(s, 32, 1), le(s, 0, 2), le(s, 3, 2), le(s, 28, 2),
        le(s, size, 4), le(s, offset, 4);
    s.append(payload, '\x7F');
    return s;
  };
  // With one entry the images start at 6+16=22, and 8 payload bytes end the file at 30. A size of
  // 9 therefore overshoots by one byte. An offset of 10 lies inside the directory, even though
  // 10+8 is within the file. Three entries need 6+48=54 bytes, but that file is cut to 30.
  const struct {
    const char* name;
    std::string bytes;
    bool cursor;
  } cases[] = {
      {"one image", cursor(2, 1, 8, 22, 8), true},
      {"an icon", cursor(1, 1, 8, 22, 8), false},
      {"no image", cursor(2, 0, 8, 6, 8), false},
      {"image past the end", cursor(2, 1, 9, 22, 8), false},
      {"image inside the directory", cursor(2, 1, 8, 10, 20), false},
      {"directory past the end", cursor(2, 3, 8, 22, 0).substr(0, 30), false},
      {"too short", std::string("\0\0\2", 3), false},
  };
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/vek-cursor-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(win::IsCursorFile(c.bytes), c.cursor) << c.name;
    // Every case reuses this path, and the first one is a good cursor. The bad files after it must
    // still give null, so a handle given earlier for the same path must not be returned for them.
    const std::string path = std::string(folder) + "/c.cur";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    HCURSOR handle = LoadCursorFromFile(path.c_str());
    EXPECT_EQ(handle != nullptr, c.cursor) << c.name;
    if (handle != nullptr) EXPECT_EQ(LoadCursorFromFile(path.c_str()), handle) << "one handle per file";
    std::remove(path.c_str());
  }
  EXPECT_EQ(LoadCursorFromFile((std::string(folder) + "/none.cur").c_str()), nullptr);
  ::rmdir(folder);
}
