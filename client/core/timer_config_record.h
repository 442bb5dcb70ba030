#pragma once
// The run's timer periods (TimerConfig, client/core/timer_config.h): read by the start-up from the
// service's ".cfg" file and then read by the main window and its adverts, which are handed the
// record the run's application context owns (AppContext::timers).
//
// Written on the start-up job's thread and read on the UI thread: the periods sit behind one lock
// and are read as a copy.
#include "client/core/locked_record.h"
#include "client/core/timer_config.h"

// Get gives the built-in periods until the start-up has read the file.
class TimerConfigRecord : public LockedRecord<TimerConfig> {};
