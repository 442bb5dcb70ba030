// The toolkit's tensors read from a safetensors file written here: each refusal naming the file
// and the tensor, F16, BF16 and unaligned F32 widened to the values stored, a reader that reads
// in place only refusing them, the names taken, the linear and norm binding, and the finite-value
// check of every float dtype.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/xfmr/bound_weights.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/xfmr/tensor_reader.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Builds small safetensors files from lists of named tensors, writes them to a scratch directory
// and opens them through the fixture. The tests lay a tensor_reader with different settings over
// that one file, ask for tensors by name and shape, and compare the returned pointer, the values
// and the error text. The byte helpers fix both the stored values and where each tensor lands, so
// the alignment checks depend on the exact names, dtypes and order in a list. The last test passes
// the file itself to not_finite_tensor, with no reader between.
struct stored {
  std::string name, dtype;
  std::vector<std::int64_t> shape;
  std::string bytes;
};

// Copies the floats in the host's byte order; the format is little-endian, so this relies on a
// little-endian host.
std::string f32_bytes(const std::vector<float>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4); }

// Values an F16 (and a BF16) holds exactly, as 16-bit words: 1.5, -2, 0.25, 3.
std::string half_bytes(bool bf) {
  // The two formats share the word 0xc000 for -2 but differ on the rest, so reading one as the
  // other fails the comparison.
  const std::uint16_t f16[] = {0x3e00, 0xc000, 0x3400, 0x4200}, bf16[] = {0x3fc0, 0xc000, 0x3e80, 0x4040};
  return std::string(reinterpret_cast<const char*>(bf ? bf16 : f16), 8);
}

// A safetensors file of the tensors in the order given (data offsets as they fall).
std::string file_bytes(const std::vector<stored>& tensors) {
  std::string header = "{", data;
  for (const stored& t : tensors) {
    std::string shape = "[";
    for (std::size_t i = 0; i < t.shape.size(); ++i) shape += (i ? "," : "") + std::to_string(t.shape[i]);
    // Offsets count from the start of the data, not of the file. A 24-byte tensor followed by a
    // 12-byte one gets [0,24] and [24,36]; the comma is left out while the header is still the
    // lone brace.
    header += (header.size() > 1 ? "," : "") + ("\"" + t.name + "\":{\"dtype\":\"" + t.dtype + "\",\"shape\":" + shape +
                                                "],\"data_offsets\":[" + std::to_string(data.size()) + "," +
                                                std::to_string(data.size() + t.bytes.size()) + "]}");
    data += t.bytes;
  }
  header += "}";
  std::string out(8, '\0');
  // The file opens with the header's length as eight little-endian bytes. The header is not
  // padded, so its length decides the alignment of the data after it.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((static_cast<std::uint64_t>(header.size()) >> (8 * i)) & 0xff);
  return out + header + data;
}

class TensorReader : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves the function with a plain return.
  void open(const std::vector<stored>& tensors) {
    const std::string path = dir_ / "model.safetensors";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // open reads them.
    std::ofstream(path, std::ios::binary) << file_bytes(tensors);
    std::string error;
    ASSERT_TRUE(file_.open(path, &error)) << error;
  }

  // Declared before file_, so the opened file is destroyed before the directory that holds it.
  testutil::ScratchDir dir_{"/tmp/xfmr_tensorsXXXXXX"};
  xfmr::safetensors_file file_;
};

TEST_F(TensorReader, RefusesATensorNamingTheFileAndWhatIsWrong) {
  open({{"a.weight", "F32", {2, 2}, f32_bytes({1, 2, 3, 4})}, {"a.bias", "I32", {2}, std::string(8, '\0')}});
  // The shape [4] holds as many elements as [2, 2] and is still refused: the dimensions are
  // compared, not the count.
  struct row {
    const char* name;
    std::vector<std::int64_t> shape;
    const char* says;
  } rows[] = {
      {"b.weight", {2, 2}, "weights.bin: no tensor b.weight"},
      {"a.weight", {4}, "weights.bin: tensor a.weight has the shape [2, 2]; the config gives [4]"},
      {"a.weight", {2, 2, 1}, "has the shape [2, 2]; the config gives [2, 2, 1]"},
      {"a.bias", {2}, "weights.bin: tensor a.bias has the dtype I32; only F32, F16 and BF16 are read"},
  };
  xfmr::tensor_reader reader(file_, {"weights.bin", true, 4});
  for (const row& r : rows) {
    std::string error;
    EXPECT_EQ(reader.f32(r.name, r.shape, &error), nullptr) << r.says;
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
  }
  // A refused tensor is not recorded as taken.
  EXPECT_TRUE(reader.taken().empty());
  std::string error;
  // This header is 124 bytes long, so with the 8 length bytes the data starts at offset 132, a
  // multiple of 4. A name one letter longer would move the tensor off the boundary, and the
  // in-place check below would fail.
  const float* w = reader.f32("a.weight", {2, 2}, &error);
  ASSERT_NE(w, nullptr) << error;
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(w), file_.data(*file_.find("a.weight")));  // in place
  EXPECT_EQ(w[3], 4.0f);
  EXPECT_EQ(reader.taken(), std::set<std::string>{"a.weight"});
}

