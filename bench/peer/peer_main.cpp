// lumbra_bench_peer: segyio's C library doing a batch command's work as a whole process, so that
// the benchmark can time start-up and exit on both sides.
//
//   lumbra_bench_peer open FILE            trace count from the binary header and the file size
//   lumbra_bench_peer scan FILE BYTE OUT   the 4-byte field at BYTE of every header, one per line
//   lumbra_bench_peer saveas FILE OUT      every trace converted to IEEE samples into a new file
//   lumbra_bench_peer run OUT PROGRAM ARGS... runs PROGRAM with its standard output into OUT and
//                                          prints its wall time (ms), peak resident size (KiB) and
//                                          wait status. The benchmark starts commands through this
//                                          small process: a child forked from the benchmark itself
//                                          would count the benchmark's own memory as its peak.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    if (what == "run" && argc >= 4) {
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = ::fork();
      if (pid < 0) return 1;
      if (pid == 0) {
        const int o = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open("/dev/null", O_WRONLY);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        ::execv(argv[3], argv + 3);
        ::_exit(127);
      }
      int status = 0;
      rusage usage{};
      if (::wait4(pid, &status, 0, &usage) != pid) return 1;
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%.3f %ld %d\n", ms, static_cast<long>(usage.ru_maxrss), status);
      return 0;
    }
    if (what == "saveas" && argc == 4) {
      peerSaveAsIeee(argv[2], argv[3]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumbra_bench_peer: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: lumbra_bench_peer open FILE | scan FILE BYTE OUT | saveas FILE OUT | run OUT PROGRAM "
               "ARGS...\n");
  return 2;
}
