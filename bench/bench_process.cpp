#include "bench_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"

namespace lumbra::bench {

namespace {

// The spectrum peer: the file memory-mapped with numpy, 2000 traces at a time converted from IBM
// and transformed with numpy's real FFT (zero-padded to the same length), magnitudes summed, the
// mean scaled to 100 at the largest; prints the values.
constexpr const char* kNumpySpectrum = R"PY(
import sys
import numpy as np
path, N = sys.argv[1], int(sys.argv[2])
ns = int(np.fromfile(path, dtype=">u2", count=1, offset=3220)[0])
rec = 240 + 4 * ns
mm = np.memmap(path, dtype=np.uint8, mode="r", offset=3600)
traces = mm.size // rec
rows = mm[: traces * rec].reshape(traces, rec)
total = np.zeros(N // 2 + 1)
for a in range(0, traces, 2000):
    u = np.ascontiguousarray(rows[a : a + 2000, 240:]).view(">u4").astype(np.uint32)
    e = ((u >> 24) & 0x7F).astype(np.int32) * 4 - 280
    x = np.ldexp((u & 0xFFFFFF).astype(np.float32), e)
    x = np.where(u >> 31 == 1, -x, x)
    total += np.abs(np.fft.rfft(x, n=N, axis=1)).sum(axis=0)
mean = total[: N // 2] / traces
mean = mean / mean.max() * 100
print(" ".join("%.6g" % v for v in mean[:ns]))
)PY";

struct ProcRun {
  double ms = 0;
  long rssKb = 0;
};

// Runs argv with its standard output into out (or nowhere), standard error nowhere; the wall time
// from fork to reaped exit and the peak resident size, both taken by the small measuring program
// that starts it (a child forked from the benchmark would count the benchmark's own memory, tens
// of MB, as its peak). A failed run raises.
ProcRun runProcess(const std::vector<std::string>& argv, const std::string& out = "/dev/null") {
  std::vector<std::string> all = {LUMBRA_BENCH_MEASURE, out, "/dev/null"};
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : all) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    if (::dup2(pipeEnds[1], 1) < 0) ::_exit(126);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buf[256];
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("cannot wait for " + argv[0]);
  ProcRun r;
  int childStatus = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(report.c_str(), "%lf %ld %d", &r.ms, &r.rssKb, &childStatus) != 3)
    throw std::runtime_error("cannot run " + argv[0] + " through the measuring program");
  if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
    throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " failed (status " +
                             std::to_string(childStatus) + ")");
  return r;
}

// A command run reps times; the median wall time and the largest peak resident size.
struct Sample {
  Timings t;
  long rssKb = 0;
  void add(const ProcRun& r) {
    t.add(Run{r.ms, r.ms});
    rssKb = std::max(rssKb, r.rssKb);
  }
  double ms() const { return t.median(); }
};

std::string sampleText(const Sample& s) { return fmt("%9.2f ms  %7.1f MB peak", s.ms(), s.rssKb / 1024.0); }

}  // namespace

