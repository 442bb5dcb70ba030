/*
 * Keeps a set of matrix transforms (square blocks plus a bias), a class name map and a few
 * settings, and converts them to and from bytes. There are two byte forms: a packed one, also used
 * for files, and an image that carries whole records and the full map. form_size, save_form and
 * load_form each walk the same layout, so a change to one must be made in all three. A load drops
 * the old set first and accepts only bytes that match the layout to the last one. The mutex covers
 * the id set, not the transforms.
 */
#include "engine/res/models/matrix_res.h"

#include <algorithm>
#include <new>
#include <strings.h>

#include "engine/framework/trace.h"
#include "engine/res/models/matrix_res_impl.h"
#include "engine/res/models/text_util.h"

namespace sres {

using models::get_at;
using models::put_at;
using namespace matrix_impl;

namespace {

int bad_memory() { return scom::ret_code(scom::ec::read_memory); }
// Also called by append_copy for a half-built transform, whose later blocks still have null data.
// The pointers are cleared afterwards so that a second call finds no blocks to walk.
void free_transform(matrix_transform& m) {
  if (m.blocks) {
    for (std::int32_t b = 0; b < m.block_count; ++b) free_floats(m.blocks[b].data);
    delete[] m.blocks;
  }
  free_floats(m.bias);
  m.blocks = nullptr;
  m.bias = nullptr;
}
// The state of the set as the object image form carries it.
struct image_state {
  std::int32_t vector_size;
  std::int32_t matrix_count;
  std::int32_t map_count;
  float set_value_1;
  float set_value_2;
  unsigned char flags[2];
  // Written out so that these bytes have a defined value in the image. Five 4-byte fields, two
  // flags and two pad bytes make 24, the size the packed form uses for the same state.
  unsigned char pad[2];
};
// The image carries every map slot, used or not, so this part of its size does not depend on
// map_count_.
constexpr std::size_t k_image_state_size = sizeof(image_state) + sizeof(matrix_map_entry) * k_matrix_map_capacity;

}  // namespace

// The map gets its full capacity once; map_count_ tells how many leading entries are in use, and
// load_form stores by index without growing it.
matrix_res::matrix_res() : map_(static_cast<std::size_t>(k_matrix_map_capacity)) {}

matrix_res::~matrix_res() {
  // The transforms hold raw pointers, which the vector's own destructor would not release.
  free_matrices();
  if (work_file_) std::fclose(work_file_);
}

int matrix_res::query_if(const char* name, void** out, int) {
  if (!out) return -1;
  if (name && strcasecmp(name, this->name()) != 0) return -1;
  *out = static_cast<matrix_res_i*>(this);
  return 0;
}

res_item_list* matrix_res::item_list() {
  res_item_list* l = nullptr;
  items(&l);
  return l;
}

void matrix_res::free_matrices() {
  // bias_len_ runs parallel to matrices_, entry for entry, so both are emptied together.
  for (matrix_transform& m : matrices_) free_transform(m);
  matrices_.clear();
  matrices_.shrink_to_fit();
  bias_len_.clear();
}

void matrix_res::set_has_data(bool on) {
  // The "has data" mark is bit 0 of the first flag byte; the other bits are left as they are.
  if (on) flags_[0] |= 1;
  else flags_[0] &= static_cast<unsigned char>(~1u);
}

bool matrix_res::append_copy(const matrix_transform& m, std::int32_t bias_len) {
  // Makes a deep copy, so the caller's buffers may be temporary. Both pointers start null, which
  // lets the failure path below free the copy at whatever step it stopped.
  matrix_transform c{m.size_hint, m.number, m.block_count, m.block_size, nullptr, nullptr};
  // The trailing parentheses clear the records; without them free_transform would read undefined
  // data pointers after a failure midway.
  c.blocks = new (std::nothrow) matrix_block[static_cast<std::size_t>(std::max(m.block_count, 1))]();
  bool ok = c.blocks != nullptr;
  for (std::int32_t b = 0; ok && b < m.block_count; ++b) {
    const std::int32_t n = m.blocks[b].n;
    // A block is n by n: n = 3 gives 9 floats, 36 bytes.
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    c.blocks[b].n = n;
    c.blocks[b].data = alloc_floats(cells);
    ok = c.blocks[b].data != nullptr;
    if (ok && cells) std::memcpy(c.blocks[b].data, m.blocks[b].data, cells * sizeof(float));
  }
  if (ok) {
    c.bias = alloc_floats(static_cast<std::size_t>(bias_len));
    ok = c.bias != nullptr;
    if (ok && bias_len > 0) std::memcpy(c.bias, m.bias, static_cast<std::size_t>(bias_len) * sizeof(float));
  }
  if (!ok) {
    free_transform(c);
    log_error("matrix_res::malloc data fail");
    return false;
  }
  // The vector takes over the pointers of c; c itself must not be freed after this.
  matrices_.push_back(c);
  bias_len_.push_back(bias_len);
  return true;
}

// ---- framework operations --------------------------------------------------------------------

int matrix_res::load(sr_res_cfg* cfg) {
  // clear goes further than unload, so the vector size, the value array and the work file of an
  // earlier load do not carry over.
  clear();
  return sr_res<matrix_res_head>::load(cfg);
}

// Drops the transforms, the map count and the "has data" mark. The vector size, the settings and
// the ids stay, which is what sets it apart from clear and initialise.
int matrix_res::unload() {
  sr_res<matrix_res_head>::unload();
  free_matrices();
  map_count_ = 0;
  set_has_data(false);
  return 0;
}

int matrix_res::clear() {
  unload();
  if (work_file_) std::fclose(work_file_);
  // Reset to null because the destructor closes any file still set here.
  work_file_ = nullptr;
  vector_size_ = 0;
  map_count_ = 0;
  std::fill(std::begin(set_values_), std::end(set_values_), 0.0f);
  return 0;
}

int matrix_res::initialise(std::int32_t vector_size) {
  unload();
  vector_size_ = vector_size;
  // unload only resets the count, so the old entries are wiped here; the image form writes unused
  // slots too.
  std::fill(map_.begin(), map_.end(), matrix_map_entry{});
  set_value_1_ = -1.0f;
  set_value_2_ = 0.0f;
  std::fill(std::begin(set_values_), std::end(set_values_), 0.0f);
  flags_[0] = flags_[1] = 0;
  vek::MutexLock lock(ids_lock_);
  ids_.clear();
  return 0;
}

// ---- memory forms ----------------------------------------------------------------------------

std::int64_t matrix_res::form_size(bool image) {
  // Head, first setting, value array, second setting. The sum is 64 bits wide so that the squared
  // block sizes below are not computed in 32 bits.
  std::int64_t n = static_cast<std::int64_t>(head_.head_length()) + 4 + 4 * k_matrix_set_values + 4;
  // 48 stands for one map entry. save_form writes sizeof(matrix_map_entry) for each, so the two
  // must stay equal or its closing size check fails.
  n += image ? static_cast<std::int64_t>(k_image_state_size) : 24 + 48 * static_cast<std::int64_t>(map_count_);
  for (const matrix_transform& m : matrices_) {
    // The 4 bytes are the transform's word in the zero table. A packed transform with one 3 by 3
    // block and block size 3 takes 4 + 16 + 4 + 36 + 12 = 72 bytes.
    n += 4 + (image ? static_cast<std::int64_t>(sizeof(matrix_transform)) : 16);
    for (std::int32_t b = 0; b < m.block_count; ++b)
      n += (image ? static_cast<std::int64_t>(sizeof(matrix_block)) : 4) +
           4 * static_cast<std::int64_t>(m.blocks[b].n) * m.blocks[b].n;
    n += 4 * static_cast<std::int64_t>(m.block_size) * m.block_count;
  }
  return n;
}

std::int64_t matrix_res::mem_size() { return form_size(false); }
std::int64_t matrix_res::image_size() { return form_size(true); }
int matrix_res::save_to_mem(void* buffer, int* size, int flag) { return save_form(buffer, size, flag, false, "save_to_mem"); }
int matrix_res::save_image(void* buffer, int* size, int flag) { return save_form(buffer, size, flag, true, "save_image"); }
int matrix_res::load_from_mem(const void* buffer, std::int64_t size) { return load_form(buffer, size, false); }
int matrix_res::load_image(const void* buffer, std::int64_t size) { return load_form(buffer, size, true); }

// On entry *size is the room in the buffer; on success it becomes the bytes written. A buffer that
// is too small leaves *size and the buffer untouched.
int matrix_res::save_form(void* buffer, int* size, int flag, bool image, const char* who) {
  if (!flag) return failed();
  if (!buffer || !size) return bad_arg();
  const std::int64_t total = form_size(image);
  if (total > *size) {
    log_error("matrix_res::%s buffer of %d bytes cannot hold the %lld bytes of the set.", who, *size,
              static_cast<long long>(total));
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  const std::size_t hs = head_.head_length();
  // The map capacity is stamped into the head because load_form refuses a form made with a
  // different one. The data size set next covers the whole form, head included.
  put_at<std::int32_t>(head_.record(), k_matrix_head_map_word, k_matrix_map_capacity);
  head_.set_data_size(static_cast<std::int32_t>(total));
  models::byte_writer w(static_cast<unsigned char*>(buffer), static_cast<std::size_t>(total));
  w.put_bytes(head_.record(), hs);
  // Both settings are written twice, here around the array and again in the state that follows.
  // load_form keeps this first pair and ignores the second.
  w.put(set_value_1_);
  w.put_bytes(set_values_, sizeof set_values_);
  w.put(set_value_2_);
  if (image) {
    const image_state st{vector_size_, matrix_count(), map_count_, set_value_1_, set_value_2_,
                         {flags_[0], flags_[1]}, {0, 0}};
    w.put_bytes(&st, sizeof st);
    w.put_bytes(map_.data(), sizeof(matrix_map_entry) * map_.size());
  } else {
    w.put(vector_size_);
    w.put(static_cast<std::int32_t>(matrix_count()));
    w.put(map_count_);
    w.put(set_value_1_);
    w.put(set_value_2_);
    const unsigned char tail[4] = {flags_[0], flags_[1], 0, 0};
    w.put_bytes(tail, 4);
    w.put_bytes(map_.data(), sizeof(matrix_map_entry) * static_cast<std::size_t>(map_count_));
  }
  // One zero word per transform goes ahead of all the transforms; load_form steps over them.
  for (std::size_t i = 0; i < matrices_.size(); ++i) w.put<std::int32_t>(0);
  for (std::size_t i = 0; i < matrices_.size(); ++i) {
    const matrix_transform& m = matrices_[i];
    if (image) {
      // The record is written with its pointers inside. They mean nothing to a reader, and
      // load_form replaces them before use.
      w.put_bytes(&m, sizeof m);
    } else {
      w.put(m.size_hint);
      w.put(m.number);
      w.put(m.block_count);
      w.put(m.block_size);
    }
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      if (image) w.put_bytes(&m.blocks[b], sizeof(matrix_block));
      else w.put(m.blocks[b].n);
      w.put_bytes(m.blocks[b].data, 4 * static_cast<std::size_t>(m.blocks[b].n) * static_cast<std::size_t>(m.blocks[b].n));
    }
    // The form has room for block_size * block_count bias values whatever length is stored. With 3
    // * 2 = 6 wanted and 4 stored, 4 are copied and 2 zeros follow, which keeps the size equal to
    // form_size.
    const std::int64_t want = static_cast<std::int64_t>(m.block_size) * m.block_count;
    const std::int64_t have = std::min<std::int64_t>(want, bias_len_[i]);
    w.put_bytes(m.bias, 4 * static_cast<std::size_t>(have));
    for (std::int64_t k = have; k < want; ++k) w.put(0.0f);
  }
  // Catches any disagreement between the writes above and form_size before success is reported.
  if (!w.ok() || static_cast<std::int64_t>(w.pos()) != total) return failed();
  *size = static_cast<int>(total);
  log_debug("matrix_res::save_to_mem after all total_size is: %d", *size);
  return 0;
}

int matrix_res::load_form(const void* buffer, std::int64_t size, bool image) {
  // The old set is given up before the arguments are checked, so even a null buffer leaves the
  // resource without transforms.
  unload();
  if (!buffer || size < 0) return bad_arg();
  const std::size_t hs = head_.head_length();
  const auto* p = static_cast<const unsigned char*>(buffer);
  // The common exit when the bytes and the layout disagree; transforms already appended in this
  // call are dropped with the rest.
  auto size_mismatch = [&]() {
    unload();
    log_error("matrix_res::load_from_mem Matrix memory size donot equal data size.");
    return conflict();
  };
  // Must come before take_raw and the map word, which read from the head without a bound of their
  // own.
  if (size < static_cast<std::int64_t>(hs)) return size_mismatch();
  head_.take_raw(p, hs);
  if (get_at<std::int32_t>(p, k_matrix_head_map_word) != k_matrix_map_capacity) {
    log_error("matrix_res::load_from_mem MAP size is bigger than the normal.");
    return conflict();
  }
  models::byte_reader r(p + hs, static_cast<std::size_t>(size) - hs);
  // The values go into locals first, and the single r.ok() test below answers for all these reads,
  // so a form that ends early does not alter the settings.
  float v1 = 0, v2 = 0;
  float values[k_matrix_set_values] = {};
  r.take(&v1);
  for (float& v : values) r.take(&v);
  r.take(&v2);
  image_state st{};
  if (image) {
    r.take(&st);
  } else {
    r.take(&st.vector_size);
    r.take(&st.matrix_count);
    r.take(&st.map_count);
    // Three words are passed over: the second copy of the two settings and the four flag bytes.
    std::int32_t skip[3];
    for (std::int32_t& s : skip) r.take(&s);
  }
  if (!r.ok()) return size_mismatch();
  set_value_1_ = v1;
  set_value_2_ = v2;
  std::memcpy(set_values_, values, sizeof values);
  vector_size_ = st.vector_size;
  const std::int64_t map_bytes =
      image ? static_cast<std::int64_t>(sizeof(matrix_map_entry)) * k_matrix_map_capacity
            : static_cast<std::int64_t>(sizeof(matrix_map_entry)) * std::max<std::int64_t>(st.map_count, 0);
  if (st.matrix_count < 0) {
    set_has_data(false);
    log_error("matrix_res::load_from_mem matrix_amount_ is illegal.");
    return conflict();
  }
  // A set without transforms is a valid form. Its map bytes are stepped over rather than stored,
  // so map_count_ stays at the 0 left by unload, but the length must still match exactly.
  if (st.matrix_count == 0) {
    set_has_data(true);
    log_warning("matrix_res::load_from_mem matrix_amount_ is 0.");
    std::string skipped;
    if (!r.take_bytes(&skipped, static_cast<std::size_t>(std::min<std::int64_t>(map_bytes, size))) ||
        static_cast<std::int64_t>(r.pos() + hs) != size)
      return size_mismatch();
    return 0;
  }
  set_has_data(true);
  auto map_error = [&]() {
    unload();
    log_error("matrix_res::load_from_mem MAP size is bigger than the normal.");
    return bad_memory();
  };
  // The count has to stay below the capacity, so a completely full map is refused as well.
  if (st.map_count < 0 || st.map_count >= k_matrix_map_capacity) return map_error();
  const std::int64_t entries = image ? k_matrix_map_capacity : st.map_count;
  for (std::int64_t i = 0; i < entries; ++i) {
    matrix_map_entry e{};
    if (!r.take(&e)) return size_mismatch();
    // The checks apply to the entries in use; an image's spare slots are copied as they come. A
    // used entry needs a class number below the maximum and a zero byte within its name, so that
    // the name can be read as a C string.
    if (i < st.map_count && (e.n < 0 || e.n >= k_matrix_class_max)) return map_error();
    if (i < st.map_count && std::memchr(e.name, 0, k_matrix_name_width) == nullptr) {
      unload();
      log_error("matrix_res::load_from_mem a class name of the map has no end within %zu bytes.", k_matrix_name_width);
      return conflict();
    }
    map_[static_cast<std::size_t>(i)] = e;
  }
  map_count_ = st.map_count;
  const std::size_t left = static_cast<std::size_t>(size) - hs - r.pos();
  // Each transform needs at least its 4-byte word, so 400 bytes left allow 100 transforms at most.
  // This bounds both loops below before a large count can drive them.
  if (left / 4 < static_cast<std::size_t>(st.matrix_count)) return size_mismatch();
  for (std::int32_t i = 0; i < st.matrix_count; ++i) {
    std::int32_t zero;
    r.take(&zero);
  }
  for (std::int32_t i = 0; i < st.matrix_count; ++i) {
    matrix_transform m{};
    if (image) {
      r.take(&m);
    } else {
      r.take(&m.size_hint);
      r.take(&m.number);
      r.take(&m.block_count);
      r.take(&m.block_size);
    }
    if (!r.ok()) return size_mismatch();
    const std::int64_t bias_len = static_cast<std::int64_t>(m.block_size) * m.block_count;
    // The signs are tested separately because two negatives give a harmless-looking product: -3 *
    // -2 = 6. Of the positive pairs, 39 * 1 passes and 20 * 2 = 40 is refused.
    if (m.block_size < 0 || m.block_count < 0 || bias_len >= 40) {
      unload();
      log_error("matrix_res::load_from_mem block_vector_size or block_amount size is bigger than the normal(39/1).");
      return bad_memory();
    }
    // The block size may be 0, so the bias bound above does not bound the count: every block
    // is one of the vector's dimensions and needs its record in the bytes that are left.
    const std::size_t block_record = image ? sizeof(matrix_block) : sizeof(std::int32_t);
    if (m.block_count > k_matrix_block_max ||
        (static_cast<std::size_t>(size) - hs - r.pos()) / block_record < static_cast<std::size_t>(m.block_count)) {
      unload();
      log_error("matrix_res::load_from_mem a transform of %d blocks is outside the format or the data.", m.block_count);
      return conflict();
    }
    std::vector<matrix_block> recs(static_cast<std::size_t>(m.block_count));
    // cells owns the floats and recs points into them. Both are sized before the loop, so the
    // inner buffers stay where the records expect them until append_copy has copied everything.
    std::vector<std::vector<float>> cells(static_cast<std::size_t>(m.block_count));
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      matrix_block blk{};
      if (image) r.take(&blk);
      else r.take(&blk.n);
      if (!r.ok() || blk.n < 0) return size_mismatch();
      const std::size_t count = static_cast<std::size_t>(blk.n) * static_cast<std::size_t>(blk.n);
      // Checked before the resize, so the memory requested cannot exceed the bytes at hand.
      // Dividing the remainder avoids multiplying the count: n = 100000 would need 40 billion
      // bytes left.
      if ((static_cast<std::size_t>(size) - hs - r.pos()) / 4 < count) return size_mismatch();
      cells[static_cast<std::size_t>(b)].resize(count);
      for (float& c : cells[static_cast<std::size_t>(b)]) r.take(&c);
      recs[static_cast<std::size_t>(b)] = {blk.n, cells[static_cast<std::size_t>(b)].data()};
    }
    std::vector<float> bias(static_cast<std::size_t>(bias_len));
    for (float& c : bias) r.take(&c);
    if (!r.ok()) return size_mismatch();
    // Any pointers that came in with an image record are overwritten here; append_copy must see
    // these local buffers instead.
    m.blocks = recs.data();
    m.bias = bias.data();
    if (!append_copy(m, static_cast<std::int32_t>(bias_len))) {
      unload();
      return failed();
    }
  }
  // Bytes left over are an error too, even though every transform was read.
  if (static_cast<std::int64_t>(r.pos() + hs) != size) return size_mismatch();
  set_has_data(true);
  set_data_loaded(true);
  return 0;
}

