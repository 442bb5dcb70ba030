#include "engine/nn/w2v/weights_stager.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/nn/w2v/data_digest.h"
#include "engine/nn/w2v/hub_file_check.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/reordered_copy.h"
#include "engine/nn/w2v/sha256_stream.h"
#include "engine/nn/w2v/staged_record.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/staging_plan.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/xfmr/tensor_reader.h"

namespace w2v {

namespace {

namespace fs = std::filesystem;

// The stage folder held by this stager alone (an exclusive lock on its ".lock" file) while it
// lives; across processes and threads alike.
class stage_lock {
 public:
  explicit stage_lock(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      why_ = "the staged weights cannot be written (" + std::string(std::strerror(errno)) + "): " + folder;
      return;
    }
    while (flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) {
        why_ = "the stage folder cannot be locked (" + std::string(std::strerror(errno)) + "): " + folder;
        ::close(fd_);
        fd_ = -1;
        return;
      }
  }
  ~stage_lock() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  }
  stage_lock(const stage_lock&) = delete;
  stage_lock& operator=(const stage_lock&) = delete;
  bool held() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A temporary file of a stager that is gone: its process no longer runs, or it is a day old.
bool stale_part(const fs::directory_entry& e, const std::string& name) {
  const std::size_t at = name.rfind(".part-");
  const long pid = std::strtol(name.c_str() + at + 6, nullptr, 10);
  if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return true;
  struct stat st {};
  return stat(e.path().c_str(), &st) == 0 && std::time(nullptr) - st.st_mtim.tv_sec > 24 * 3600;
}

// Removes what no start will use again (under the lock): temporary files of stagers that were
// killed, copies without a record of this form (an earlier format's), and copies and records
// whose source file is gone. What was removed, for the note.
std::string clean_stage_folder(const std::string& folder) {
  std::vector<std::string> removed;
  std::error_code ec;
  auto drop = [&](const fs::path& p) {
    if (fs::remove(p, ec)) removed.push_back(p.filename().string());
  };
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("w2v-", 0) != 0) continue;
    if (name.find(".part-") != std::string::npos) {
      if (stale_part(e, name)) drop(e.path());
    } else if (ends_with(name, ".safetensors")) {
      staged_record r;
      if (!read_staged_record(staged_record_path(e.path().string()), &r) || (!r.damaged && !fs::exists(r.source, ec)))
        drop(e.path());
    } else if (ends_with(name, ".safetensors.reordered")) {
      // A reordered copy goes with its staged copy.
      if (!fs::exists(e.path().string().substr(0, e.path().string().size() - 10), ec)) drop(e.path());
    } else if (ends_with(name, ".safetensors.record")) {
      staged_record r;
      const std::string copy = e.path().string().substr(0, e.path().string().size() - 7);
      if (!read_staged_record(e.path().string(), &r) || !fs::exists(r.source, ec) || (!r.damaged && !fs::exists(copy, ec)))
        drop(e.path());
    }
  }
  if (removed.empty()) return {};
  std::string text = "removed from the stage folder:";
  for (const std::string& n : removed) text += " " + n;
  return text;
}

// The copy at path read (its data's digest taken as it is read) and checked against the
// source's SHA-256. False and *why otherwise.
// With a tag, the copy is a reordered copy (reordered_copy.h) that must have been made for it.
bool read_copy(const std::string& path, const std::string& sha256, xfmr::safetensors_file* out, std::string* why,
               const std::string& reordered_for = std::string()) {
  data_digest digest;
  xfmr::safetensors_file copy;
  if (!copy.open(path, why, [&](const unsigned char* p, std::size_t n, bool data) {
        if (data) digest.add(p, n);
      }))
    return false;
  if (reordered_for.empty() ? !staged_copy_fits(copy, digest.hex(), sha256, why)
                            : !reordered_copy_fits(copy, digest.hex(), sha256, reordered_for, why))
    return false;
  *out = std::move(copy);
  return true;
}

// What the weights file of folder must be: the SHA-256 it must have (the hub's name of its blob,
// or the digest a hub file outside the cache's blobs had when it was first staged: *pinned), or
// empty for a user's folder, whose file may be replaced.
struct source_digest {
  std::string named;
  bool pinned = false;
};

source_digest digest_of(const std::string& folder, const std::string& source, const staged_record* rec) {
  source_digest d{hub_blob_sha256(source), false};
  std::error_code ec;
  if (d.named.empty() && rec && !hub_repo_of(folder).empty() && !rec->pinned.empty() &&
      rec->origin == fs::weakly_canonical(folder, ec).string()) {
    d.named = rec->pinned;
    d.pinned = true;
  }
  return d;
}

std::string damaged_source(const std::string& folder, const std::string& path, const std::string& got,
                           const source_digest& d) {
  const std::string repo = hub_repo_of(folder);
  const std::string fetch = repo.empty() ? std::string() : fetch_command(repo);
  return d.pinned ? changed_pinned_file("model.safetensors", got, d.named, path, fetch)
                  : damaged_hub_file("model.safetensors", "SHA-256", got, d.named, path, fetch);
}

