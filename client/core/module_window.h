#pragma once
// The windows that pages address: frames of this process found by their fixed titles (the
// product title, a hyphen and the page name) or by window class, and the window of the module
// in use, chosen by the kind of the item window open now (the run's ItemWindowKindRecord, which
// the caller reads).
//
// Only windows of this process count: a window of the same title or class published by another
// program of the user is passed over, since pointers handed with the messages mean nothing there.
#include <string>

#include "platform/win/window.h"

// A top-level window of this process with that class and/or title (either may be null), or null.
HWND FindOwnWindow(const char* className, const char* title);
// The window of this process titled with the product title followed by suffix, or null.
HWND FindOwnFrameBySuffix(const std::string& suffix);

// The window of the module of that item-window kind: "Practice" "-同步练习", "Special" "-专项训练",
// "Examine" "-练习模式", "Listen" "-听说同步", "Symbol" "-音标练习-练习页"; null for any other kind or
// when the window does not exist. With answerWindow (the window that takes answers), "Examine"
// falls back to "-模考模式".
HWND FindCurrentModuleWindow(const std::string& kind, bool answerWindow = false);
