#pragma once

class FrameMakers;
// The makers of the message frames for the window factory (FrameMakers), with what their openers
// hand over, in order:
//  - "CLoadingFrameWnd": auto-close time (ms, 0: 60000), show delay (ms), text width, text
//    height, text (empty: the animation), quit period (ms, 0: no quit timer);
//  - "CWarningFrameWnd": text, kind, duration (ms);
//  - "CInfoFrame": page, message, button text;
//  - "CConfirmFrame": message, OK text, cancel text, OK look, cancel look, mode.
void RegisterMessageFrameMakers(FrameMakers& makers);
