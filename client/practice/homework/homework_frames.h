#pragma once
// The homework module's windows registered with the frame makers (start-up): the home page, the
// fail notice, the feedback window and the time-limit tip; the classroom's lesson window (which
// ends the program through the run's feeds and downloads the next lesson with the run's services,
// both kept by reference: they outlive the makers) and keeps its place and progress in the run's
// classroom record (by reference too); the fail notice ends a homework's timing on the
// run's keeper; the home page reads the run's word set (kept by reference).
// The makers keep the run's window openers by reference and hand each window a copy
// (its warnings, loading window and notices open through it).
class FrameMakers;
class CHomeworkTime;
class WordStructStore;
class WindowOpeners;
struct MainFrameFeeds;
struct JobServices;
struct ListenClassState;
void RegisterHomeworkFrames(FrameMakers& makers, const MainFrameFeeds& feeds, const JobServices& services,
                            CHomeworkTime& homeworkTime, const WordStructStore& words,
                            const WindowOpeners& openers, ListenClassState& classroom);
