// The component-style trace file base class and the cache's Assign.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_storage.h"
#include "data/t_seis_file.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

// Traces made up in memory: a 240-byte header holding the trace number (bytes 1-4, least
// significant byte first) followed by samples index * 10 + i.
class MemoryTraces : public TSeisFile {
 public:
  MemoryTraces(int traces, int samples, int slots) {
    nt_ = traces;
    ns_ = samples;
    dt_ = 0.004;
    sampleOffset_ = 240;
    storage_.Init(traces, 240 + 4 * int64_t{samples}, slots);
  }
  void ReadTrace(int index) override {
    ++reads;
    uint8_t* slot = storage_.PutObject(index);
    if (!slot) return;
    std::memset(slot, 0, 240);
    storeUInt32(slot, static_cast<uint32_t>(index + 1), false);
    auto* s = reinterpret_cast<float*>(slot + 240);
    for (int i = 0; i < ns_; ++i) s[i] = float(index * 10 + i);
  }
  int reads = 0;
};

struct HookLog {
  std::vector<int> firstSamples;
  TSeisFile* file = nullptr;
  int samples = 0;
  double interval = 0;
};

void hook(void* data, TSeisFile* file, int samples, float* trace, double interval) {
  auto* log = static_cast<HookLog*>(data);
  log->firstSamples.push_back(static_cast<int>(trace[0]));
  log->file = file;
  log->samples = samples;
  log->interval = interval;
  trace[0] = -1;  // the hook processes the cached trace in place
}

TEST(TSeisFileTest, DefaultsAndTheTraceAxis) {
  TSeisFile base;
  EXPECT_EQ(base.getNt(), 0);
  EXPECT_EQ(base.getNs(), 0);
  EXPECT_EQ(base.getPo(), 0);
  EXPECT_EQ(base.getPm(), 1.0);
  EXPECT_EQ(base.getLinkCount(), 0);
  EXPECT_EQ(base.getFname(), "");
  EXPECT_EQ(base.getTmin(), 0);
  EXPECT_EQ(base.getTs(3), 0);
  EXPECT_EQ(base.getTb(0), nullptr);
  EXPECT_EQ(base.getTh(0, 0), 0.0);

  MemoryTraces f(5, 100, 3);
  EXPECT_DOUBLE_EQ(f.getTmax(), 0.4);
  f.setPo(10);
  f.setPm(2);
  EXPECT_EQ(f.getTp(3), 16);
  EXPECT_EQ(f.getTx(5), 0);  // below the origin
  EXPECT_EQ(f.getTx(10), 0);
  EXPECT_EQ(f.getTx(13), 1);  // 1.5 cut toward zero
  EXPECT_EQ(f.getTx(17.9), 3);
  EXPECT_EQ(f.getTx(1e12), 4);  // at most the last trace
  f.setPm(0);
  EXPECT_EQ(f.getPm(), 1.0);
  EXPECT_EQ(f.getTx(12.5), 2);
}

TEST(TSeisFileTest, CachedTracesAndTheProcessingHook) {
  MemoryTraces f(6, 8, 2);
  HookLog log;
  f.setOnProc(hook, &log);
  EXPECT_EQ(f.getTb(-1), nullptr);
  EXPECT_EQ(f.getTb(6), nullptr);
  EXPECT_EQ(f.reads, 0);

  uint8_t* t2 = f.getTb(2);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(f.getTb(2), t2);  // a cache hit: no read, no hook
  EXPECT_EQ(f.reads, 1);
  EXPECT_EQ(log.firstSamples, std::vector<int>{20});
  EXPECT_EQ(log.file, &f);
  EXPECT_EQ(log.samples, 8);
  EXPECT_DOUBLE_EQ(log.interval, 0.004);
  EXPECT_EQ(reinterpret_cast<float*>(t2 + 240)[0], -1);
  EXPECT_EQ(reinterpret_cast<float*>(t2 + 240)[1], 21);

  f.getTb(3);
  f.getTb(4);  // two slots: trace 2 leaves the cache
  f.getTb(2);
  EXPECT_EQ(f.reads, 4);
  EXPECT_EQ(log.firstSamples, (std::vector<int>{20, 30, 40, 20}));

  // A new hook resets the cache: every trace is read and processed again.
  HookLog second;
  f.setOnProc(hook, &second);
  f.getTb(2);
  EXPECT_EQ(f.reads, 5);
  EXPECT_EQ(second.firstSamples, std::vector<int>{20});
  f.setOnProc(nullptr, nullptr);
  f.getTb(5);
  EXPECT_EQ(second.firstSamples.size(), 1u);
}

