// lumbra_measure OUT ERR PROGRAM ARGS...: runs PROGRAM with its standard output into OUT and its
// standard error into ERR, and prints its wall time (ms, from fork to reaped exit), peak resident
// size (KiB) and wait status. The tests and the benchmarks measure commands through this small
// process because the kernel counts, in a child's peak, the memory of the process it was started
// from: a child of the test or benchmark program itself would report that program's own size.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: lumbra_measure OUT ERR PROGRAM ARGS...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int o = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
