// The Summary page's open choices: the byte order of IBM samples in a little-endian file and the
// interval of SU files whose traces give none, applied by "Re&open" and kept in the settings.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "app/t_info.h"
#include "app/t_main.h"
#include "data/seis_file.h"
#include "platform/settings_store.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

const std::string kKey = "\\software\\VEK\\lumbra\\1";

// Four bytes that are a normalised IBM single both ways round: most significant byte first an
// exponent of 16^1..16^2, the other way round 16^2..16^4.
std::array<uint8_t, 4> word(int64_t k, int i) {
  return {static_cast<uint8_t>(0x41 + i % 2), static_cast<uint8_t>(0x40 + i % 16),
          static_cast<uint8_t>(0x45 + k % 8), static_cast<uint8_t>(0x42 + i % 3)};
}

// The IBM single of the bytes in the order given (sign, 7-bit exponent of 16 biased by 64, 24-bit
// fraction); these words have at most 24 significant bits, so the single holds them exactly.
double ibm(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const double fraction = ((b1 << 16) | (b2 << 8) | b3) / 16777216.0;
  const double v = std::ldexp(fraction, 4 * ((b0 & 0x7f) - 64));
  return (b0 & 0x80) ? -v : v;
}
double mostSignificantFirst(int64_t k, int i) {
  const auto w = word(k, i);
  return ibm(w[0], w[1], w[2], w[3]);
}
double leastSignificantFirst(int64_t k, int i) {
  const auto w = word(k, i);
  return ibm(w[3], w[2], w[1], w[0]);
}

class OpenChoicesTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
    show();
  }
  QComboBox* order() const { return find<QComboBox>("CbIbmOrder"); }
  QLineEdit* interval() const { return find<QLineEdit>("EdSuInterval"); }
  void reopen() {
    find<QPushButton>("BtReopen")->click();
    QCoreApplication::processEvents();
  }
  // Every sample of the open file against value(k, i).
  void expectSamples(int64_t traces, int samples, double (*value)(int64_t, int)) const {
    SeisFile* f = window->File();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->traceCount(), traces);
    for (int64_t k = 0; k < traces; ++k) {
      const float* s = f->traceSamples(k);
      ASSERT_NE(s, nullptr);
      for (int i = 0; i < samples; ++i)
        ASSERT_EQ(s[i], static_cast<float>(value(k, i))) << "trace " << k << " sample " << i;
    }
  }
};

TEST_F(OpenChoicesTest, IbmByteOrderChoiceReopensTheFileWithItsSamples) {
  SeismicFixture f;
  f.bigEndian = false;
  f.format = 1;  // the writer stores IBM words most significant byte first
  f.traces = 8;
  f.samples = 48;
  f.value = mostSignificantFirst;
  const std::string path = write(f, "le-ibm.sgy");
  window->OpenSeismicFile(QString::fromStdString(path), true);
  ASSERT_EQ(order()->currentIndex(), 0);
  EXPECT_EQ(order()->currentText(), "Decided from the samples");

  struct Step {
    int choice;
    double (*value)(int64_t, int);
    const char* summary;
  };
  const Step steps[] = {
      {2, leastSignificantFirst, "IBM words least significant byte first"},
      {1, mostSignificantFirst, "IBM words most significant byte first"},
      {2, leastSignificantFirst, "IBM words least significant byte first"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.summary);
    order()->setCurrentIndex(s.choice);
    reopen();
    EXPECT_TRUE(alerts().empty());
    expectSamples(f.traces, f.samples, s.value);
    const std::string report = window->Info()->ReportText().toStdString();
    EXPECT_NE(report.find(s.summary), std::string::npos) << report;
    EXPECT_NE(report.find("as asked"), std::string::npos) << report;
  }
  // Back to the vote: these words read as plausible values both ways, so the order nearer 16^0 wins.
  order()->setCurrentIndex(0);
  reopen();
  expectSamples(f.traces, f.samples, mostSignificantFirst);
  EXPECT_EQ(window->Info()->ReportText().indexOf("as asked"), -1);

  // The choice is kept for the next run.
  order()->setCurrentIndex(2);
  reopen();
  ASSERT_TRUE(window->close());
  EXPECT_EQ(SettingsStore(storePath).readString(kKey, "IbmWordOrder"), "lsb");
  makeWindow();
  show();
  EXPECT_EQ(order()->currentIndex(), 2);
  window->OpenSeismicFile(QString::fromStdString(path), true);
  expectSamples(f.traces, f.samples, leastSignificantFirst);
}

TEST_F(OpenChoicesTest, SuIntervalChoiceIsCheckedAndGivesTheIntervalOfSuFilesWithoutOne) {
  SeismicFixture f;
  f.layout = FixtureLayout::Su;
  f.format = 5;
  f.traces = 5;
  f.samples = 30;
  f.intervalUs = 0;
  const std::string path = write(f, "no-interval.su");
  window->OpenSeismicFile(QString::fromStdString(path), true);
  ASSERT_NE(window->File(), nullptr);
  EXPECT_EQ(interval()->text(), "1");
  EXPECT_DOUBLE_EQ(window->File()->sampleInterval(), 0.001);

  // A refused text is an alert and changes nothing: the file stays as it was opened.
  const SeisFile* before = window->File();
  for (const char* bad : {"0", "70", "2ms", ""}) {
    SCOPED_TRACE(bad);
    messages.clear();
    interval()->setText(bad);
    reopen();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].rfind("SU interval (ms): ", 0), 0u) << alerts()[0];
    EXPECT_EQ(window->File(), before);
    EXPECT_DOUBLE_EQ(window->SuIntervalMs(), 1.0);
  }

  messages.clear();
  interval()->setText(" 0.25 ");
  reopen();
  EXPECT_TRUE(alerts().empty());
  ASSERT_NE(window->File(), nullptr);
  EXPECT_DOUBLE_EQ(window->File()->sampleInterval(), 0.00025);
  EXPECT_NE(window->Info()->ReportText().indexOf("Sample Interval (uS): 250"), -1);
  expectSamples(f.traces, f.samples, [](int64_t k, int i) { return test::defaultFixtureSample(k, i); });

  // A file whose traces give an interval keeps its own.
  SeismicFixture g = f;
  g.intervalUs = 2000;
  window->OpenSeismicFile(QString::fromStdString(write(g, "interval.su")), true);
  EXPECT_DOUBLE_EQ(window->File()->sampleInterval(), 0.002);

  ASSERT_TRUE(window->close());
  EXPECT_DOUBLE_EQ(SettingsStore(storePath).readFloat(kKey, "SuIntervalMs"), 0.25);
  makeWindow();
  show();
  EXPECT_EQ(interval()->text(), "0.25");
  window->OpenSeismicFile(QString::fromStdString(path), true);
  EXPECT_DOUBLE_EQ(window->File()->sampleInterval(), 0.00025);
}

TEST_F(OpenChoicesTest, RefusedStoredChoicesFallBackToTheFirstRunOnes) {
  window.reset();
  {
    SettingsStore s(storePath);
    s.createKey(kKey);
    s.writeString(kKey, "IbmWordOrder", "sideways");
    s.writeFloat(kKey, "SuIntervalMs", 0);
  }
  makeWindow();
  show();
  EXPECT_EQ(order()->currentIndex(), 0);
  EXPECT_EQ(interval()->text(), "1");
  EXPECT_EQ(window->OpenOptions().ibmWordOrder, IbmWordOrder::Detect);
  EXPECT_DOUBLE_EQ(window->OpenOptions().suIntervalSeconds, 0.001);
}

}  // namespace
}  // namespace lumbra
