#pragma once
// Fixture builders for the neural-network weight resources.
//
// A weight blob: u16 descriptor offset at 0, the tag "norvane" with its NUL at 44, the 13,400-byte
// descriptor (model type at 16, variable count at 48, rows at 84, cols at 596, names char[64] at
// 1108, element type names char[8] at 9300), then the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netblob {

struct var {
  std::string name;
  std::int32_t rows, cols;
  std::string type;
};

struct blob_options {
  bool tag = true;
  std::string model = "MLP_RES_UBRNN";
  std::uint16_t descriptor_offset = 64;
};

// A blob of the given variables and payload bytes.
std::string make_blob(const std::vector<var>& vars, const std::string& payload, const blob_options& opt = {});

// A run of payload bytes with what it holds. Float variables ("mean", "var", "pri") hold the
// floats base + index / 4 (base 1, 100, 200); every other section is filled with its own byte.
struct section {
  std::string what;  // e.g. "mean", "block1.in2", "block1.in2.rows", "block3.proj", "dense2.bias"
  std::size_t offset;
  std::size_t size;
  unsigned char fill;
};

// A network of two LSTM layers with projection (fea_dim 40, three frames per input row: 120
// input rows, biases of 4 x 100 columns), the forward half, the backward half (biases of 20
// columns, no gate split) unless backward is false, two feed-forward layers and the output layer;
// the payload holds every weight in the order and shape the online resource reads.
struct fixture {
  std::vector<var> vars;
  std::string payload;
  std::vector<section> sections;
  const section* find(const std::string& what) const;
  std::string blob(const blob_options& opt = {}) const { return make_blob(vars, payload, opt); }
};
fixture network_fixture(bool backward = true);

// The trvd id file: one "name index" line per name, indices from 0.
std::string trvd_id_text(const std::vector<std::string>& names);

// The dbn id file: one "name id value" line per row.
struct dbn_row {
  std::string name;
  int id;
  float value;
};
std::string dbn_id_text(const std::vector<dbn_row>& rows);

// A text resource file: the magic line, "[head]" with name, res_type and the given "key = value"
// lines, then "[data]".
std::string weight_res_text(const std::string& name, int res_type, const std::vector<std::string>& head_lines);

}  // namespace netblob
