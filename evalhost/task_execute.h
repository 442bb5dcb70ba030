#pragma once
// The worker of one scoring task: reads the task's paper and recording, drives one engine
// instance through the exports, waits for the engine's end, reads the score and the result XML,
// queues the task's result reply and releases the instance. Returns the task's code.
#include <cstdint>

#include "evalhost/eval_host_task.h"
#include "platform/win/types.h"

class CEvalHostDlg;

// The largest recording a task reads. The engine holds at most 20 MiB of audio (about eleven
// minutes of 16 kHz 16-bit mono), far beyond the longest answer time a paper sets (minutes; the
// longest default, a passage read aloud, two minutes): a larger file cannot be scored and is
// answered unread, with the too-large code, so a huge file never ties the worker up. A smaller
// file longer than HostSettings::MaxAnswerSeconds is answered unread too, with 28674.
constexpr std::uint64_t kMaxRecordingBytes = 24u << 20;

DWORD TaskExecute(CEvalHostDlg& host, const EvalHostTask& task);
