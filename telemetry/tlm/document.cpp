#include "telemetry/tlm/document.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace tlm {

namespace {

Json::Value ReadUdmap(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;  // a comment written back would make the document invalid
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) || !value.isObject()) {
    return Json::Value(Json::objectValue);
  }
  return value;
}

Json::Value Header(const SessionState& s, std::int32_t logtime) {
  Json::Value h(Json::objectValue);
  h["os.user"] = s.userid;
  h["ver"] = s.sdkver;
  h["app.ver.name"] = s.appver;
  h["appid"] = s.appid;
  h["deviceid"] = s.devid;
  h["gender"] = s.gender;
  h["age"] = s.age;
  h["location"] = s.location;
  h["SN"] = s.SN;
  h["os.version"] = s.osName;
  h["userId"] = s.userid;
  h["app.name"] = s.appname;
  h["app.path"] = s.appPath;
  h["channel"] = s.channel;
  const char* const arrays[] = {"client.ip", "client.adapte.name", "client.adapte.description",
                                "client.adapte.is_wireless", "client.adapt.type"};
  for (const char* key : arrays) h[key] = Json::Value();  // null without adapters
  for (const AdapterInfo& a : s.adapters) {
    h["client.ip"].append(a.ip);
    h["client.adapte.name"].append(a.name);
    h["client.adapte.description"].append(a.description);
    h["client.adapte.is_wireless"].append(a.wireless);
    h["net.mac"].append(a.mac);
    h["client.adapt.type"].append(a.type);
  }
  for (const char* key : {"client.bios.sn", "client.board.sn", "client.cpuid", "client.disk.sn", "client.board.product"}) {
    h[key] = "";
  }
  h["logtime"] = logtime;
  return h;
}

}  // namespace

std::int64_t DurationMs(std::int64_t begin, std::int64_t end, std::int64_t frequency) {
  if (frequency <= 0) return 0;
  return static_cast<std::int64_t>(std::trunc(static_cast<double>(end - begin) * 1000.0 / static_cast<double>(frequency)));
}

std::string BuildDocument(const SessionState& s, DocumentParts parts, std::int32_t logtime) {
  Json::Value body(Json::objectValue);
  if (parts.boot) {
    Json::Value boot(Json::objectValue);
    boot["sid"] = s.sid;
    boot["ts"] = s.bootTime;
    body["boot"].append(boot);
  }
  if (parts.events && !s.events.empty()) {
    Json::Value list(Json::arrayValue);
    for (const EventRecord& e : s.events) {
      Json::Value r(Json::objectValue);
      r["dur"] = e.duration;
      r["id"] = e.id;
      r["label"] = e.label;
      r["ts"] = e.time;
      r["udmap"] = ReadUdmap(e.udmap);
      list.append(r);
    }
    Json::Value holder(Json::objectValue);
    holder[s.sid] = list;
    body["event"].append(holder);
  }
  if (parts.close) {
    Json::Value close(Json::objectValue);
    close["dur"] = static_cast<Json::Int64>(DurationMs(s.startCounter, s.closeCounter, s.frequency));
    if (!s.pages.empty()) {
      Json::Value pages(Json::arrayValue);
      for (const PageRecord& p : s.pages) {
        // A visit never ended lasts until the session's close.
        const std::int64_t end = p.endCounter != 0 ? p.endCounter : s.closeCounter;
        std::ostringstream text;
        text << "[\"" << p.name << "\"," << DurationMs(p.beginCounter, end, p.frequency) << "]";
        pages.append(text.str());
      }
      close["page"] = pages;
    }
    close["sid"] = s.sid;
    close["ts"] = s.closeTime;
    body["close"].append(close);
  }
  if (body.empty()) return {};
  Json::Value root(Json::objectValue);
  root["body"] = body;
  root["header"] = Header(s, logtime);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["commentStyle"] = "None";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, root) + "\n";
}

}  // namespace tlm
