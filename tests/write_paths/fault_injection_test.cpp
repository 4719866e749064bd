// Every write path under a failing disk: the k-th write (or read) of the file I/O layer fails with
// ENOSPC, EIO or a short count, for every k until the operation no longer reaches it. For every k:
// a failure is reported, never success after a lost write; the seismic file is byte for byte as it
// was unless the operation reported success; and no output that looks complete (equal to what a
// run without faults writes) is left under the target name after a failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "graphics/image_file_writer.h"
#include "graphics/palette_store.h"
#include "headers/segy_hdr_descr.h"
#include "output/save_as.h"
#include "output/trace_header_export.h"
#include "output/trace_header_import.h"
#include "output/trace_header_update.h"
#include "platform/settings_store.h"
#include "plot/t_pick_set.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// One write path: prepare makes its inputs in a fresh folder, run performs it on the seismic file
// (opened anew) and says whether it reported success; target is the output written under a name
// (empty for in-place writes only).
struct WritePath {
  std::string name;
  std::function<void(const test::TempDir&)> prepare;
  std::function<bool(SegyFile&, const test::TempDir&)> run;
  std::string target;
  // An undo cannot leave the file as it was when it fails half-way: it keeps its journal instead,
  // and running it again without a fault must give the result of a clean run.
  bool retryRestores = false;
};

std::vector<uint8_t> bytesOrNothing(const std::string& path) {
  return fs::exists(path) ? test::readFileBytes(path) : std::vector<uint8_t>{};
}

// A field of the built-in SEG-Y catalogue (the one of every file these tests open).
int field(const char* name) { return SegyHdrDescr().findByName(name); }

std::vector<WritePath> writePaths() {
  std::vector<WritePath> paths;
  paths.push_back({"Save As (IBM SEG-Y)",
                   {},
                   [](SegyFile& f, const test::TempDir& d) {
                     SaveAsParams p;
                     p.kind = SaveKind::IbmSegy;
                     p.path = d.file("out.sgy");
                     return SaveAs(f, p).Save().finished();
                   },
                   "out.sgy"});
  paths.push_back({"Save As (text)",
                   {},
                   [](SegyFile& f, const test::TempDir& d) {
                     SaveAsParams p;
                     p.kind = SaveKind::Text;
                     p.path = d.file("out.txt");
                     return SaveAs(f, p).Save().finished();
                   },
                   "out.txt"});
  paths.push_back({"header export",
                   {},
                   [](SegyFile& f, const test::TempDir& d) {
                     ExportParams p;
                     p.path = d.file("headers.txt");
                     p.columns = {field("FFID"), field("CDP")};
                     return TraceHeaderExport::Export(f, p).finished();
                   },
                   "headers.txt"});
  paths.push_back(
      {"header import",
       [](const test::TempDir& d) {
         std::string text = "P  0 F 0 Trace index in file\nP  9 F 4 FFID\n+----------+----------\n";
         for (int k = 1; k <= 40; ++k) text += std::to_string(k) + " " + std::to_string(5000 + k) + "\n";
         test::writeFileBytes(d.file("import.txt"), std::vector<uint8_t>(text.begin(), text.end()));
       },
       [](SegyFile& f, const test::TempDir& d) {
         ImportParams p;
         p.path = d.file("import.txt");
         return TraceHeaderImport::Import(f, p).finished();
       },
       ""});
  paths.push_back(
      {"header update",
       {},
       [](SegyFile& f, const test::TempDir& d) {
         TraceHeaderUpdate u(d.file("journal.txt"));
         return u.Update(f, {field("FFID"), field("CDP")}, std::vector<std::string>{"N*3", "H(21,4)+7"})
             .finished();
       },
       ""});
  paths.push_back({"undo of an update",
                   [](const test::TempDir& d) {
                     // The update runs without faults; only its undo meets them.
                     SegyFile file;
                     ioDisarmFault();
                     if (file.open(d.file("a.sgy")) < 0) return;
                     TraceHeaderUpdate u(d.file("journal.txt"));
                     u.Update(file, {field("FFID")}, std::vector<std::string>{"N+100"});
                   },
                   [](SegyFile& f, const test::TempDir& d) {
                     TraceHeaderUpdate u(d.file("journal.txt"));
                     if (u.LoadJournal() <= 0) return false;
                     return u.Undo(f).finished();
                   },
                   "", true});
  paths.push_back({"text header write-back",
                   {},
                   [](SegyFile& f, const test::TempDir&) {
                     f.textHeader()[0] = 'X';
                     return f.writeTextHeader();
                   },
                   ""});
  paths.push_back({"binary header write-back",
                   {},
                   [](SegyFile& f, const test::TempDir&) {
                     f.binaryHeader()[12] ^= 0x7;
                     return f.writeBinaryHeader();
                   },
                   ""});
  paths.push_back({"one-value edit",
                   {},
                   [](SegyFile& f, const test::TempDir&) {
                     const int fields[] = {field("CDP")};
                     const double values[] = {-77};
                     return f.updateHeaderFields(7, fields, values, 1) == kUpdateWritten;
                   },
                   ""});
  paths.push_back({"picks save",
                   {},
                   [](SegyFile&, const test::TempDir& d) {
                     TPickSet picks;
                     for (int s = 0; s < 3; ++s) {
                       auto set = std::make_unique<TPicks>(&picks);
                       set->SetName("set" + std::to_string(s));
                       for (int i = 0; i < 30; ++i) set->AddPoint(0.01 * i, i + s);
                       picks.AddSet(std::move(set));
                     }
                     return picks.SavePicks(d.file("picks.txt")) == 0;
                   },
                   "picks.txt"});
  paths.push_back({"palette store",
                   {},
                   [](SegyFile&, const test::TempDir& d) {
                     auto store = std::make_shared<SettingsStore>(d.file("settings.json"));
                     PalettePoints points;
                     for (int i = 0; i < 12; ++i) points.Add(0x010203u * i, i * 20);
                     return PaletteStore(store).SavePalette("Sea", points);
                   },
                   "settings.json"});
  paths.push_back({"settings",
                   {},
                   [](SegyFile&, const test::TempDir& d) {
                     try {
                       SettingsStore store(d.file("settings.json"));
                       store.writeString("\\software\\VEK\\lumbra\\1", "LastFile", std::string(5000, 'x'));
                       return true;
                     } catch (const SettingsError&) {
                       return false;
                     }
                   },
                   "settings.json"});
  paths.push_back({"bitmap export",
                   {},
                   [](SegyFile&, const test::TempDir& d) {
                     ImageFileWriter w;
                     if (!w.Open(d.file("section.bmp"), ImageFileFormat::Bmp8, 300, 200, 300)) return false;
                     for (int band = 0; band < 4; ++band)
                       if (!w.BeginBand(50) || !w.EndBand()) {
                         w.Abort();
                         return false;
                       }
                     return w.Close();
                   },
                   "section.bmp"});
  return paths;
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void TearDown() override { ioDisarmFault(); }

  static void writeSource(const test::TempDir& d) {
    test::SeismicFixture f;
    f.traces = 40;
    f.samples = 64;
    f.write(d.file("a.sgy"));
  }

  struct Outcome {
    bool reported = false;
    std::vector<uint8_t> source, target;
  };
  // One run in a fresh folder; the fault is armed after the inputs are made.
  static Outcome runOnce(const WritePath& path, IoKind kind, int64_t k, IoFault fault, bool* struck) {
    test::TempDir d;
    writeSource(d);
    if (path.prepare) path.prepare(d);
    Outcome o;
    {
      SegyFile file;
      EXPECT_GE(file.open(d.file("a.sgy")), 0);
      ioArmFault(kind, k, fault);
      o.reported = path.run(file, d);
      *struck = ioFaultStruck();
      ioDisarmFault();
      if (!o.reported && path.retryRestores) path.run(file, d);  // tried again, without a fault
    }
    o.source = test::readFileBytes(d.file("a.sgy"));
    if (!path.target.empty()) o.target = bytesOrNothing(d.file(path.target));
    return o;
  }
};

