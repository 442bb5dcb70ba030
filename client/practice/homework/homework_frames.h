#pragma once
// The homework module's windows registered with the frame makers (start-up): the home page, the
// fail notice, the feedback window and the time-limit tip.
void RegisterHomeworkFrames();
