/*
 * Turns blocks of colour indices into a palette BMP or PNG file while holding one band of rows or
 * one strip of columns in memory. Open builds the colour table and writes the head; BeginBand or
 * BeginStrip fills the buffer with the white index; the pixel methods map source indices into it;
 * EndBand passes it on; Close fills what was never handed and commits the replacement file. Errors
 * stick: fail sets bad_, and band, strip and pixel calls then do nothing until the next Open.
 * libpng takes rows only from the top down, so PNG strips go through a spool, while BMP data is
 * placed by offset.
 */
#include "graphics/image_file_writer.h"

#include <fcntl.h>
#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "codec/cpu_features.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "util/file_io.h"

namespace lumbra {

namespace {

// At one byte per pixel a band or strip may take up to 8 GiB; anything larger is reported through
// fail before the vector is sized.
constexpr uint64_t kMaxBandBytes = uint64_t{1} << 33;

// Shifting stores the low byte first whatever the byte order of the machine, as BMP headers need:
// 0x0108 becomes 08 01.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool isPng(ImageFileFormat f) { return f == ImageFileFormat::Png8 || f == ImageFileFormat::Png1; }
bool isOneBit(ImageFileFormat f) { return f == ImageFileFormat::Bmp1 || f == ImageFileFormat::Png1; }

// Reads errno, so it has to run before any cleanup call that could change it; callers therefore
// build the message first and abort or discard afterwards.
std::string systemError(const std::string& path) { return path + ": " + std::strerror(errno); }

// n bytes at offset through call (ioPwrite or ioPread), short counts continued, EINTR retried;
// false with errno set (lack of room when a write moves nothing, EIO when a read finds nothing).
template <class Data, class Call>
bool transferAll(Call call, int fd, Data* data, int64_t n, int64_t offset, int nothingError) {
  while (n > 0) {
    const ssize_t moved = call(fd, data, static_cast<size_t>(n), offset);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      // A call that moves nothing does not set errno, so the caller's code is put there for
      // systemError to report.
      if (moved == 0) errno = nothingError;
      return false;
    }
    // All three move together: if 60 of 100 bytes at offset 1000 were moved, the next call asks
    // for 40 bytes at 1060.
    data += moved, n -= moved, offset += moved;
  }
  return true;
}

bool pwriteAll(int fd, const uint8_t* data, int64_t n, int64_t offset) {
  return transferAll(ioPwrite, fd, data, n, offset, ENOSPC);
}

bool preadAll(int fd, uint8_t* data, int64_t n, int64_t offset) {
  return transferAll(ioPread, fd, data, n, offset, EIO);
}

// dst[i] = lut[src[i]] for n bytes.
void mapBytesScalar(const uint8_t* lut, const uint8_t* src, uint8_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = lut[src[i]];
}

#if defined(__x86_64__)
// The same 64 bytes at a time: two 128-entry permutations, chosen by the top bit of each index.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void mapBytesVbmi(const uint8_t* lut,
                                                                         const uint8_t* src, uint8_t* dst,
                                                                         int64_t n) {
  // The four registers hold table entries 0-63, 64-127, 128-191 and 192-255.
  const __m512i t0 = _mm512_loadu_si512(lut), t1 = _mm512_loadu_si512(lut + 64);
  const __m512i t2 = _mm512_loadu_si512(lut + 128), t3 = _mm512_loadu_si512(lut + 192);
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(src + i);
    // The permutation uses only the low seven bits of each index, so both halves of the table are
    // looked up and the top bit decides afterwards. Index 200 has low bits 72: the first lookup
    // gives lut[72], the second lut[128 + 72], and its set top bit selects the second.
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
  // The last 0 to 63 bytes go one at a time, so nothing past the end of src or dst is touched.
  mapBytesScalar(lut, src + i, dst + i, n - i);
}
#endif

void mapBytes(const uint8_t* lut, const uint8_t* src, uint8_t* dst, int64_t n) {
#if defined(__x86_64__)
  // The processor is asked at run time because mapBytesVbmi is compiled for instructions that
  // other x86-64 machines lack. Below 64 bytes its loop would not run at all.
  if (n >= 64 && cpuHasAvx512Vbmi()) return mapBytesVbmi(lut, src, dst, n);
#endif
  mapBytesScalar(lut, src, dst, n);
}

