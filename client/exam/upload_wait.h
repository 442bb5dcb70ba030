#pragma once
// UploadWait: the wait for a homework's recordings to be uploaded before a redo starts, and for a
// wrongbook correction's answers to be submitted (which reports the mistake to the service)
// before the next mistake is asked for. The checks run on the pool and count the user's rows
// that still wait for upload, on the platform clock.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace UploadWait {

// How many checks, how far apart (ms).
constexpr int kChecks = 40;
constexpr int kCheckMs = 500;

// Up to `checks` checks kCheckMs apart (the first at once); true as soon as no recording of the
// user and homework waits for upload.
bool Wait(const CString& homeworkId, const CString& userId, int checks);

// Up to kChecks checks; then 1220 to the window when it still exists. True when 1220 was posted.
bool ThenRedo(HWND window, const CString& homeworkId, const CString& userId);

// Without a homework 1220 to the window at once; with one, ThenRedo on the pool for the user
// given (the active item's account).
void RedoWhenUploaded(HWND window, bool hasHomework, const CString& homeworkId, const CString& userId);

// Up to `checks` checks kCheckMs apart (the first at once); true as soon as no answer of the user
// to the mistake waits for its submission.
bool WaitForMistake(const CString& mistakeId, const CString& userId, int checks);

// On the pool for the user given (the active item's account): once the mistake's answers are
// submitted, or after kChecks checks (the upload failed: the student goes on all the same), `then`
// runs on the UI thread while the window exists.
void WhenMistakeReported(HWND window, const CString& mistakeId, const CString& userId, std::function<void()> then);

}  // namespace UploadWait