int matrix_res::LoadFromMemory(const void* data, std::int64_t size, bool) { return load_from_mem(data, size); }

// The flag is fixed at 1 because save_form refuses 0.
int matrix_res::SaveToMemory(void* buffer, int* size, bool) { return save_to_mem(buffer, size, 1); }

// ---- binary file -----------------------------------------------------------------------------

int matrix_res::LoadFromBinaryFile(const char* path, bool) { return LoadMatrixSet(path); }

int matrix_res::LoadMatrixSet(const char* path) {
  std::FILE* f = path && *path ? res_fopen(path, "rb") : nullptr;
  if (!f) {
    log_error("matrix_res::LoadMatrixSet Cannot open the Matrix binarry file %s to load Matrixt Set data",
              path ? path : "");
    return read_failed();
  }
  // One byte more than the limit is requested, so a file that is too long shows up as got above
  // the maximum, without asking for its size.
  std::vector<unsigned char> buf(k_matrix_form_max + 1, 0);
  const std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  if (got > k_matrix_form_max) {
    log_error("matrix_res::LoadMatrixSet the file %s is longer than %zu bytes.", path, k_matrix_form_max);
    return conflict();
  }
  return load_from_mem(buf.data(), static_cast<std::int64_t>(got));
}

int matrix_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("matrix_res::SaveToBinaryFile The file name is NULL or empty.");
    return read_failed();
  }
  // Measured before the file is opened, so a set beyond the limit does not truncate an existing
  // file. LoadMatrixSet applies the same limit.
  const std::int64_t total = mem_size();
  if (total > static_cast<std::int64_t>(k_matrix_form_max)) {
    log_error("matrix_res::SaveToBinaryFile the set needs %lld bytes, more than %zu.", static_cast<long long>(total),
              k_matrix_form_max);
    return conflict();
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("COResource::SaveToBinaryFile Cannot open the file %s to write.", path);
    return read_failed();
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(total), 0);
  int size = static_cast<int>(total);
  const int rc = save_to_mem(buf.data(), &size, 1);
  bool ok = true;
  if (rc == 0) {
    head_.set_data_size(size);
    ok = std::fwrite(buf.data(), 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size);
  } else {
    log_error("matrix_res::SaveToBinaryFile Save MatrixSet infot to memory failed.");
  }
  // The file is closed on both paths before rc is looked at, and a failed flush counts as a failed
  // write.
  ok = std::fclose(f) == 0 && ok;
  if (rc != 0) return rc;
  if (!ok) {
    log_error("matrix_res::SaveToBinaryFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

// ---- settings and ids ------------------------------------------------------------------------

void matrix_res::set_set_value_1(float v) {
  set_value_1_ = v;
  // A setting alone marks the resource as holding data, even with no transforms.
  set_has_data(true);
}
void matrix_res::set_set_value_2(float v) {
  set_value_2_ = v;
  set_has_data(true);
}
void matrix_res::set_set_values(const float* values) {
  // A null pointer changes nothing; otherwise the caller must supply as many floats as set_values_
  // holds.
  if (!values) return;
  std::memcpy(set_values_, values, sizeof set_values_);
  set_has_data(true);
}

int matrix_res::add_id(std::int32_t id) {
  vek::MutexLock lock(ids_lock_);
  ids_.insert(id);
  return 0;
}
int matrix_res::remove_id(std::int32_t id) {
  vek::MutexLock lock(ids_lock_);
  // Removing from an empty set counts as success, while an id unknown to a non-empty set is a
  // failure: with 5 as the only id, removing 7 fails, but after 5 is removed the same call returns
  // 0.
  if (ids_.empty()) return 0;
  if (ids_.erase(id) == 0) return failed();
  return 0;
}
int matrix_res::id_count() {
  // The count holds for the moment of the lock; another thread may change it before the caller
  // uses it.
  vek::MutexLock lock(ids_lock_);
  return static_cast<int>(ids_.size());
}

}  // namespace sres