// An unnamed file in the folder of path, for reading and writing; -1 with errno set.
int openSpool(const std::string& path) {
  // "a/b.png" gives the folder "a", "/b.png" gives "/" and "b.png" gives ".".
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without unnamed files: a named one, removed at once.
  const std::string named = path + ".spool";
  // O_EXCL makes the call fail if the name exists, so the unlink below can only remove the file
  // created here.
  fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::unlink(named.c_str());
  return fd;
}

}  // namespace

// libpng reports errors by a long jump: every call into it sits in a function below that sets the
// jump point and holds no object with a destructor.
struct ImageFileWriter::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The error text has to outlive the long jump, so it sits in this state and not in a local
  // variable; longer texts are cut to fit.
  char message[256] = {};
};

namespace {

// libpng requires that an error handler does not return. The text is saved first, then control
// lands at the setjmp of whichever wrapper is running.
void pngError(png_structp png, png_const_charp msg) {
  auto* state = static_cast<ImageFileWriter::Png*>(png_get_error_ptr(png));
  if (state) std::snprintf(state->message, sizeof state->message, "%s", msg ? msg : "PNG error");
  png_longjmp(png, 1);
}

// Warnings are dropped without ending the export.
void pngWarning(png_structp, png_const_charp) {}

// Creates the libpng state and writes everything before the pixel rows. On false, structures
// already created stay in s, and the caller has to release them through pngDestroy.
bool pngStart(ImageFileWriter::Png* s, std::FILE* f, uint32_t width, uint32_t height, int depth,
              const png_color* palette, int colours, uint32_t ppm) {
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, pngError, pngWarning);
  if (!s->png) {
    std::snprintf(s->message, sizeof s->message, "%s", "Cannot start PNG writer");
    return false;
  }
  s->info = png_create_info_struct(s->png);
  if (!s->info) {
    std::snprintf(s->message, sizeof s->message, "%s", "Cannot start PNG writer");
    return false;
  }
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, f);
  // libpng by default refuses sides above 1,000,000 pixels, which SizeProblem allows. The limits
  // must be raised before png_set_IHDR, which checks them.
  png_set_user_limits(s->png, 0x7fffffffU, 0x7fffffffU);
  png_set_IHDR(s->png, s->info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(s->png, s->info, palette, colours);
  png_set_pHYs(s->png, s->info, ppm, ppm, PNG_RESOLUTION_METER);
  // Section pictures are runs of one colour along the rows, and rows much like the one above:
  // every row stored as its difference to the row above and compressed as runs. Measured on
  // wiggle, grey and colour sections this takes a quarter to a half of the time of the library's
  // defaults, for files from half as large (grey, colour) to 1.6 times as large (colour under
  // wiggles); the pixels are the same.
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(s->png, Z_RLE);
  png_set_compression_level(s->png, 1);
  png_write_info(s->png, s->info);
  // Rows arrive with one byte per pixel at either depth; for 1-bit files libpng packs eight of
  // them into a byte.
  if (depth < 8) png_set_packing(s->png);
  return true;
}

bool pngRows(ImageFileWriter::Png* s, const uint8_t* rows, int64_t stride, int32_t count) {
  // The jump point is set anew in each wrapper, because one left by a function that has returned
  // must not be jumped to.
  if (setjmp(png_jmpbuf(s->png))) return false;
  for (int32_t r = 0; r < count; ++r) png_write_row(s->png, const_cast<png_bytep>(rows + r * stride));
  return true;
}

// The picture's full number of rows must have passed through pngRows before this, since libpng
// completes the compressed data with the last row.
bool pngFinish(ImageFileWriter::Png* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_write_end(s->png, s->info);
  return true;
}

// Copes with a null state, a half-started one and repeated calls, as Close and Abort call it for
// BMP files too. The stream itself is not closed here.
void pngDestroy(ImageFileWriter::Png* s) {
  if (s && s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
  if (s) s->png = nullptr, s->info = nullptr;
}

}  // namespace

ImageFileWriter::ImageFileWriter() = default;

ImageFileWriter::~ImageFileWriter() { Abort(); }

