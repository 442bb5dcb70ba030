#pragma once
// The stream-scoring servers an installation names in the config.ini of the data folder handed
// (the run's configuration's), section [Stream]:
// "StreamTestHost1", "StreamTestHost2", "StreamHost1", "StreamHost2" (a host name or an address)
// and "StreamPort" (1..65535, taken for every server). An absent key keeps the stream library's
// built-in value; a value that is no host name, address or port keeps it too and is logged.
#include "livegrade/stream_settings.h"

#include "platform/mfc/cstring.h"

livegrade::StreamSettings ReadConfigStreamSettings(const CString& dataFolder);
// Reads them and hands them to the stream library; the start-up runs it before the stream sign-in.
void ApplyConfigStreamSettings(const CString& dataFolder);