// The source read and checked, its staged tensors made into *image. *sha256 is the source's.
// False and *error when it is damaged or cannot serve; *damaged when its contents are at fault
// (rather than its file missing or unreadable).
bool stage_from_source(const std::string& folder, const std::string& source, const source_digest& digest,
                       const net_config& config, xfmr::anon_block* image, std::string* sha256, std::string* unused_note,
                       bool* damaged, std::string* error) {
  *damaged = false;
  sha256_stream sha;
  xfmr::safetensors_file file;
  // A file that cannot be opened or whose structure is at fault is found again cheaply at each
  // start; only what a full read shows is recorded.
  if (!file.open(source, error, [&](const unsigned char* p, std::size_t n, bool) { sha.add(p, n); })) return false;
  *sha256 = sha.hex();
  if (!digest.named.empty() && *sha256 != digest.named) {
    *error = damaged_source(folder, fs::canonical(source).string(), *sha256, digest);
    *damaged = true;
    return false;
  }
  std::vector<staged_tensor> tensors;
  std::vector<std::string> unused;
  if (!plan_staged_tensors(file, config, &tensors, &unused, error) ||
      !build_staged_image(tensors, *sha256, image, error)) {
    *damaged = error->rfind("model.safetensors", 0) == 0;  // not a lack of memory
    return false;
  }
  if (!unused.empty()) {
    *unused_note = "the network does not use " + std::to_string(unused.size()) + " tensor" +
                   (unused.size() == 1 ? "" : "s") + " of model.safetensors:";
    for (std::size_t i = 0; i < unused.size() && i < 8; ++i) *unused_note += " " + unused[i];
    if (unused.size() > 8) *unused_note += " ...";
  }
  return true;
}

void append(std::string* note, const std::string& part) {
  if (part.empty()) return;
  if (!note->empty()) *note += "; ";
  *note += part;
}

// The reordered copy made for this machine (reordered_for: its processor and library; empty for
// none) stands for the staged copy it was made from: read and checked in place of it, true with
// the note; false with *refused saying why where one was there but refused.
bool read_reordered_copy(const std::string& copy, const std::string& sha256, const std::string& reordered_for,
                         xfmr::safetensors_file* out, std::string* note, std::string* refused) {
  const std::string reordered = reordered_copy_path(copy);
  std::error_code ec;
  if (reordered_for.empty() || !fs::exists(reordered, ec)) return false;
  std::string why;
  if (read_copy(reordered, sha256, out, &why, reordered_for)) {
    append(note, "checked the reordered copy " + reordered);
    return true;
  }
  *refused = "the reordered copy " + reordered + " was refused (" + why + ")";
  return false;
}

}  // namespace