TEST_F(FaultInjectionTest, EveryWritePathUnderEveryFailingWrite) {
  for (const WritePath& path : writePaths()) {
    SCOPED_TRACE(path.name);
    bool struck = false;
    const Outcome clean = runOnce(path, IoKind::Write, 0, IoFault::IoError, &struck);
    ASSERT_TRUE(clean.reported) << "fails without a fault";
    test::TempDir fresh;
    writeSource(fresh);
    if (path.prepare) path.prepare(fresh);
    const std::vector<uint8_t> original = test::readFileBytes(fresh.file("a.sgy"));
    int64_t writes = 0;
    for (const IoFault fault : {IoFault::NoSpace, IoFault::IoError, IoFault::Short}) {
      for (int64_t k = 1;; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails with " +
                     (fault == IoFault::NoSpace   ? "ENOSPC"
                      : fault == IoFault::IoError ? "EIO"
                                                  : "a short count"));
        const Outcome o = runOnce(path, IoKind::Write, k, fault, &struck);
        if (!struck) {
          // Past the last write: the run is the clean one.
          EXPECT_TRUE(o.reported);
          writes = std::max(writes, k - 1);
          break;
        }
        if (fault != IoFault::Short) {
          EXPECT_FALSE(o.reported) << "a lost write reported as success";
        }
        if (!o.reported && path.retryRestores) {
          EXPECT_TRUE(o.source == clean.source) << "the retry did not restore the file";
        } else if (o.reported) {
          // A short count is continued: the result is the clean one.
          EXPECT_TRUE(o.source == clean.source);
          EXPECT_TRUE(o.target == clean.target);
        } else {
          EXPECT_TRUE(o.source == original) << "the seismic file changed";
          if (!path.target.empty() && !o.target.empty()) {
            EXPECT_FALSE(o.target == clean.target) << "a complete-looking output after a failure";
          }
        }
        if (k > 2000) {
          ADD_FAILURE() << "no end of writes";
          break;
        }
      }
    }
    EXPECT_GT(writes, 0) << "the path wrote nothing through the file I/O layer";
  }
}

TEST_F(FaultInjectionTest, FailingReadsNeverChangeTheFileUnlessSuccessIsReported) {
  for (const WritePath& path : writePaths()) {
    SCOPED_TRACE(path.name);
    test::TempDir fresh;
    writeSource(fresh);
    if (path.prepare) path.prepare(fresh);
    const std::vector<uint8_t> original = test::readFileBytes(fresh.file("a.sgy"));
    bool struck = false;
    const Outcome clean = runOnce(path, IoKind::Read, 0, IoFault::IoError, &struck);
    for (int64_t k = 1; k <= 400; ++k) {
      SCOPED_TRACE("read " + std::to_string(k) + " fails");
      const Outcome o = runOnce(path, IoKind::Read, k, IoFault::IoError, &struck);
      if (!struck) break;
      if (!o.reported && path.retryRestores) {
        // Tried again without the fault: the result of a clean run.
        EXPECT_TRUE(o.source == clean.source) << "the retry did not give the clean result";
      } else if (!o.reported) {
        EXPECT_TRUE(o.source == original) << "the seismic file changed";
      }
    }
  }
}

}  // namespace
}  // namespace lumbra
