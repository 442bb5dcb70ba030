#include "engine/res/models/cart_res.h"

#include <cstdlib>
#include <vector>

#include "engine/res/models/item_list.h"
#include "engine/res/models/text_util.h"

namespace sres {

using models::get_at;
using models::put_at;

const char* const cart_operators[6] = {">=", ">", "<=", "<", "!=", "=="};

namespace {

int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }

struct cond_t {
  std::string name;
  float threshold = 0;
  std::int32_t op = 0;
};
struct path_t {
  std::string leaf;
  std::vector<cond_t> conds;
};
struct entry_t {
  std::string name;
  float weight = 0;
};

std::vector<std::string> split_any(const std::string& s, const char* seps) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t j = s.find_first_of(seps, i);
    const std::string piece = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (!piece.empty()) out.push_back(piece);
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

void put_text(unsigned char* p, std::size_t off, const std::string& s) { std::memcpy(p + off, s.c_str(), s.size() + 1); }

}  // namespace

int cart_res::path_count() { return get_at<std::int32_t>(head_.record(), cart_off::head_paths); }
int cart_res::model_count() { return get_at<std::int32_t>(head_.record(), cart_off::head_models); }
const void* cart_res::models() {
  return image_ ? image_ + static_cast<std::size_t>(path_count()) * cart_off::path : nullptr;
}

int cart_res::FreeItems() {
  res_item_list* l = nullptr;
  items(&l);
  for (res_item_node* n = l->first; n; n = n->next) n->item = nullptr;
  std::free(image_);
  image_ = nullptr;
  image_size_ = 0;
  return 0;
}

int cart_res::ClearItems() {
  cart_res::FreeItems();
  return sr_res_t::ClearItems();
}

int cart_res::load_from_text_content(const char* text) {
  if (!text || !*text) return scom::ret_code(scom::ec::invalid_arg);
  const std::string all(text);
  std::size_t mark = all.find("LR1:");
  if (mark == std::string::npos) {
    log_error("sres::cart_res::load_from_text_content the model marker LR1: is missing.");
    return conflict();
  }
  std::vector<path_t> paths;
  for (const std::string& line : split_any(all.substr(0, mark), "\r\n")) {
    const std::vector<std::string> parts = split_any(line, "|\t");
    if (parts.empty()) continue;
    path_t p;
    p.leaf = parts.back();
    res_trim(p.leaf);
    if (p.leaf.size() >= cart_off::text_width || parts.size() - 1 > static_cast<std::size_t>(cart_off::max_slots)) {
      log_error("sres::cart_res::load_from_text_content parse_rule failed！ line \"%s\" is outside the format.",
                line.c_str());
      return conflict();
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::vector<std::string> pieces = split_any(parts[i], "><=!");
      int op = -1;
      for (int k = 0; k < 6 && op < 0; ++k)
        if (parts[i].find(cart_operators[k]) != std::string::npos) op = k;
      cond_t c;
      if (pieces.size() >= 2) {
        c.name = pieces.front();
        res_trim(c.name);
      }
      if (op < 0 || pieces.size() < 2 || c.name.empty() || c.name.size() >= cart_off::text_width) {
        log_error("sres::cart_res::load_from_text_content parse_rule failed！ condition \"%s\" in line \"%s\".",
                  parts[i].c_str(), line.c_str());
        return conflict();
      }
      c.threshold = static_cast<float>(std::atof(pieces.back().c_str()));
      c.op = op;
      p.conds.push_back(c);
    }
    paths.push_back(std::move(p));
  }
  std::vector<std::vector<entry_t>> models;
  for (int k = 2;; ++k) {
    const std::string this_mark = "LR" + std::to_string(k - 1) + ":";
    const std::string next_mark = "LR" + std::to_string(k) + ":";
    const std::size_t begin = mark + this_mark.size();
    const std::size_t next = all.find(next_mark, begin);
    std::vector<entry_t> entries;
    for (const std::string& line : split_any(all.substr(begin, next == std::string::npos ? std::string::npos : next - begin), "\r\n")) {
      const std::vector<std::string> parts = split_any(line, "\t ");
      if (parts.empty()) continue;
      if (parts.size() != 2) break;
      if (parts[0].size() >= cart_off::text_width || entries.size() == static_cast<std::size_t>(cart_off::max_slots)) {
        log_error("sres::cart_res::load_from_text_content model line \"%s\" is outside the format.", line.c_str());
        return conflict();
      }
      entries.push_back({parts[0], static_cast<float>(std::atof(parts[1].c_str()))});
    }
    models.push_back(std::move(entries));
    if (models.size() > 50)
      log_error("sres::cart_res::load_from_text_content The LR count is %d, it's too lager ", static_cast<int>(models.size()));
    if (next == std::string::npos) break;
    mark = next;
  }
  std::size_t conds = 0, entries = 0;
  for (const auto& p : paths) conds += p.conds.size();
  for (const auto& m : models) entries += m.size();
  const std::size_t size = paths.size() * cart_off::path + conds * cart_off::cond + models.size() * cart_off::model +
                           entries * cart_off::entry;
  auto* image = static_cast<unsigned char*>(std::calloc(1, size > 0 ? size : 1));
  if (!image) return scom::ret_code(scom::ec::alloc_failed);
  ClearItems();
  image_ = image;
  image_size_ = size;
  std::size_t rep = paths.size() * cart_off::path + models.size() * cart_off::model;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    unsigned char* r = image_ + i * cart_off::path;
    put_text(r, cart_off::path_leaf, paths[i].leaf);
    for (std::size_t c = 0; c < paths[i].conds.size(); ++c) {
      unsigned char* cr = r + cart_off::path_conds + c * cart_off::cond;
      put_text(cr, cart_off::cond_name, paths[i].conds[c].name);
      put_at(cr, cart_off::cond_threshold, paths[i].conds[c].threshold);
      put_at(cr, cart_off::cond_op, paths[i].conds[c].op);
      std::memcpy(image_ + rep, cr, cart_off::cond);
      rep += cart_off::cond;
    }
    put_at(r, cart_off::path_count, static_cast<std::int32_t>(paths[i].conds.size()));
  }
  for (std::size_t k = 0; k < models.size(); ++k) {
    unsigned char* r = image_ + paths.size() * cart_off::path + k * cart_off::model;
    put_text(r, cart_off::model_name, "LR" + std::to_string(k + 1));
    for (std::size_t e = 0; e < models[k].size(); ++e) {
      unsigned char* er = r + cart_off::model_entries + e * cart_off::entry;
      put_text(er, cart_off::entry_name, models[k][e].name);
      put_at(er, cart_off::entry_weight, models[k][e].weight);
      std::memcpy(image_ + rep, er, cart_off::entry);
      rep += cart_off::entry;
    }
    put_at(r, cart_off::model_count, static_cast<std::int32_t>(models[k].size()));
    append_item(r, &models::item_in_block);
  }
  put_at(head_.record(), cart_off::head_paths, static_cast<std::int32_t>(paths.size()));
  put_at(head_.record(), cart_off::head_models, static_cast<std::int32_t>(models.size()));
  head_.set_data_size(static_cast<std::int32_t>(size));
  set_data_loaded(true);
  return 0;
}

