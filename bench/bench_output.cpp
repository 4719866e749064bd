// Output benchmarks: trace header export (ours reads header records only) against segyio, and the
// output dialogs against the batch program's core calls on the same file.

#include "bench_output.h"

#include <segyio/segy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"
#include "bench_data.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/save_as.h"
#include "output/trace_header_export.h"
#include "codec/byte_order.h"

#ifdef LUMBRA_BENCH_DIALOGS
#include <QApplication>
#include <QPushButton>
#include <QString>

#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#endif

namespace lumbra::bench {
namespace {

// The catalogue of the SEG-Y files the bench opens (the built-in one).
const SeisHdrDescr& segyCatalogue() {
  static const SegyHdrDescr catalogue;
  return catalogue;
}

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// Runs the sides in turn, reps times, so that both see the same machine load.
void alternate(int reps, const std::vector<std::function<void()>>& sides) {
  for (int r = 0; r < reps; ++r)
    for (const auto& side : sides) side();
}

std::unique_ptr<SegyFile> openOurs(const std::string& path) {
  auto f = std::make_unique<SegyFile>();
  check(f->open(path) >= 0, "cannot open " + path);
  return f;
}

int cdpField() {
  const int f = segyCatalogue().findByName("CDP");
  check(f > 0, "no CDP field in the catalogue");
  return f;
}

// lumbra-cli export-headers FILE -o OUT --columns CDP: open, export, close.
void oursExport(const std::string& path, const std::string& out) {
  std::unique_ptr<SegyFile> f = openOurs(path);
  ExportParams p;
  p.path = out;
  p.columns = {cdpField()};
  const OutputResult r = TraceHeaderExport::Export(*f, p);
  check(r.finished(), "export failed: " + r.message);
}

// segyio: the field of every trace with segy_field_forall, then the same lines printed.
void peerExport(const std::string& path, const std::string& out) {
  segy_file* fp = segy_open(path.c_str(), "rb");
  check(fp != nullptr, "segy_open " + path);
  char bin[SEGY_BINARY_HEADER_SIZE];
  check(segy_binheader(fp, bin) == SEGY_OK, "segy_binheader");
  const int samples = segy_samples(bin);
  const int format = segy_format(bin);
  const long trace0 = segy_trace0(bin);
  const int bsize = segy_trsize(format, samples);
  int traces = 0;
  check(segy_traces(fp, &traces, trace0, bsize) == SEGY_OK, "segy_traces");
  std::vector<int> values(static_cast<size_t>(traces));
  check(segy_field_forall(fp, kScanFieldPosition, 0, traces, 1, values.data(), trace0, bsize) == SEGY_OK,
        "segy_field_forall");
  segy_close(fp);
  std::FILE* o = std::fopen(out.c_str(), "wb");
  check(o != nullptr, "cannot create " + out);
  std::fputs(TraceHeaderExport::ColumnBlock(segyCatalogue(), {cdpField()}).c_str(), o);
  char text[64];
  for (int k = 0; k < traces; ++k) {
    const int n =
        std::snprintf(text, sizeof text, "%11d% 11.10g\n", k + 1, double(values[static_cast<size_t>(k)]));
    std::fwrite(text, 1, static_cast<size_t>(n), o);
  }
  check(std::fclose(o) == 0, "write " + out);
}

std::string readAll(const std::string& path) {
  std::string s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

void measureExport(const std::string& dir, const std::string& path, int reps) {
  std::printf("\n[6] Header export: one column (CDP, byte %d) of every trace to a text file, end to end\n",
              kScanFieldPosition);
  const std::string oursOut = dir + "/export-lumbra.txt";
  const std::string peerOut = dir + "/export-segyio.txt";
  // Earlier parts write files larger than the free memory leaves room for, after which the page
  // cache may hold the section in small pieces: its cache is dropped and the file read again before
  // the job (freshCache), then read through before each run of either side, so that both start
  // from the same warm cache.
  std::printf(
      "  (the file's page cache dropped and the file read again before the job, then read through before each "
      "run of either side: both start from the same warm cache)\n");
  freshCache(path);
  Timings ours, peer;
  alternate(reps, {[&] {
                     plainRead(path);
                     ours.add(timeRun([&] { oursExport(path, oursOut); }));
                   },
                   [&] {
                     plainRead(path);
                     peer.add(timeRun([&] { peerExport(path, peerOut); }));
                   }});
  const bool same = readAll(oursOut) == readAll(peerOut);
  ::unlink(oursOut.c_str());
  ::unlink(peerOut.c_str());
  line("TraceHeaderExport (export-headers --columns CDP)", "ours   " + timeText(ours));
  line("segyio segy_field_forall + printing", "segyio " + timeText(peer));
  const double wall = peer.median() / ours.median(), cpu = peer.cpuMedian() / ours.cpuMedian();
  line("Header export: segyio / ours",
       fmt("%.2fx faster (cpu %.2fx)   target >= 4x: ", wall, cpu) + verdict(wall >= 4.0, cpu >= 4.0));
  if (!same) line("WARNING", "the two exports differ");
}

#ifdef LUMBRA_BENCH_DIALOGS
// The dialogs need an application object; offscreen, as in the GUI tests.
QApplication& application() {
  static int argc = 1;
  static char arg0[] = "lumbra_bench";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The batch program's Save As: the core call lumbra-cli save-as makes, IEEE, all traces.
void batchSaveAs(SegyFile& f, const std::string& out) {
  SaveAsParams p;
  p.kind = SaveKind::IeeeSegy;
  p.path = out;
  p.choice.max = f.traceCount();
  SaveAs save(f, p);
  check(save.Save().finished(), "Save As failed");
}

void measureDialogs(const std::string& dir, const std::string& path, int reps) {
  application();
  std::printf("\n[7] Output dialogs against the batch program's core calls, same open file\n");
  std::unique_ptr<SegyFile> f = openOurs(path);
  SeisFile* file = f.get();
  const std::string out = dir + "/dialog-out";

  TSaveAsDlg saveAs([file] { return file; }, nullptr);
  saveAs.ResetSaveParams();
  saveAs.SetFileChooser([&out](QString& p, int& kind) {
    p = QString::fromStdString(out);
    kind = 1;  // IEEE SEG-Y
    return true;
  });
  saveAs.show();
  QCoreApplication::processEvents();
  Timings dialog, batch;
  // Both sides must write the whole file: a run that stopped early would time nothing.
  const int64_t outSize = 3600 + f->traceCount() * (240 + int64_t{4} * f->sampleCount());
  auto complete = [&](const char* side) {
    struct stat st;
    check(::stat(out.c_str(), &st) == 0 && st.st_size == outSize, std::string(side) + " Save As incomplete");
    ::unlink(out.c_str());
  };
  alternate(reps, {[&] {
                     dialog.add(timeRun([&] { saveAs.SbExportClick(); }));
                     complete("dialog");
                   },
                   [&] {
                     batch.add(timeRun([&] { batchSaveAs(*f, out); }));
                     complete("batch");
                   }});
  saveAs.hide();
  line("Save As through TSaveAsDlg (IEEE, all traces)", "dialog " + timeText(dialog));
  line("Save As as lumbra-cli save-as calls it", "batch  " + timeText(batch));
  double wall = dialog.median() / batch.median(), cpu = dialog.cpuMedian() / batch.cpuMedian();
  line("Save As: dialog / batch",
       fmt("%.3f (cpu %.3f)   target <= 1.10: ", wall, cpu) + verdict(wall <= 1.10, cpu <= 1.10));

  TSaveTrcHdrsDlg exportDlg([file] { return file; }, nullptr);
  exportDlg.AddColumn(cdpField());
  exportDlg.SetFileChooser([&out](QString& p) {
    p = QString::fromStdString(out);
    return true;
  });
  Timings dialogExport, batchExport;
  alternate(reps, {[&] {
                     // Shown and painted before the click, as the user sees it.
                     exportDlg.show();
                     QCoreApplication::processEvents();
                     dialogExport.add(timeRun([&] { exportDlg.SbExportClick(); }));
                   },
                   [&] {
                     ExportParams p;
                     p.path = out;
                     p.columns = {cdpField()};
                     batchExport.add(
                         timeRun([&] { check(TraceHeaderExport::Export(*f, p).finished(), "export"); }));
                   }});
  line("Header export through TSaveTrcHdrsDlg", "dialog " + timeText(dialogExport));
  line("Header export as lumbra-cli export-headers calls it", "batch  " + timeText(batchExport));
  wall = dialogExport.median() / batchExport.median();
  cpu = dialogExport.cpuMedian() / batchExport.cpuMedian();
  line("Header export: dialog / batch",
       fmt("%.3f (cpu %.3f)   target <= 1.10: ", wall, cpu) + verdict(wall <= 1.10, cpu <= 1.10));
  ::unlink(out.c_str());
}
#endif

}  // namespace

void measureOutput(const std::string& dir, const std::string& path, int reps) {
  measureExport(dir, path, reps);
#ifdef LUMBRA_BENCH_DIALOGS
  measureDialogs(dir, path, reps);
#else
  std::printf("\n[7] Output dialogs: not measured, the benchmarks were built without Qt 6 Widgets\n");
#endif
}

}  // namespace lumbra::bench
