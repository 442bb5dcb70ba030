#pragma once
// The main window's timer ids, defined once: the main window arms and handles them
// (client/mainframe/main_frame_wnd.cpp, main_frame_timers.cpp), the Me page's count-down runs
// on the main window, and MainThread::StartMainTimers arms the advert timers.
#include "platform/win/types.h"

namespace main_timers {

inline constexpr UINT_PTR kTextAdvert = 1010;      // the text-advert rotation
inline constexpr UINT_PTR kJumpAdvert = 1011;      // the jump advert's job
inline constexpr UINT_PTR kIconAdvert = 1012;      // the icon advert's job
inline constexpr UINT_PTR kLogoAdvert = 1013;      // the logo advert's job
inline constexpr UINT_PTR kTelemetry = 1030;       // telemetry posting
inline constexpr UINT_PTR kMarkLog = 1031;         // mark-log posting
inline constexpr UINT_PTR kStartupNotices = 1037;  // the start-up continuation and notices
inline constexpr UINT_PTR kDropTopMost = 1039;     // the top-most release
inline constexpr UINT_PTR kCodeCountDown = 1041;   // the Me page's verification-code count-down
inline constexpr UINT_PTR kPendingUploads = 1055;  // the pending-upload count
inline constexpr UINT_PTR kNetworkCheck = 1058;    // the network check

}  // namespace main_timers
