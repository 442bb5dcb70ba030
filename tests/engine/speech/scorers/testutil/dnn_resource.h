#pragma once
// Tests only: a DNN weight resource ("dbn_res", text form) over a seeded network of tools/dnnblob
// in a scratch folder, and the build's netcalc loaded through a binding of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/mlp_lib.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/dnnblob/dnnblob.h"

namespace dnn_test {

// The network of the acceptance: F = 39, W = 11, two sigmoid layers of 64, 20 outputs.
inline dnnblob::net_options standard_options(int type = 0, std::uint32_t seed = 5) {
  dnnblob::net_options o;
  o.seed = seed;
  o.type = type;
  o.sizes = {64, 64, 20};
  return o;
}

struct dnn_resource {
  testutil::ScratchDir dir{"/tmp/vek_dnn_XXXXXX"};
  dnnblob::net_desc net;
  dnnblob::resource_files files;
  sres::dbn_res res;

  explicit dnn_resource(const dnnblob::net_options& o = standard_options(), const std::string& name = "mlp_dnn",
                        int mutil_frame = 1)
      : net(dnnblob::make_net(o)) {
    EXPECT_TRUE(dnnblob::write_resource(dir.path(), dir.path(), name, net, mutil_frame, &files));
    EXPECT_EQ(res.LoadFromTextFile((dir / (name + ".txt")).c_str(), true), 0);
    res.set_name(name.c_str());
    res.set_type(27);
  }
  dnn_resource(const dnn_resource&) = delete;
  dnn_resource& operator=(const dnn_resource&) = delete;
  sres::dbn_res_i* get() { return &res; }
};

// The build's libnetcalc.so, loaded once for the test program.
inline mlp_ns::mlp_lib& built_netcalc() {
  static mlp_ns::mlp_lib lib;
  static bool opened = false;
  if (!opened) {
    lib.open(VEK_ENGINE_HOME "/bin");
    opened = true;
  }
  return lib;
}

}  // namespace dnn_test