TEST_F(TensorReader, WidensHalvesAndRealignsWhereItMayAndOnlyReadsInPlaceWhereNot) {
  // A 2-byte tensor first, so that the F32 one after it lies off its 4-byte boundary.
  open({{"h16", "F16", {4}, half_bytes(false)},
        {"odd", "BF16", {1}, std::string("\x80\x3f", 2)},  // 1.0
        {"f32", "F32", {2, 2}, f32_bytes({1.5f, -2, 0.25f, 3})},
        {"b16", "BF16", {2, 2}, half_bytes(true)}});
  // The data starts at offset 240 here, and the 8 + 2 bytes before f32 put it at 250, two past a
  // multiple of 4. Without this the realigning path would go untested.
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(file_.data(*file_.find("f32"))) % 4, 0u);
  const std::vector<float> want = {1.5f, -2, 0.25f, 3};
  xfmr::tensor_reader widen(file_, {});
  for (const char* name : {"h16", "f32", "b16"}) {
    const std::vector<std::int64_t> shape = std::string(name) == "h16" ? std::vector<std::int64_t>{4}
                                                                        : std::vector<std::int64_t>{2, 2};
    std::string error;
    const float* v = widen.f32(name, shape, &error);
    ASSERT_NE(v, nullptr) << name << ": " << error;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v) % alignof(float), 0u) << name;
    EXPECT_EQ(std::vector<float>(v, v + 4), want) << name;
  }
  // With the flag false the reader refuses f32 for its alignment and b16 for its dtype, and gives
  // the same message for both.
  xfmr::tensor_reader in_place(file_, {"the staged weights", false, 64});
  for (const char* name : {"f32", "b16"}) {
    std::string error;
    EXPECT_EQ(in_place.f32(name, {2, 2}, &error), nullptr) << name;
    EXPECT_NE(error.find(std::string("the staged weights: tensor ") + name + " is not F32 [2, 2] on a 64-byte boundary"),
              std::string::npos)
        << error;
  }
}

TEST_F(TensorReader, BindsALinearLayerAndANormAndStopsAtTheFirstTensorRefused) {
  open({{"fc.weight", "F32", {3, 2}, f32_bytes({1, 2, 3, 4, 5, 6})},
        {"fc.bias", "F32", {3}, f32_bytes({7, 8, 9})},
        {"ln.weight", "F32", {2}, f32_bytes({1, 1})},
        {"ln.bias", "F32", {3}, f32_bytes({0, 0, 0})}});
  xfmr::tensor_reader reader(file_, {});
  std::string error;
  xfmr::linear_params fc;
  ASSERT_TRUE(xfmr::bind_linear(reader, "fc", 3, 2, &fc, &error)) << error;
  EXPECT_EQ(fc.out, 3);
  EXPECT_EQ(fc.in, 2);
  // The weights are row by row, out x in, so index 5 is the last input of the third output.
  EXPECT_EQ(fc.w[5], 6.0f);
  EXPECT_EQ(fc.b[2], 9.0f);
  xfmr::linear_params wrong;
  // Swapping the sizes keeps the six elements, so the shape alone causes the refusal. The weight
  // is checked before the bias and is the one named.
  EXPECT_FALSE(xfmr::bind_linear(reader, "fc", 2, 3, &wrong, &error));
  EXPECT_NE(error.find("fc.weight has the shape [3, 2]; the config gives [2, 3]"), std::string::npos) << error;
  xfmr::norm_params ln;
  EXPECT_FALSE(xfmr::bind_norm(reader, "ln", 2, &ln, &error));  // its bias is one too long
  EXPECT_NE(error.find("ln.bias has the shape [3]; the config gives [2]"), std::string::npos) << error;
  EXPECT_FALSE(xfmr::bind_norm(reader, "none", 2, &ln, &error));
  EXPECT_NE(error.find("no tensor none.weight"), std::string::npos) << error;
}

TEST_F(TensorReader, FindsTheFirstValueThatIsNotFiniteInEveryFloatDtype) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* what;
    stored bad;
    const char* says;  // empty: every value finite
  } rows[] = {
      {"finite values of each dtype", {"h", "F16", {4}, half_bytes(false)}, ""},
      {"an F32 infinity", {"w", "F32", {3}, f32_bytes({0, 1, inf})}, "tensor w holds a value that is not a finite number (element 2)"},
      {"an F32 NaN", {"w", "F32", {2}, f32_bytes({nan, 1})}, "(element 0)"},
      {"an F16 infinity", {"h", "F16", {2}, std::string("\x00\x3c\x00\x7c", 4)}, "tensor h holds a value that is not a finite number (element 1)"},
      {"a BF16 NaN", {"b", "BF16", {2}, std::string("\xc0\x7f\x80\x3f", 4)}, "tensor b holds a value that is not a finite number (element 0)"},
      {"integers are not looked at", {"i", "I32", {1}, std::string("\xff\xff\x80\x7f", 4)}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    xfmr::safetensors_file fresh;
    // Each row starts from a new file object in place of the one opened for the row before.
    file_ = std::move(fresh);
    // A finite tensor comes first, so the element number in the message must count from the start
    // of the bad tensor, not of the data.
    open({{"ok", "BF16", {4}, half_bytes(true)}, r.bad});
    const std::string why = xfmr::not_finite_tensor(file_);
    if (*r.says == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(r.says), std::string::npos) << why;
      EXPECT_NE(why.find("the weights are damaged"), std::string::npos) << why;
    }
  }
}

}  // namespace
