#pragma once
// The telemetry library's sixteen exports (libtlm.so, loaded as "tlm.dll"): one session of the
// calling process, its events and page visits, uploaded to the statistics endpoint or kept in the
// offline file beside the library. Texts are NUL-terminated UTF-8 taken as given. Every export
// may be called from any thread (one lock for the state).
#include <cstdint>

#include "platform/base/export.h"

extern "C" {

// Starts a session from "key=value;key=value" (appid, gender, age, devid, userid, channel,
// appname, sdkver, grade, appver, location). 0 started; 20024 already started; 20023 the HTTP
// library could not start; 20034 devid or appid empty; 20038 the boot document could be neither
// sent nor stored.
VEK_EXPORT int OnStart(const char* params);
// Ends the session: the held events and the close record are sent or stored. Always 0; without
// a started session it does nothing.
VEK_EXPORT int OnClose();
// 0, -1 when an argument is null, 20036 when 10,000 events are held already.
VEK_EXPORT int LogEvent(const char* id, const char* label, const char* udmap);
// The duration of the first held event of that id in this session; 0 when none matched.
VEK_EXPORT int SetEventDuration(const char* id, std::int32_t duration);
// Uploads the held events. 0 (status 2 sent, 1 stored, untouched when nothing was held) or 20035.
VEK_EXPORT int OnFlush(std::int32_t* status);
VEK_EXPORT int OnPageBegin(const char* page);
VEK_EXPORT int OnPageEnd(const char* page);
VEK_EXPORT int OnEventBegin(std::int32_t a, std::int32_t b, std::int32_t c);
VEK_EXPORT int OnEventEnd(std::int32_t a);
VEK_EXPORT int SetLocation(const char* value);
VEK_EXPORT int SetUserID(const char* value);
VEK_EXPORT int SetVersion(const char* value);
VEK_EXPORT int SetChannel(const char* value);
VEK_EXPORT int SetSN(const char* value);
VEK_EXPORT int SetAppName(const char* value);
VEK_EXPORT int SetSDKVer(const char* value);

}  // extern "C"
