#pragma once
// The advert record the client hands Bannerly: one UTF-16 text of 21 fields separated by ";"
// (the client writes a ";" inside a field as "%3B"), and what the window builds from it: the
// exposure and click report and the telemetry start string.
#include <array>
#include <string>
#include <vector>

#include "platform/win/window.h"

struct AdvertRecord {
  static constexpr std::size_t kFields = 21;
  std::array<std::string, kFields> fields;

  // Positions 1 to n of the items in order; the other fields keep their values.
  void Assign(const std::vector<std::string>& items);

  const std::string& Url() const { return fields[0]; }
  const std::string& Link() const { return fields[1]; }
  const std::string& AdvertId() const { return fields[2]; }
  const std::string& AppId() const { return fields[3]; }
  const std::string& ResourceId() const { return fields[5]; }
  const std::string& CVersion() const { return fields[6]; }
  const std::string& ChannelId() const { return fields[8]; }
  const std::string& SerialId() const { return fields[11]; }
  const std::string& AppName() const { return fields[13]; }
  const std::string& UserId() const { return fields[15]; }
  const std::string& MachineId() const { return fields[17]; }
};

// The record's items: the text cut at every ";" (empty items kept), at most 21 used.
std::vector<std::string> SplitAdvertRecord(const std::string& text);
// The text of a WM_COPYDATA payload: UTF-16 up to its first NUL, never beyond cbData, in UTF-8
// ("" when it is not UTF-16).
std::string ReadAdvertPayload(const COPYDATASTRUCT* data);
// The record as the log shows it: the items joined by ";", the fields the window does not use
// left empty.
std::string LoggedRecord(const AdvertRecord& record);
// The advert id as a number: its leading decimal digits, 0 when it is not a number.
int AdvertIdNumber(const std::string& text);

// The report of an exposure ("2:曝光") or a click ("1:点击"), compact JSON.
std::string BuildReport(const AdvertRecord& record, const std::string& action, int advertContentId,
                        const std::string& localIp, const std::string& now);
// "appid=a1f93c6e;gender=male;age=20;userid=...;devid=...;appname=...;channel=...;appver=...;
// sdkver=1.0.0.1100" from the record's fields.
std::string TelemetryParams(const AdvertRecord& record);
// The start string without its appid piece (what the log shows).
std::string ParamsForLog(const std::string& params);
