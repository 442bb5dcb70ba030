#pragma once
// The open-file dialog. The chooser that answers it is replaceable (as the message-box
// presenter): a desktop build installs one that shows a real dialog, tests install their own.
// Without a chooser (headless) every dialog answers "cancelled". Answers are full paths, so no
// caller keeps a folder buffer of its own.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/export.h"
#include "platform/win/types.h"

// Flags of the dialog request (values as the system's).
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OpenFileRequest {
  HWND owner = nullptr;
  std::string filterName;  // shown to the user, e.g. "Zip压缩包(*.zip)"
  std::string pattern;     // e.g. "*.zip"
  std::string defaultExt;  // e.g. "zip" (no dot)
  DWORD flags = 0;         // OFN_ALLOWMULTISELECT lets the chooser answer more than one path
};

// True with at least one full path chosen; false when the user cancelled.
using OpenFileChooser = std::function<bool(const OpenFileRequest& request, std::vector<std::string>& paths)>;
VEK_EXPORT void SetOpenFileChooser(OpenFileChooser chooser);

// Asks the chooser. True with `paths` holding the chosen full paths (one unless multi-select
// was asked); false, with `paths` empty, when cancelled or when no chooser is installed.
VEK_EXPORT bool GetOpenFileName(const OpenFileRequest& request, std::vector<std::string>& paths);