void measureProcesses(const std::string& dir, const std::string& sectionPath, const SectionGeometry& g,
                      int reps) {
  std::printf("\n[W] Whole processes: the batch program against its peers, start-up and exit included\n");
  const std::string cli = LUMBRA_BENCH_CLI, peer = LUMBRA_BENCH_PEER;
  const std::string out = dir + "/process-out", out2 = dir + "/process-out-2";

  // Opening: info on a small file and on a sparse 100 GiB file.
  {
    const std::string small = dir + "/process-small.sgy", sparse = dir + "/process-sparse.sgy";
    writeIbmSection(small, SectionGeometry{100, g.samples, g.intervalUs});
    const int64_t traces = writeSparseSection(sparse, int64_t{100} << 30, g.samples, g.intervalUs);
    Sample a, b, p;
    rotateSides(std::max(reps, 11), {[&] {
                                       a.add(runProcess({cli, "info", small}));
                                     },
                                     [&] {
                                       b.add(runProcess({cli, "info", sparse}));
                                     },
                                     [&] {
                                       p.add(runProcess({peer, "open", sparse}));
                                     }});
    line("lumbra-cli info, small file (100 traces)", "ours   " + sampleText(a));
    line(fmt("lumbra-cli info, sparse 100 GiB file (%.0f traces)", double(traces)),
         "ours   " + sampleText(b));
    line("segyio open + trace count, sparse file", "segyio " + sampleText(p));
    const double moreMs = b.ms() - a.ms(), moreMb = (b.rssKb - a.rssKb) / 1024.0;
    line("info: 100 GiB file - small file",
         fmt("%+.2f ms, %+.2f MB   target within 2 ms and 2 MB: ", moreMs, moreMb) +
             (moreMs <= 2 && moreMb <= 2 ? "MET" : "MISSED"));
    ::unlink(small.c_str());
    ::unlink(sparse.c_str());
  }

  // Reading every trace: the section spectrum against numpy, the plain read as the limit.
  {
    int N = 1;
    while (N < g.samples) N *= 2;
    Sample ours, np, read;
    rotateSides(
        reps,
        {[&] {
           ours.add(runProcess({cli, "spectrum", sectionPath}));
         },
         [&] {
           np.add(runProcess({"/usr/bin/python3", "-c", kNumpySpectrum, sectionPath, std::to_string(N)}));
         },
         [&] {
           read.add(runProcess({"/bin/dd", "if=" + sectionPath, "of=/dev/null", "bs=2M"}));
         }});
    line("lumbra-cli spectrum (section)", "ours   " + sampleText(ours));
    line("numpy memory map, 2000 traces a chunk, rfft", "numpy  " + sampleText(np));
    line("dd of the file to /dev/null (the read limit)", "dd     " + sampleText(read));
    line("spectrum: numpy / ours", fmt("%.2fx faster (%.2fx the read limit)   target >= 2x: ",
                                       np.ms() / ours.ms(), ours.ms() / read.ms()) +
                                       (np.ms() / ours.ms() >= 2 ? "MET" : "MISSED"));
  }

  // Save As to IEEE samples against segyio, copying the file as the limit.
  {
    Sample ours, seg, copy;
    rotateSides(reps, {[&] {
                         ::unlink(out.c_str());
                         ours.add(runProcess({cli, "save-as", sectionPath, out, "--format", "ieee"}));
                       },
                       [&] {
                         ::unlink(out2.c_str());
                         seg.add(runProcess({peer, "saveas", sectionPath, out2}));
                       },
                       [&] {
                         copy.add(runProcess({"/bin/dd", "if=" + sectionPath, "of=" + out2, "bs=2M"}));
                       }});
    line("lumbra-cli save-as --format ieee", "ours   " + sampleText(ours));
    line("segyio read, convert, write loop", "segyio " + sampleText(seg));
    line("dd of the file to a new one (read + write limit)", "dd     " + sampleText(copy));
    line("save-as: segyio / ours", fmt("%.2fx faster (%.2fx the copy limit)   target >= 2x: ",
                                       seg.ms() / ours.ms(), ours.ms() / copy.ms()) +
                                       (seg.ms() / ours.ms() >= 2 ? "MET" : "MISSED"));
  }

  // A header pass written out: one column of every trace.
  {
    // After the Save As runs above the section is partly out of the page cache: it is read through
    // before each run of either side.
    Sample ours, seg;
    freshCache(sectionPath);
    rotateSides(reps,
                {[&] {
                   plainRead(sectionPath);
                   ours.add(runProcess({cli, "export-headers", sectionPath, "-o", out, "--columns", "CDP"}));
                 },
                 [&] {
                   plainRead(sectionPath);
                   seg.add(runProcess({peer, "scan", sectionPath, "21", out2}));
                 }});
    line("(the file's cache dropped and the file read again, then read before each run)", "");
    line("lumbra-cli export-headers --columns CDP", "ours   " + sampleText(ours));
    line("segyio segy_field_forall + one line per trace", "segyio " + sampleText(seg));
    line("export-headers: segyio / ours", fmt("%.2fx faster   target >= 4x: ", seg.ms() / ours.ms()) +
                                              (seg.ms() / ours.ms() >= 4 ? "MET" : "MISSED"));
  }

  // The bitmap of the whole section against dd writing as many bytes.
  {
    Sample ours, dd;
    int64_t bytes = 0;
    rotateSides(std::min(reps, 3),
                {[&] {
                   ::unlink((out + ".bmp").c_str());
                   ours.add(runProcess({cli, "render", sectionPath, "-o", out + ".bmp", "--dpi", "300",
                                        "--traces-per-cm", "10", "--cm-per-sec", "5", "--gain", "1"}));
                   struct stat st {};
                   if (::stat((out + ".bmp").c_str(), &st) == 0) bytes = st.st_size;
                 },
                 [&] {
                   if (bytes <= 0) return;
                   const int64_t mib = (bytes + (1 << 20) - 1) >> 20;
                   dd.add(runProcess(
                       {"/bin/dd", "if=/dev/zero", "of=" + out2, "bs=1M", "count=" + std::to_string(mib)}));
                 }});
    line(fmt("lumbra-cli render, 300 dpi BMP (%.1f MB)", bytes / 1e6), "ours   " + sampleText(ours));
    line("dd of as many bytes (the write limit)", "dd     " + sampleText(dd));
    line("render: ours / dd", fmt("%.2fx the write limit   target <= 3x: ", ours.ms() / dd.ms()) +
                                  (ours.ms() / dd.ms() <= 3 ? "MET" : "MISSED"));
    ::unlink((out + ".bmp").c_str());
  }
  ::unlink(out.c_str());
  ::unlink(out2.c_str());
}

}  // namespace lumbra::bench