ImageFileFormat ImageFileWriter::FormatFor(const std::string& path, bool oneBit) {
  std::string ext;
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  // The dot must come after the last slash: "run.png/line" has no extension and becomes a BMP.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot);
  // Going through unsigned char matters because tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return oneBit ? ImageFileFormat::Png1 : ImageFileFormat::Png8;
  return oneBit ? ImageFileFormat::Bmp1 : ImageFileFormat::Bmp8;
}

int64_t ImageFileWriter::BmpFileBytes(bool oneBit, int64_t width, int64_t height) {
  // Rows are rounded up to whole groups of 32 bits: 33 one-bit pixels take (33 + 31) / 32 * 4 = 8
  // bytes, and so do 5 eight-bit pixels.
  const int64_t rowBytes = (width * (oneBit ? 1 : 8) + 31) / 32 * 4;
  return 14 + 40 + 4 * (oneBit ? 2 : 256) + rowBytes * height;
}

std::string ImageFileWriter::SizeProblem(ImageFileFormat format, int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) return "The picture of " + size + " is empty";
  if (width > 0x7fffffffLL || height > 0x7fffffffLL)
    return "The picture of " + size + " is too large for an image file (at most 2147483647 pixels " +
           "on a side); lower the resolution or choose a smaller region";
  // The sides are already limited to 31 bits here, so the 64-bit product in BmpFileBytes cannot
  // overflow. A picture of 65536 x 65536 is refused at 8 bits (over 4 GiB) but fits at 1 bit
  // (about 512 MiB).
  if (!isPng(format) && BmpFileBytes(isOneBit(format), width, height) > 0xFFFFFFFFLL)
    return "The picture of " + size + " is too large for a BMP file (at most 4 GiB); lower the " +
           "resolution, choose a smaller region or export as PNG";
  return {};
}

int32_t ImageFileWriter::PixelsPerMetre(double dpi) { return RoundToInt32(dpi * 0.03937007874015748 * 1000); }

// Returns false so that callers can write "return fail(...)".
bool ImageFileWriter::fail(const std::string& message) {
  error_ = message;
  bad_ = true;
  return false;
}