int cart_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("cart_res::LoadFromTextFile The input file name is NULL or empty!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (read_head) {
    const int rc = head_.read_txt(path);
    if (rc != 0) {
      log_error("cart_res::LoadFromTextFile Cannot read text file head.");
      return rc;
    }
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("cart_res::LoadFromTextFile Canot open the file %s to read.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  find_data_section(f);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return load_from_text_content(text.c_str());
}

int cart_res::LoadFromBinaryFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("cart_res::LoadFromBinaryFile The input file name is NULL or empty!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("cart_res::LoadFromBinaryFile Canot open the file %s to read.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  const std::int64_t size = res_file_size(path);
  if (size <= 1023) {
    std::fclose(f);
    log_error("cart_res::LoadFromBinaryFile file size is too short.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(size));
  const bool ok = std::fread(buf.data(), 1, buf.size(), f) == buf.size();
  std::fclose(f);
  if (!ok) return scom::ret_code(scom::ec::read_file);
  const int rc = LoadFromMemory(buf.data(), size, read_head);
  if (rc != 0) log_error("cart_res::LoadFromBinaryFile file %s is damaged.", path);
  return rc;
}

int cart_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  if (!data) {
    log_error("cart_res::LoadFromMemory The resource point is NULL.");
    return scom::ret_code(scom::ec::null_pointer);
  }
  const std::size_t hs = head_.head_length();
  if (size < static_cast<std::int64_t>(hs)) return conflict();
  const auto* p = static_cast<const unsigned char*>(data);
  const std::int32_t np = get_at<std::int32_t>(p, cart_off::head_paths);
  const std::int32_t nm = get_at<std::int32_t>(p, cart_off::head_models);
  const std::size_t body = static_cast<std::size_t>(size) - hs;
  auto damaged = [&](const char* what) {
    log_error("cart_res::LoadFromMemory construct resource failed. %s", what);
    return conflict();
  };
  if (np < 0 || nm < 0) return damaged("negative counts");
  const std::size_t base = static_cast<std::size_t>(np) * cart_off::path + static_cast<std::size_t>(nm) * cart_off::model;
  if (base > body) {
    log_error("cart_res::LoadFromMemory construct resource failed.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  // Counts and the repeated areas are checked before anything is kept.
  std::size_t rep = base;
  for (std::int32_t i = 0; i < np; ++i) {
    const std::int32_t c = get_at<std::int32_t>(p + hs + i * cart_off::path, cart_off::path_count);
    if (c < 0 || c > cart_off::max_slots) return damaged("a path's condition count is outside 0 to 64");
    rep += static_cast<std::size_t>(c) * cart_off::cond;
  }
  for (std::int32_t k = 0; k < nm; ++k) {
    const std::int32_t c =
        get_at<std::int32_t>(p + hs + np * cart_off::path + k * cart_off::model, cart_off::model_count);
    if (c < 0 || c > cart_off::max_slots) return damaged("a model's entry count is outside 0 to 64");
    rep += static_cast<std::size_t>(c) * cart_off::entry;
  }
  if (rep > body) return damaged("the repeated conditions and entries lie outside the image");
  auto* image = static_cast<unsigned char*>(std::malloc(body > 0 ? body : 1));
  if (!image) return scom::ret_code(scom::ec::alloc_failed);
  std::memcpy(image, p + hs, body);
  ClearItems();
  head_.take_raw(p, hs);
  image_ = image;
  image_size_ = body;
  std::size_t at = base;
  for (std::int32_t i = 0; i < np; ++i) {
    unsigned char* r = image_ + i * cart_off::path;
    r[cart_off::path_leaf + cart_off::text_width - 1] = 0;
    const std::int32_t c = get_at<std::int32_t>(r, cart_off::path_count);
    for (std::int32_t j = 0; j < c; ++j, at += cart_off::cond) {
      unsigned char* cr = r + cart_off::path_conds + j * cart_off::cond;
      std::memcpy(cr, image_ + at, cart_off::cond);
      cr[cart_off::cond_name + cart_off::text_width - 1] = 0;
      const std::int32_t op = get_at<std::int32_t>(cr, cart_off::cond_op);
      if (op < 0 || op > 5) {
        ClearItems();
        return damaged("an operator outside the table");
      }
    }
  }
  for (std::int32_t k = 0; k < nm; ++k) {
    unsigned char* r = image_ + np * cart_off::path + k * cart_off::model;
    r[cart_off::model_name + cart_off::model_name_width - 1] = 0;
    const std::int32_t c = get_at<std::int32_t>(r, cart_off::model_count);
    for (std::int32_t e = 0; e < c; ++e) r[cart_off::model_entries + e * cart_off::entry + cart_off::text_width - 1] = 0;
    append_item(r, &models::item_in_block);
  }
  set_data_loaded(true);
  return 0;
}

int cart_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("cart_res::SaveToBinaryFile The file name is NULL or empty.");
    return scom::ret_code(scom::ec::read_file);
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("cart_res::SaveToBinaryFile Cannot open the file %s to write.", path);
    return scom::ret_code(scom::ec::read_file);
  }
  head_.set_data_size(static_cast<std::int32_t>(image_size_));
  const std::size_t hs = head_.head_length();
  bool ok = std::fwrite(head_.record(), 1, hs, f) == hs;
  if (image_size_) ok = std::fwrite(image_, 1, image_size_, f) == image_size_ && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return scom::ret_code(scom::ec::write_file);
  return 0;
}

int cart_res::SaveToText(char* buffer, int* size, int) {
  if (!buffer || !size || *size < 0) return scom::ret_code(scom::ec::invalid_arg);
  std::string t;
  char num[64];
  const int np = image_ ? path_count() : 0, nm = image_ ? model_count() : 0;
  for (int i = 0; i < np; ++i) {
    const unsigned char* r = image_ + static_cast<std::size_t>(i) * cart_off::path;
    const int c = get_at<std::int32_t>(r, cart_off::path_count);
    for (int j = 0; j < c; ++j) {
      const unsigned char* cr = r + cart_off::path_conds + static_cast<std::size_t>(j) * cart_off::cond;
      std::snprintf(num, sizeof num, "%f", get_at<float>(cr, cart_off::cond_threshold));
      t += (j ? "|" : "") + std::string(reinterpret_cast<const char*>(cr)) + cart_operators[get_at<std::int32_t>(cr, cart_off::cond_op)] + num;
    }
    t += "\t" + std::string(reinterpret_cast<const char*>(r)) + "\n";
  }
  for (int k = 0; k < nm; ++k) {
    const unsigned char* r = image_ + static_cast<std::size_t>(np) * cart_off::path + static_cast<std::size_t>(k) * cart_off::model;
    t += std::string(reinterpret_cast<const char*>(r)) + ":\n";
    const int c = get_at<std::int32_t>(r, cart_off::model_count);
    for (int e = 0; e < c; ++e) {
      const unsigned char* er = r + cart_off::model_entries + static_cast<std::size_t>(e) * cart_off::entry;
      std::snprintf(num, sizeof num, "%f", get_at<float>(er, cart_off::entry_weight));
      t += std::string(reinterpret_cast<const char*>(er)) + "\t" + num + "\n";
    }
  }
  if (t.size() > static_cast<std::size_t>(*size)) {
    log_error("cost_weight_res::SaveToText the buf is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  std::memcpy(buffer, t.data(), t.size());
  *size = static_cast<int>(t.size());
  return 0;
}

}  // namespace sres