TEST(TSeisFileTest, LinkedComponentsAreToldOfChanges) {
  MemoryTraces f(3, 4, 3);
  std::vector<std::string> told;
  const int a = f.Link([&told](TSeisFile&) { told.push_back("a"); });
  f.Link([&told](TSeisFile&) { told.push_back("b"); });
  EXPECT_EQ(f.getLinkCount(), 2);
  f.setLinkCount(7);  // the property cannot be written
  EXPECT_EQ(f.getLinkCount(), 2);
  f.setPo(1);
  f.setPm(0);
  f.setOnProc(nullptr, nullptr);
  EXPECT_EQ(told, (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
  f.Unlink(a);
  told.clear();
  f.Invalidate();
  EXPECT_EQ(told, std::vector<std::string>{"b"});
}

TEST(TSeisFileTest, HeaderValuesFromTheDefinitions) {
  MemoryTraces f(4, 4, 4);
  const int formats[] = {0, 4, 2, 0};
  const int positions[] = {0, 1, 3, 0};
  const char* descriptions[] = {"Trace index", "Number", "High half", "Twice"};
  const char* names[] = {"TRCIDX", "NUM", "HIGH", "TWICE"};
  f.HdrDefs().Init(formats, positions, descriptions, names, 4);
  f.HdrDefs().setE(3, "H(1,4) * 2 + L");
  f.setByteOrder(0);
  EXPECT_EQ(f.getTh(2, 0), 3);  // the trace number
  EXPECT_EQ(f.getTh(2, 1), 3);  // stored, least significant byte first
  EXPECT_EQ(f.getTh(2, 2), 0);
  EXPECT_EQ(f.getTh(2, 3), 3 * 2 + 4);
  EXPECT_EQ(f.getTh(2, 4), 0.0);   // no such field
  EXPECT_EQ(f.getTh(-1, 1), 0.0);  // no such trace
  EXPECT_EQ(f.getTh(4, 1), 0.0);
  f.setByteOrder(1);
  EXPECT_EQ(f.getTh(0, 1), 16777216);  // the same bytes read most significant first
  f.SetDefaultHdrDefs();
  EXPECT_EQ(f.HdrDefs().Count(), 0);
  EXPECT_EQ(f.getTh(0, 0), 0.0);
}

TEST(TSeisFileTest, FileNameIsStoredAbsolute) {
  TSeisFile f;
  f.setFname("some/file.sgy");
  EXPECT_EQ(f.getFname(), (std::filesystem::current_path() / "some/file.sgy").string());
  EXPECT_FALSE(f.getActive());
  f.setFname("/abs/x.sgy");
  EXPECT_EQ(f.getFname(), "/abs/x.sgy");
}

TEST(DataStorageAssignTest, TakesTheSizesWithFreshEmptyMemory) {
  DataStorage a;
  ASSERT_TRUE(a.Init(10, 16, 4));
  uint8_t* slot = a.PutObject(3);
  ASSERT_NE(slot, nullptr);
  std::memset(slot, 0x5A, 16);
  DataStorage b;
  ASSERT_TRUE(b.Init(2, 8, 1));
  b.PutObject(1);
  ASSERT_TRUE(b.Assign(a));
  EXPECT_EQ(b.indexCount(), 10);
  EXPECT_EQ(b.slotSize(), 16);
  EXPECT_EQ(b.slotCount(), 4);
  for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(b.GetObjectA(i), nullptr);  // nothing cached
  uint8_t* own = b.PutObject(3);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, slot);
  std::memset(own, 0, 16);
  EXPECT_EQ(a.GetObjectA(3)[0], 0x5A);  // the other keeps its traces
  // Assigning a cache to itself keeps its sizes and frees every slot.
  ASSERT_TRUE(a.Assign(a));
  EXPECT_EQ(a.indexCount(), 10);
  EXPECT_EQ(a.GetObjectA(3), nullptr);
}

}  // namespace
}  // namespace lumbra