bool ImageFileWriter::Open(const std::string& path, ImageFileFormat format, int32_t width, int32_t height,
                           double dpi, const PalEntry* colours) {
  // A picture still being written is dropped, not completed; only Close gives a file its name.
  Abort();
  error_.clear();
  bad_ = false;
  if (width <= 0 || height <= 0) return fail("Bad picture size");
  if (const std::string problem = SizeProblem(format, width, height); !problem.empty()) return fail(problem);
  path_ = path;
  format_ = format;
  width_ = width;
  height_ = height;
  nextRow_ = 0;
  bandTop_ = 0;
  bandRows_ = 0;
  bandLeft_ = 0;
  bandColumns_ = 0;
  nextColumn_ = 0;
  strips_ = false;
  // The cached lookup points into the previous table_, so it must be rebuilt even if the same
  // source colours come again.
  haveLut_ = false;

  if (isOneBit(format)) {
    // White has to be entry 1: the packing loops set a bit for every nonzero index.
    table_ = {PalEntry{0, 0, 0, 0}, PalEntry{255, 255, 255, 0}};
  } else if (colours) {
    // The caller's array must hold 256 entries, since no length is passed.
    table_.assign(colours, colours + 256);
  } else {
    Gfx fresh;
    table_.assign(fresh.MasterPalette().begin(), fresh.MasterPalette().end());
  }
  for (auto& e : table_) e.reserved = 0;
  {
    // Index that white pixels get, by the same rule as every other colour.
    int64_t best = -1;
    // The strict comparison keeps the first of equal distances, in agreement with lookup. With
    // black and (250, 250, 250) as entries the distances are 195075 and 75, so white_ becomes 1.
    for (size_t i = 0; i < table_.size(); ++i) {
      const int64_t dr = 255 - table_[i].red, dg = 255 - table_[i].green, db = 255 - table_[i].blue;
      const int64_t d = dr * dr + dg * dg + db * db;
      if (best < 0 || d < best) {
        best = d;
        white_ = static_cast<uint8_t>(i);
      }
    }
  }

  // Written under a temporary name beside the target and renamed over it once complete.
  file_ = replacement_.create(path) ? replacement_.stream() : nullptr;
  if (!file_) {
    // The message is taken before discard, which may change errno.
    const std::string msg = systemError(path_);
    replacement_.discard();
    return fail(msg);
  }
  const int bits = isOneBit(format) ? 1 : 8;
  const uint32_t ppm = static_cast<uint32_t>(PixelsPerMetre(dpi));

  if (isPng(format)) {
    // libpng keeps the address of this state for its error handler, so it lives on the heap until
    // pngDestroy has run.
    png_ = std::make_unique<Png>();
    png_color palette[256];
    for (size_t i = 0; i < table_.size(); ++i)
      palette[i] = png_color{table_[i].red, table_[i].green, table_[i].blue};
    if (!pngStart(png_.get(), file_, static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits,
                  palette, static_cast<int>(table_.size()), ppm)) {
      // Copied because Abort frees the state that holds the message.
      const std::string msg = png_->message;
      Abort();
      return fail(path_ + ": " + msg);
    }
    // rowBytes_ and dataOffset_ are not set for PNG; only the BMP paths read them.
    return true;
  }

  // BMP: file header, information header, colour table, then the rows bottom-up.
  rowBytes_ = (int64_t{width} * bits + 31) / 32 * 4;
  const int64_t colourCount = static_cast<int64_t>(table_.size());
  // Pixels start at byte 62 in 1-bit files and at byte 1078 in 8-bit files.
  dataOffset_ = 14 + 40 + 4 * colourCount;
  const int64_t imageBytes = rowBytes_ * height;
  const int64_t fileBytes = dataOffset_ + imageBytes;
  uint8_t head[14 + 40] = {};
  head[0] = 'B';
  head[1] = 'M';
  // The casts lose nothing: SizeProblem has already refused BMP files above 32 bits.
  put32(head + 2, static_cast<uint32_t>(fileBytes));
  put32(head + 10, static_cast<uint32_t>(dataOffset_));
  uint8_t* info = head + 14;
  put32(info + 0, 40);
  put32(info + 4, static_cast<uint32_t>(width));
  put32(info + 8, static_cast<uint32_t>(height));
  put16(info + 12, 1);
  put16(info + 14, static_cast<uint32_t>(bits));
  put32(info + 16, 0);
  put32(info + 20, static_cast<uint32_t>(imageBytes));
  put32(info + 24, ppm);
  put32(info + 28, ppm);
  put32(info + 32, static_cast<uint32_t>(colourCount));
  put32(info + 36, 0);
  std::vector<uint8_t> table(static_cast<size_t>(4 * colourCount));
  // PalEntry has the byte order of the file's colour table (blue, green, red, reserved), so
  // entries are copied as they are.
  for (size_t i = 0; i < table_.size(); ++i) std::memcpy(&table[4 * i], &table_[i], 4);
  if (ioFwrite(head, sizeof head, file_) != sizeof head ||
      ioFwrite(table.data(), table.size(), file_) != table.size()) {
    const std::string msg = systemError(path_);
    Abort();
    return fail(msg);
  }
  return true;
}

bool ImageFileWriter::BeginBand(int32_t rows) {
  if (!file_ || bad_) return false;
  if (bandRows_ > 0 && !EndBand()) return false;
  if (strips_) return fail("A picture written in strips takes no bands");
  // With 100 rows left, a request for 300 opens 100. With none left the call succeeds but no band
  // is open, and pixels handed then are dropped.
  rows = std::clamp(rows, 0, height_ - nextRow_);
  const uint64_t bytes = uint64_t(width_) * uint64_t(rows);
  if (bytes > kMaxBandBytes) return fail("Not enough memory for the picture");
  bandTop_ = nextRow_;
  bandRows_ = rows;
  bandLeft_ = 0;
  bandColumns_ = width_;
  band_.assign(static_cast<size_t>(bytes), white_);
  return true;
}

