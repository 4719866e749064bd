/*
 * Wraps segyio's C calls so that a benchmark can run whole-file jobs on a SEG-Y file. Each job
 * opens the file through an owning handle, reads the geometry once, and passes the resulting trace
 * offset and trace size to the later segyio calls. Error codes from those calls become exceptions,
 * and the handles close their files while the exception unwinds.
 */
#include "segyio_peer.h"

#include <segyio/segy.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumbra::bench {

namespace {

// Lets unique_ptr close the file on return or throw; unique_ptr skips the deleter for a null
// handle, so a failed open closes nothing.
struct Closer {
  void operator()(segy_file* f) const { segy_close(f); }
};
using SegyHandle = std::unique_ptr<segy_file, Closer>;

void check(int err, const char* what) {
  if (err != SEGY_OK)
    throw std::runtime_error(std::string("segyio: ") + what + " failed (" + std::to_string(err) + ")");
}

SegyHandle openSegy(const std::string& path, const char* mode) {
  SegyHandle f(segy_open(path.c_str(), mode));
  if (!f) throw std::runtime_error("segyio: cannot open " + path);
  return f;
}

// The geometry segyio reads from the binary header and the file size.
struct PeerGeometry {
  char bin[SEGY_BINARY_HEADER_SIZE];
  int samples = 0;
  int format = 0;
  long trace0 = 0;
  int traceBytes = 0;
  int traces = 0;
};

// The order matters: the trace size comes from format and sample count, and the trace count needs
// both the first trace's offset and that size.
PeerGeometry readGeometry(segy_file* f) {
  PeerGeometry g;
  check(segy_binheader(f, g.bin), "segy_binheader");
  g.samples = segy_samples(g.bin);
  g.format = segy_format(g.bin);
  g.trace0 = segy_trace0(g.bin);
  g.traceBytes = segy_trsize(g.format, g.samples);
  // Later code relies on both being positive: the buffers are sized from samples, and
  // peerDecodeAll takes a remainder by it.
  if (g.samples <= 0 || g.traceBytes <= 0) throw std::runtime_error("segyio: unusable binary header");
  check(segy_traces(f, &g.traces, g.trace0, g.traceBytes), "segy_traces");
  return g;
}

}  // namespace

double peerDecodeAll(const std::string& path) {
  SegyHandle f = openSegy(path, "rb");
  const PeerGeometry g = readGeometry(f.get());
  std::vector<float> buf(static_cast<size_t>(g.samples));
  double sum = 0;
  for (int k = 0; k < g.traces; ++k) {
    check(segy_readtrace(f.get(), k, buf.data(), g.trace0, g.traceBytes), "segy_readtrace");
    // Converts in place, so buf holds usable floats only after this call.
    check(segy_to_native(g.format, g.samples, buf.data()), "segy_to_native");
    // Uses one decoded value per trace at a moving position: with 1000 samples, trace 1003 adds
    // sample 3.
    sum += buf[static_cast<size_t>(k % g.samples)];
  }
  return sum;
}

std::vector<int> peerHeaderValues(const std::string& path, int pos) {
  SegyHandle f = openSegy(path, "rb");
  const PeerGeometry g = readGeometry(f.get());
  std::vector<int> values(static_cast<size_t>(g.traces));
  check(segy_field_forall(f.get(), pos, 0, g.traces, 1, values.data(), g.trace0, g.traceBytes),
        "segy_field_forall");
  return values;
}

int64_t peerHeaderScan(const std::string& path, int pos) {
  const std::vector<int> values = peerHeaderValues(path, pos);
  // Summed in 64 bits, since many 4-byte values can exceed the int range.
  int64_t sum = 0;
  for (int v : values) sum += v;
  return sum;
}

// The target must not be the source, because opening with "w+b" empties it before any trace is
// read.
void peerSaveAsIeee(const std::string& source, const std::string& target) {
  SegyHandle in = openSegy(source, "rb");
  const PeerGeometry g = readGeometry(in.get());
  SegyHandle out = openSegy(target, "w+b");

  std::vector<char> text(static_cast<size_t>(segy_textheader_size()));
  check(segy_read_textheader(in.get(), text.data()), "segy_read_textheader");
  check(segy_write_textheader(out.get(), 0, text.data()), "segy_write_textheader");
  char bin[SEGY_BINARY_HEADER_SIZE];
  // The format code is changed in a copy; g.format keeps the source's code, which decoding still
  // needs.
  std::copy(g.bin, g.bin + SEGY_BINARY_HEADER_SIZE, bin);
  check(segy_set_bfield(bin, SEGY_BIN_FORMAT, SEGY_IEEE_FLOAT_4_BYTE), "segy_set_bfield");
  check(segy_write_binheader(out.get(), bin), "segy_write_binheader");

  // Output offsets use the new sample size, 4 bytes each, so 1000 samples take 4000 bytes whatever
  // the source format.
  const int outBytes = segy_trsize(SEGY_IEEE_FLOAT_4_BYTE, g.samples);
  const long outTrace0 = SEGY_TEXT_HEADER_SIZE + SEGY_BINARY_HEADER_SIZE;
  char header[SEGY_TRACE_HEADER_SIZE];
  std::vector<float> buf(static_cast<size_t>(g.samples));
  for (int k = 0; k < g.traces; ++k) {
    check(segy_traceheader(in.get(), k, header, g.trace0, g.traceBytes), "segy_traceheader");
    check(segy_readtrace(in.get(), k, buf.data(), g.trace0, g.traceBytes), "segy_readtrace");
    check(segy_to_native(g.format, g.samples, buf.data()), "segy_to_native");
    check(segy_from_native(SEGY_IEEE_FLOAT_4_BYTE, g.samples, buf.data()), "segy_from_native");
    check(segy_write_traceheader(out.get(), k, header, outTrace0, outBytes), "segy_write_traceheader");
    check(segy_writetrace(out.get(), k, buf.data(), outTrace0, outBytes), "segy_writetrace");
  }
  check(segy_flush(out.get(), false), "segy_flush");
}

int64_t peerOpen(const std::string& path) {
  SegyHandle f = openSegy(path, "rb");
  return readGeometry(f.get()).traces;
}

}  // namespace lumbra::bench
