// lumbra_bench_peer: segyio's C library doing a batch command's work as a whole process, so that
// the benchmark can time start-up and exit on both sides.
//
//   lumbra_bench_peer open FILE            trace count from the binary header and the file size
//   lumbra_bench_peer scan FILE BYTE OUT   the 4-byte field at BYTE of every header, one per line
//   lumbra_bench_peer saveas FILE OUT      every trace converted to IEEE samples into a new file
//
// The benchmark starts these (and the batch program) through lumbra_measure, which times them.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "segyio_peer.h"

int main(int argc, char** argv) {
  using namespace lumbra::bench;
  try {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "open" && argc == 3) {
      std::printf("%lld\n", static_cast<long long>(peerOpen(argv[2])));
      return 0;
    }
    if (what == "scan" && argc == 5) {
      const std::vector<int> values = peerHeaderValues(argv[2], std::atoi(argv[3]));
      std::FILE* out = std::fopen(argv[4], "w");
      if (!out) return 1;
      for (const int v : values) std::fprintf(out, "%d\n", v);
      return std::fclose(out) == 0 ? 0 : 1;
    }
    if (what == "saveas" && argc == 4) {
      peerSaveAsIeee(argv[2], argv[3]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumbra_bench_peer: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: lumbra_bench_peer open FILE | scan FILE BYTE OUT | saveas FILE OUT\n");
  return 2;
}