bool ImageFileWriter::BeginStrip(int32_t columns) {
  if (!file_ || bad_) return false;
  if (bandRows_ > 0 && !EndBand()) return false;
  // Strips cover the full height, so they cannot follow rows that have already been written.
  if (!strips_ && nextRow_ > 0) return fail("A picture written in bands takes no strips");
  // writeStrip stores whole bytes in BMP files, so a strip starting inside a byte would overwrite
  // pixels of its left neighbour. After a strip of 12 columns the next call fails; only the last
  // strip may have a width that is no multiple of 8.
  if (isOneBit(format_) && nextColumn_ % 8 != 0)
    return fail("Strips of a 1-bit picture start at a multiple of 8 columns");
  columns = std::clamp(columns, 0, width_ - nextColumn_);
  const uint64_t bytes = uint64_t(columns) * uint64_t(height_);
  if (bytes > kMaxBandBytes) return fail("Not enough memory for the picture");
  if (!strips_) {
    // Strips are written by position: what the stream holds goes first.
    if (std::fflush(file_) != 0) return fail(systemError(path_));
    if (isPng(format_)) {
      // Opened once, at the first strip, and kept until Close or Abort.
      spool_ = openSpool(path_);
      if (spool_ < 0) return fail(systemError(path_));
    }
    strips_ = true;
  }
  bandTop_ = 0;
  // A strip without columns counts as not open, so EndBand returns before writeStrip, which
  // divides by the width of a row's piece.
  bandRows_ = columns > 0 ? height_ : 0;
  bandLeft_ = nextColumn_;
  bandColumns_ = columns;
  band_.assign(static_cast<size_t>(bytes), white_);
  return true;
}

bool ImageFileWriter::EndBand() {
  if (!file_ || bad_) return false;
  // Having nothing open is no error, so Close can call this unconditionally.
  if (bandRows_ <= 0) return true;
  bool ok = false;
  if (strips_) {
    ok = writeStrip();
    nextColumn_ = bandLeft_ + bandColumns_;
  } else {
    ok = writeRows(band_.data(), bandTop_, bandRows_);
    nextRow_ = bandTop_ + bandRows_;
  }
  // The band ends and the position moves on even if writing failed; by then fail has set bad_,
  // which blocks further bands.
  bandRows_ = 0;
  return ok;
}

bool ImageFileWriter::writeStrip() {
  const int64_t columns = bandColumns_, left = bandLeft_;
  // Rows of a strip lie apart in the spool, so each needs its own write. In a picture 1000 wide,
  // row 3 of a strip starting at column 200 goes to offset 3200.
  if (isPng(format_)) {
    // The spool holds the whole picture as indices, row by row.
    for (int64_t r = 0; r < height_; ++r)
      if (!pwriteAll(spool_, band_.data() + r * columns, columns, r * width_ + left))
        return fail(systemError(path_));
    return true;
  }
  // Each file row receives the strip's piece at its place; the rightmost strip also writes the
  // row's padding bytes.
  const bool oneBit = isOneBit(format_);
  // The division is exact, since BeginStrip admits only multiples of 8 for 1-bit pictures.
  const int64_t byteLeft = oneBit ? left / 8 : left;
  const bool last = left + columns == width_;
  // A 1-bit picture 20 wide has rows of 4 bytes. A last strip from column 8 starts at byte 1 and
  // gets 3 bytes: two with pixels, one of padding. This also brings the file to its full length.
  const int64_t piece = last ? rowBytes_ - byteLeft : oneBit ? (columns + 7) / 8 : columns;
  const int fd = fileno(file_);
  // Rows are converted in groups of about 4 MiB, but at least one row at a time.
  const int64_t chunk = std::clamp<int64_t>((int64_t{1} << 22) / piece, 1, height_);
  for (int64_t done = 0; done < height_; done += chunk) {
    const int64_t n = std::min<int64_t>(chunk, height_ - done);
    // Zeros are needed twice over: bits are only ever switched on below, and padding bytes are not
    // set elsewhere.
    out_.assign(static_cast<size_t>(piece * n), 0);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t fileRow = done + i;
      // File row 0 is the bottom of the picture: at height 100 it takes picture row 99.
      const uint8_t* src = band_.data() + (height_ - 1 - fileRow) * columns;
      uint8_t* dst = out_.data() + i * piece;
      if (oneBit) {
        // The leftmost pixel goes to the highest bit: x = 10 sets 0x20 in byte 1.
        for (int64_t x = 0; x < columns; ++x)
          if (src[x]) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        std::memcpy(dst, src, static_cast<size_t>(columns));
      }
    }
    for (int64_t i = 0; i < n; ++i)
      if (!pwriteAll(fd, out_.data() + i * piece, piece, dataOffset_ + (done + i) * rowBytes_ + byteLeft))
        return fail(systemError(path_));
  }
  return true;
}

