#include "client/server/upload_policy.h"

#include <cjson/cJSON.h>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/loopback_address.h"
#include "client/core/md5.h"
#include "client/core/program_config.h"
#include "client/core/run_service_hosts.h"
#include "client/server/srv_interface.h"
#include "platform/win/file.h"

namespace {

CString Member(const cJSON* json, const char* name) {
  return jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, name));
}

}  // namespace

bool CUploadPolicy::Parse(const CString& reply, UploadPolicy& out) {
  cJSON* json = cJSON_Parse(reply.GetString());
  if (json == nullptr || !cJSON_IsObject(json)) {
    cJSON_Delete(json);
    VEK_LOG(LOG_ERROR, "Upload Config Json NULL");
    return false;
  }
  UploadPolicy p;
  p.accessid = Member(json, "accessid");
  p.host = Member(json, "host");
  p.policy = Member(json, "policy");
  p.signature = Member(json, "signature");
  p.callback = Member(json, "callback");
  p.dir = Member(json, "dir");
  p.expire = Member(json, "expire");
  cJSON_Delete(json);
  const struct {
    const char* name;
    const CString& value;
  } required[] = {{"accessid", p.accessid}, {"host", p.host}, {"policy", p.policy},
                  {"signature", p.signature}, {"dir", p.dir}};
  for (const auto& member : required) {
    if (member.value.IsEmpty()) {
      VEK_LOG(LOG_ERROR, "Upload Config lacks %s", member.name);
      return false;
    }
  }
  out = p;
  return true;
}

bool CUploadPolicy::IsTrustedHost(const CString& host, const ProgramConfigRecord* config) {
  CString domain = HostsOf(config).objectStoreDomain;
  domain.MakeLower();
  CString address = host;
  address.Trim();
  bool trusted = false;
  if (!domain.IsEmpty() && address.Left(8).CompareNoCase("https://") == 0) {
    CString authority = address.Mid(8);
    int end = authority.FindOneOf("/?#");
    if (end >= 0) authority = authority.Left(end);
    // No credentials in the address; a port may follow the name.
    if (authority.Find('@') < 0) {
      int colon = authority.Find(':');
      CString name = colon >= 0 ? authority.Left(colon) : authority;
      CString port = colon >= 0 ? authority.Mid(colon + 1) : CString();
      bool portOk = colon < 0 || (!port.IsEmpty() && port.SpanIncluding("0123456789") == port);
      name.MakeLower();
      const CString dotted = "." + domain;
      trusted = portOk && (name == domain || (name.GetLength() > dotted.GetLength() &&
                                              name.Right(dotted.GetLength()) == dotted));
    }
  }
  // A service on this machine (a local demo or test service) keeps its uploads on the machine:
  // while the service address is a loopback one, so may the store's host be.
  if (!trusted && IsLoopbackAddress(address)) {
    trusted = IsLoopbackAddress(CSrvInterface::RequestBase(config));
  }
  if (!trusted) VEK_LOG(LOG_ERROR, "Upload host refused: %s (not https on %s)", host.GetString(), domain.GetString());
  return trusted;
}

CString CUploadPolicy::LogText(const CString& reply) {
  cJSON* json = cJSON_Parse(reply.GetString());
  if (json == nullptr || !cJSON_IsObject(json)) {
    cJSON_Delete(json);
    return "(not a policy object)";
  }
  for (const char* secret : {"policy", "signature"}) {
    while (cJSON_GetObjectItemCaseSensitive(json, secret) != nullptr) cJSON_DeleteItemFromObjectCaseSensitive(json, secret);
  }
  char* printed = cJSON_PrintUnformatted(json);
  CString text = printed != nullptr ? printed : "";
  cJSON_free(printed);
  cJSON_Delete(json);
  return text;
}

CString CUploadPolicy::ObjectName(const CString& localPath) {
  CString path = localPath;
  path.Replace('\\', '/');
  CString fileName = path.Mid(path.ReverseFind('/') + 1);
  int dot = fileName.ReverseFind('.');
  CString extension = dot >= 0 ? fileName.Mid(dot) : CString();
  std::string digest;
  std::string bytes;
  if (win::ReadFileBytes(win::ResolvePath(localPath.GetString()), &bytes)) {
    Md5Digest md5(bytes);
    digest = md5.toString();
  }
  CString name = CString(digest.c_str()) + extension;
  name.MakeLower();
  return name;
}