bool stage_weights(const std::string& folder, const net_config& config, const std::string& stage_folder,
                   xfmr::safetensors_file* out, std::string* note, std::string* error,
                   const std::atomic<bool>* stop, const std::string& reordered_for) {
  note->clear();
  if (load_stop_asked(stop, error)) return false;
  const std::string source = folder + "/model.safetensors";
  std::string sha, unused;
  bool damaged = false;
  xfmr::anon_block image;
  auto in_memory = [&](const std::string& why) {
    if (load_stop_asked(stop, error) ||
        !stage_from_source(folder, source, digest_of(folder, source, nullptr), config, &image, &sha, &unused, &damaged,
                           error) ||
        !out->adopt(std::move(image), error))
      return false;
    append(note, why);
    append(note, "read " + source + "; the weights staged in memory");
    append(note, unused);
    return true;
  };
  file_identity id;
  std::string why;
  if (stage_folder.empty() || !read_file_identity(source, &id, &why)) return in_memory(std::string());
  const stage_lock lock(stage_folder);
  if (!lock.held()) return in_memory(lock.why());
  if (load_stop_asked(stop, error)) return false;
  append(note, clean_stage_folder(stage_folder));

  const std::string canonical = fs::canonical(source).string();
  const std::string copy = staged_weights_path(stage_folder, model_key(folder));
  const std::string record_path = staged_record_path(copy);
  std::error_code ec;
  const std::string origin = fs::weakly_canonical(folder, ec).string();
  const bool hub = !hub_repo_of(folder).empty();
  staged_record rec;
  const bool have = read_staged_record(record_path, &rec);
  const source_digest digest = digest_of(folder, source, have ? &rec : nullptr);
  const std::string& named = digest.named;
  const bool known = have && rec.source == canonical && rec.identity == id &&
                     (named.empty() || rec.sha256 == named || rec.damaged);
  if (known && rec.damaged) {
    *error = rec.reason + " (found when it was last checked; the file has not changed since)";
    return false;
  }
  std::string refused;
  if (known) {
    std::string refused_reordered;
    if (read_reordered_copy(copy, rec.sha256, reordered_for, out, note, &refused_reordered)) return true;
    if (load_stop_asked(stop, error)) return false;
    if (read_copy(copy, rec.sha256, out, &why)) {
      append(note, "checked the staged copy " + copy);
      append(note, refused_reordered);
      return true;
    }
    refused = "the staged copy " + copy + " was refused (" + why + ")";
  } else if (fs::exists(copy, ec)) {
    refused = "the staged copy " + copy + " was refused (" +
              std::string(rec.source.empty() ? "it has no record of its source"
                          : rec.source != canonical ? "it was made from another file or revision"
                                                    : "the source weights file changed since it was made") +
              ")";
  }

  // The source checked in full: read, its SHA-256 taken and compared with its name (a hub blob).
  if (load_stop_asked(stop, error)) return false;
  if (!stage_from_source(folder, source, digest, config, &image, &sha, &unused, &damaged, error)) {
    if (damaged) {
      const staged_record bad{canonical, id, sha.empty() ? std::string(64, '-') : sha, true, *error, origin, named};
      std::string ignored;
      write_staged_record(record_path, bad, &ignored);
    }
    return false;
  }
  // A hub file that is no blob of the cache carries no name to check: the digest it has when it is
  // first staged stands for it from now on, so a later change to it is found.
  std::string pin_note;
  if (hub && named.empty())
    pin_note = "model.safetensors (" + canonical + ") is not one of the hub cache's blobs, so its SHA-256 cannot be "
               "checked against the hub's name; the one it has now (" + sha + ") is kept as the one it must have";
  const staged_record good{canonical, id, sha, false, {}, origin, named.empty() && hub ? sha : named};
  std::string record_error;
  // Only the file's identity changed (copied with its time kept, its mode changed): the copy made
  // from the same bytes is still good.
  if (!known && fs::exists(copy, ec) && read_copy(copy, sha, out, &why)) {
    write_staged_record(record_path, good, &record_error);
    append(note, "checked the source " + source + " in full (the file changed; its contents did not) and the staged copy " + copy);
    append(note, record_error);
    return true;
  }
  if (load_stop_asked(stop, error)) return false;
  std::string written;
  if (write_staged_image(copy, image, &why) && write_staged_record(record_path, good, &why))
    written = "read " + source + "; wrote the staged copy " + copy;
  else
    written = "read " + source + "; " + why + "; the weights staged in memory";
  if (!out->adopt(std::move(image), error)) return false;
  append(note, written);
  append(note, refused);
  append(note, pin_note);
  append(note, unused);
  return true;
}

bool under_stage_lock(const std::string& stage_folder, const std::function<void()>& work, std::string* why) {
  const stage_lock lock(stage_folder);
  if (!lock.held()) {
    *why = lock.why();
    return false;
  }
  work();
  return true;
}

std::string weights_refusal(const std::string& folder, const std::string& stage_folder) {
  net_config config;
  letter_set letters;
  std::string error;
  if (!read_net_config(folder, &config, &letters, &error)) return error;
  const std::string source = folder + "/model.safetensors";
  xfmr::safetensors_file header;
  if (!header.open_header(source, &error)) return error;
  file_identity id;
  staged_record rec;
  std::error_code ec;
  if (!read_file_identity(source, &id, &error)) return error;
  const bool have = !stage_folder.empty() &&
                    read_staged_record(staged_record_path(staged_weights_path(stage_folder, model_key(folder))), &rec);
  const std::string canonical = fs::canonical(source, ec).string();
  if (have && rec.identity == id && rec.source == canonical) return rec.damaged ? rec.reason : std::string();
  // The file is new or changed since it was last checked (or was never checked here): checked now,
  // so the first start after a damage says so, not only the next.
  const source_digest digest = digest_of(folder, source, have ? &rec : nullptr);
  if (!digest.named.empty()) {
    sha256_stream sha;
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "model.safetensors: cannot be opened (" + std::string(std::strerror(errno)) + "): " + source;
    std::vector<unsigned char> piece(1 << 20);
    ssize_t got;
    while ((got = ::read(fd, piece.data(), piece.size())) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      sha.add(piece.data(), static_cast<std::size_t>(got));
    }
    const int read_errno = errno;
    ::close(fd);
    if (got < 0) return "model.safetensors: cannot be read (" + std::string(std::strerror(read_errno)) + "): " + source;
    const std::string hex = sha.hex();
    return hex == digest.named ? std::string() : damaged_source(folder, canonical, hex, digest);
  }
  xfmr::safetensors_file whole;
  if (!whole.open(source, &error)) return error;
  return xfmr::not_finite_tensor(whole);
}

bool load_note_is_warning(const std::string& note) {
  for (const char* part :
       {"was refused", "removed from the stage folder", "staged in memory", "is not one of the hub cache's blobs"})
    if (note.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace w2v