// Runs only after Close has filled all columns, so each byte of the spool has been written and an
// early end of file counts as an error.
bool ImageFileWriter::pngFromSpool() {
  const int32_t chunk = static_cast<int32_t>(std::clamp<int64_t>((int64_t{1} << 22) / width_, 1, height_));
  // No clearing is needed, because the read overwrites every byte that is then handed to libpng.
  out_.resize(static_cast<size_t>(int64_t{chunk} * width_));
  for (int32_t top = 0; top < height_; top += chunk) {
    const int32_t n = std::min(chunk, height_ - top);
    if (!preadAll(spool_, out_.data(), int64_t{n} * width_, int64_t{top} * width_))
      return fail(systemError(path_));
    if (!pngRows(png_.get(), out_.data(), width_, n)) return fail(path_ + ": " + png_->message);
  }
  return true;
}

bool ImageFileWriter::writeRows(const uint8_t* indices, int32_t top, int32_t rows) {
  if (isPng(format_)) {
    if (!pngRows(png_.get(), indices, width_, rows)) return fail(path_ + ": " + png_->message);
    return true;
  }
  // Picture rows top ... top + rows - 1 are file rows height - top - rows ... height - 1 - top,
  // one contiguous stretch in reverse order. It is converted and written in pieces of about 4 MiB,
  // so that the output buffer stays small next to the band.
  const int32_t chunk = static_cast<int32_t>(std::clamp<int64_t>((int64_t{1} << 22) / rowBytes_, 1, rows));
  const bool oneBit = isOneBit(format_);
  // At height 100 the top band of 30 rows starts at file row 70. Seeking there leaves a gap that
  // later bands fill from the back towards the colour table.
  const int64_t offset = dataOffset_ + (int64_t{height_} - top - rows) * rowBytes_;
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return fail(systemError(path_));
  // File order: the last picture row of the stretch comes first.
  for (int32_t done = 0; done < rows; done += chunk) {
    const int32_t n = std::min(chunk, rows - done);
    out_.assign(static_cast<size_t>(rowBytes_ * n), 0);
    for (int32_t i = 0; i < n; ++i) {
      // In a band of 30 rows the first file row takes picture row 29, the next one 28.
      const int32_t r = rows - 1 - (done + i);  // picture row within the stretch
      const uint8_t* src = indices + int64_t{r} * width_;
      uint8_t* dst = out_.data() + int64_t{i} * rowBytes_;
      if (oneBit) {
        for (int32_t x = 0; x < width_; ++x)
          if (src[x]) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        std::memcpy(dst, src, static_cast<size_t>(width_));
      }
    }
    if (ioFwrite(out_.data(), out_.size(), file_) != out_.size()) return fail(systemError(path_));
  }
  return true;
}

bool ImageFileWriter::Close() {
  // After a failed Open this returns the earlier error again, so a caller that checks only Close
  // still learns the cause.
  if (!file_) return fail(error_.empty() ? "No file is open" : error_);
  // After an earlier error ok is false, and the rest only cleans up.
  bool ok = !bad_ && EndBand();
  if (strips_) {
    // Columns never handed stay white.
    while (ok && nextColumn_ < width_) {
      // Kept a multiple of 8 so that one filler strip can follow another in 1-bit pictures: height
      // 1000 gives 4194, rounded down to 4192.
      const int64_t columns = std::max<int64_t>(8, (int64_t{1} << 22) / height_ / 8 * 8);
      ok = BeginStrip(static_cast<int32_t>(std::min<int64_t>(columns, width_))) && EndBand();
    }
    if (ok && isPng(format_)) ok = pngFromSpool();
  } else {
    // Rows never handed stay white.
    while (ok && nextRow_ < height_) {
      const int32_t rows = static_cast<int32_t>(
          std::clamp<int64_t>((int64_t{1} << 22) / width_, 1, int64_t{height_} - nextRow_));
      ok = BeginBand(rows) && EndBand();
    }
  }
  // The closing PNG data has to be in the stream before commit.
  if (ok && isPng(format_) && !pngFinish(png_.get())) ok = fail(path_ + ": " + png_->message);
  pngDestroy(png_.get());
  png_.reset();
  closeSpool();
  // Flushed, synced, closed and renamed into place (the folder synced); removed on any failure.
  file_ = nullptr;
  if (ok && !replacement_.commit()) ok = fail(systemError(path_));
  replacement_.discard();
  band_.clear();
  // clear alone would keep the memory, which can be gigabytes, for as long as the writer lives.
  band_.shrink_to_fit();
  out_.clear();
  out_.shrink_to_fit();
  return ok;
}

