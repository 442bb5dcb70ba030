#pragma once
// The homework module's windows registered with the frame makers (start-up): the home page, the
// fail notice, the feedback window and the time-limit tip; the classroom's lesson window (which
// ends the program through the run's feeds, kept by reference: they outlive the makers).
struct MainFrameFeeds;
void RegisterHomeworkFrames(const MainFrameFeeds& feeds);
