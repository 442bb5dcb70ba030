#pragma once
// The staging step of a model's weights: the one way the network gets its weights. It makes
// ready the staged copy (staged_weights.h), the form the network binds in place, and trusts
// weights only when they are the ones published:
//
// - A hub model's weights file is a blob of the cache named by its SHA-256; a folder's has the
//   digest taken when it was staged. A hub snapshot's file that is no blob of the cache (a link
//   that points elsewhere) is pinned to the digest it had when first staged: a later change to it
//   is refused as a damage, where a user's folder may replace its weights (made again, and said). The source is read in full and its SHA-256 compared once
//   after a fetch or any change to the file; the result is recorded beside the copy
//   (staged_record.h), so a start whose source is unchanged reads only the copy.
// - The copy is read into private memory at each start, its data checked against the digest it
//   carries as it is read (a copy zeroed, with a flipped bit or a block overwritten is refused
//   and made again from the source).
// - A source that fails its check (a hub blob whose contents are not its name's, weights that
//   are not finite numbers) is refused with one clear line, recorded, and refused at once at the
//   next start while the file is unchanged; the engine then scores without the network.
// - The stage folder is locked while it is worked on (one stager at a time, across processes);
//   temporary files left by a stager that was killed, copies of an earlier format and copies
//   whose source is gone are removed then. One copy a model: a new revision's replaces the old.
// - Where no stage folder is given or it cannot be written, the copy is made in memory and the
//   network serves from it all the same.
// - Beside the copy, the network keeps its products as reordered for this machine's oneDNN
//   (reordered_copy.h); a start asks for it by its tag and gets it, checked the same way, in the
//   staged copy's place.
#include <atomic>
#include <functional>
#include <string>

#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/w2v/w2v_config.h"

namespace w2v {

// The staged weights of the model in folder (its config read) into *out, and *note saying how
// they were had (for the log). False and *error when the source cannot serve, or k_load_stopped
// (w2v_model.h) when stop (which may be null) was raised before one of its steps. With
// reordered_for (reordered_copy.h's tag of this machine), a good staged copy's reordered copy made
// for it is read and checked instead, *out then of its layout (k_reordered_layout); one that does
// not fit is refused in the note and the staged copy read.
bool stage_weights(const std::string& folder, const net_config& config, const std::string& stage_folder,
                   xfmr::safetensors_file* out, std::string* note, std::string* error,
                   const std::atomic<bool>* stop = nullptr, const std::string& reordered_for = std::string());

// Runs work while holding the stage folder's lock (the one the staging step holds, across
// processes). False and *why (work not run) when the folder cannot be locked.
bool under_stage_lock(const std::string& stage_folder, const std::function<void()>& work, std::string* why);

// Why the model in folder would be refused, for the start's notice: its config files (their hub
// names included), its weights file's structure (the header), and the verdict recorded beside its
// staged copy while the file has not changed since; a weights file new or changed since it was
// last checked is checked now (its SHA-256 against the hub's name or the digest it was pinned to,
// else its values finite), so the first start after a damage says so. Empty when nothing is
// known against it.
std::string weights_refusal(const std::string& folder, const std::string& stage_folder);

// Whether a load's note (model::load_note) tells of something the operator should see at the
// shipped log level: a staged copy refused and made again, leftovers removed from the stage
// folder, the weights staged in memory, a hub file outside the cache's blobs pinned to its digest.
bool load_note_is_warning(const std::string& note);

}  // namespace w2v