void ImageFileWriter::closeSpool() {
  // The spool has no name left in the folder, so closing the descriptor gives its space back.
  if (spool_ >= 0) ::close(spool_);
  spool_ = -1;
}

// Leaves error_ and bad_ alone, so the reason for a failure can still be read afterwards.
void ImageFileWriter::Abort() {
  pngDestroy(png_.get());
  png_.reset();
  closeSpool();
  file_ = nullptr;
  replacement_.discard();
  bandRows_ = 0;
  band_.clear();
  band_.shrink_to_fit();
  out_.clear();
  out_.shrink_to_fit();
}

const uint8_t* ImageFileWriter::lookup(const PalEntry* colours) {
  // Comparing 1024 bytes saves up to 65536 distance calculations when blocks share one colour
  // table.
  if (haveLut_ && std::memcmp(lastSource_.data(), colours, sizeof lastSource_) == 0) return lut_.data();
  std::memcpy(lastSource_.data(), colours, sizeof lastSource_);
  for (size_t s = 0; s < 256; ++s) {
    const PalEntry& c = lastSource_[s];
    int64_t best = -1;
    for (size_t i = 0; i < table_.size(); ++i) {
      const int64_t dr = int64_t{c.red} - table_[i].red;
      const int64_t dg = int64_t{c.green} - table_[i].green;
      const int64_t db = int64_t{c.blue} - table_[i].blue;
      const int64_t d = dr * dr + dg * dg + db * db;
      // For a 1-bit file pure red is 65025 from black and 130050 from white, so it becomes black;
      // yellow has the distances reversed and becomes white.
      if (best < 0 || d < best) {
        best = d;
        lut_[s] = static_cast<uint8_t>(i);
      }
    }
  }
  haveLut_ = true;
  identityLut_ = true;
  // One index that moves is enough to rule out the plain copy. A table with repeated colours is
  // never an identity, as the later copy maps to the first.
  for (size_t s = 0; s < 256; ++s) identityLut_ = identityLut_ && lut_[s] == s;
  return lut_.data();
}

void ImageFileWriter::CopyPixels(const PixelBlock& block) {
  StretchPixels(block, 0, 0, block.width, block.height);
}

void ImageFileWriter::StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
  // Pixels that cannot be placed are dropped without an error; bad_ already carries any earlier
  // failure to Close.
  if (!file_ || bad_ || bandRows_ <= 0 || !block.colours) return;
  const uint8_t* lut = lookup(block.colours);
  const int64_t stride = bandColumns_;
  // The open band or strip is passed as the window in page coordinates, right and bottom
  // exclusive. The callback does no clipping itself and relies on runs staying inside it.
  StretchRows(block, x, y, width, height, bandLeft_, bandTop_, int64_t{bandLeft_} + bandColumns_,
              int64_t{bandTop_} + bandRows_,
              [&](int64_t dy, int64_t dx, const uint8_t* indices, int64_t count) {
                // Page coordinates become buffer coordinates: in a strip 50 wide from column 200,
                // row 3, column 210 lands at 3 * 50 + 10 = 160.
                uint8_t* dst = band_.data() + (dy - bandTop_) * stride + (dx - bandLeft_);
                if (identityLut_)
                  std::memcpy(dst, indices, static_cast<size_t>(count));
                else
                  mapBytes(lut, indices, dst, count);
              });
}

}  // namespace lumbra
