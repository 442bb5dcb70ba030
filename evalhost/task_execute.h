#pragma once
// The worker of one scoring task: reads the task's paper and recording, drives one engine
// instance through the exports, waits for the engine's end, reads the score and the result XML,
// queues the task's result reply and releases the instance. Returns the task's code.
#include "evalhost/eval_host_task.h"
#include "platform/win/types.h"

class CEvalHostDlg;

DWORD TaskExecute(CEvalHostDlg& host, const EvalHostTask& task);
