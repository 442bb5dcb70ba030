#pragma once
// Test-only: the update service an updater test talks to (the signed service's
// "client/mobile-update" route and a file host for the packages, on loopback), signed fake
// installer packages, the installation's key, and an install folder at an update id.
#include <map>
#include <string>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/registry.h"
#include "tools/fakeinstaller/pack.h"
#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "tests/updater/testutil/files.h"
#include "tests/updater/testutil/updater_key.h"

namespace updatertest {

// An install folder's database copied from the staged one, at that update id.
inline void InstallDatabase(const std::string& app, const std::string& stagedDb, int updateId) {
  std::filesystem::create_directories(app + "/localdata");
  std::filesystem::copy_file(stagedDb, app + "/localdata/VEK.db", std::filesystem::copy_options::overwrite_existing);
  CppSQLite3DB db;
  db.open((app + "/localdata/VEK.db").c_str());
  db.execDML(("UPDATE Config SET Value='" + std::to_string(updateId) + "' WHERE Entry='Update_Version'").c_str());
  db.close();
}

inline std::string DbValue(const std::string& db, const std::string& sql) try {
  CppSQLite3DB conn;
  conn.open(db.c_str());
  std::string value;
  {
    CppSQLite3Query q = conn.execQuery(sql.c_str());
    value = q.eof() ? "" : q.getStringField(0);
  }
  conn.close();
  return value;
} catch (const CppSQLite3Exception& e) {
  return std::string("error: ") + e.errorMessage();
}

class FakeUpdateSite {
 public:
  bool Start() { return server_.Start(); }
  std::string BaseUrl() const { return service_.BaseUrl(); }

  // A package of a fake installer unpacking these files, stating the update id it installs,
  // signed (by this site's key unless another signer is given) and served under its digest; its
  // link.
  std::string Serve(int updateId, const std::map<std::string, std::string>& files,
                    const testutil::Ed25519Signer* signer = nullptr) {
    const std::string package = (signer ? *signer : signer_)
                                    .SignUpdatePackage(fakeinstaller::Pack(VEK_TEST_BIN_DIR "/fakeinstaller", files),
                                                       static_cast<std::uint32_t>(updateId));
    return ServeBytes(package);
  }
  std::string ServeBytes(const std::string& package) {
    const std::string digest = fake::Md5Hex(package);
    packages_[digest] = package;
    return host_.AddFile("/cdn/" + digest + ".zip", package);
  }
  static std::string Entry(int version, const std::string& link, int force = 0) {
    return "{\"client_version\":" + std::to_string(version) + ",\"force\":" + std::to_string(force) +
           ",\"client_verions_name\":\"2.0." + std::to_string(version) + "\",\"text\":\"修复\",\"link\":\"" + link +
           "\"}";
  }
  // The service's answer: the latest id and the entries, after delayMs.
  void Reply(int latest, const std::vector<std::string>& entries, int delayMs = 0) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    fake::ServiceReply reply =
        fake::ServiceReply::Ok("{\"client_version\":" + std::to_string(latest) + ",\"update\":[" + list + "]}");
    reply.delayMs = delayMs;
    service_.Script("client/mobile-update", {reply});
  }
  std::string PublicKey() const { return signer_.PublicKey(); }
  const std::string& Package(const std::string& digest) { return packages_[digest]; }
  fake::FileHost& Host() { return host_; }
  // How often the update list was asked for.
  std::size_t ListRequests() const { return service_.Calls("client/mobile-update").size(); }

 private:
  fake::HttpServer server_;
  fake::SignedService service_{server_};
  fake::FileHost host_{server_};
  testutil::Ed25519Signer signer_;
  std::map<std::string, std::string> packages_;
};

}  // namespace updatertest
