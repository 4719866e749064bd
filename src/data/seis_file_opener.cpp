/*
 * Turns a path, a web address or a ready byte source into an opened seismic file object with its
 * result, kind and message. Both forms of openSeisFile end in openFrom, which checks the bytes for
 * CST, takes everything else as SEG-Y or SU, opens the object and words the outcome. Remote paths
 * first go through HttpSource with the options held by the shared remoteReading() object. Those
 * options start from defaults that environment variables can override.
 */
#include "data/seis_file_opener.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "remote/remote_address.h"

namespace lumbra {

namespace {

// fullName names the file object, shownName the file in the messages.
OpenedSeisFile openFrom(std::unique_ptr<ByteSource> source, const std::string& fullName,
                        const std::string& shownName, CatalogueUse catalogue, SeisFile* current,
                        const SegyOpenOptions& options) {
  OpenedSeisFile out;
  // A null source counts as not CST, so it takes the SEG-Y branch and comes back from open as
  // kOpenCannotOpen.
  const bool cst = source && isCstFile(*source);
  SeisFile* target = nullptr;
  // The file keeps its catalogue whatever is opened after it.
  auto newCatalogue = [&](std::shared_ptr<SeisHdrDescr> descr) {
    out.catalogueReplaced = true;
    if (catalogue == CatalogueUse::OfKindAndCustom)
      out.customHeadersIncomplete = descr->loadCustomHeaders() != 0;
    return descr;
  };
  if (cst) {
    // On reuse out.file stays null and catalogueReplaced is not set here: the opened file is
    // current itself, with the catalogue it already had.
    const bool reuse = current != nullptr && dynamic_cast<CstFile*>(current) != nullptr &&
                       current->hdrDescr().catalogueName() == "CST";
    if (reuse) {
      target = current;
    } else {
      out.file = std::make_unique<CstFile>(newCatalogue(std::make_shared<CstHdrDescr>()));
      target = out.file.get();
    }
  } else {
    auto segy = std::make_unique<SegyFile>(newCatalogue(std::make_shared<SegyHdrDescr>()));
    // Set before open below, so that they are in place when the headers are read.
    segy->setOpenOptions(options);
    out.file = std::move(segy);
    target = out.file.get();
  }

  out.result = target->open(std::move(source), fullName);
  if (out.result == kOpenCannotOpen) {
    out.message = "Cannot open file: " + shownName;
  } else if (out.result == kOpenTooShort) {
    out.message = "Invalid file (too short): " + shownName;
  } else {
    // The sign test must come first: kOpenRecovery is -1, which has every bit set, so -1 & kOpenSu
    // would be nonzero and mark a recovered file as SU.
    out.kind = cst ? SeisFileKind::Cst
                   : (out.result >= 0 && (out.result & kOpenSu) ? SeisFileKind::Su : SeisFileKind::Segy);
    if (out.result == kOpenRecovery)
      out.message = target->fullPath() + "(Invalid File Format  - Recovery mode)";
    for (const std::string& w : target->openWarnings()) out.message += (out.message.empty() ? "" : "\n") + w;
  }
  return out;
}

}  // namespace

OpenedSeisFile openSeisFile(std::unique_ptr<ByteSource> source, const std::string& name,
                            CatalogueUse catalogue, SeisFile* current, const SegyOpenOptions& options) {
  return openFrom(std::move(source), name, name, catalogue, current, options);
}

RemoteReading& remoteReading() {
  // Built once, on the first call. The reference lets callers change the options, wait and fault
  // members for remote files opened later.
  static RemoteReading reading = [] {
    RemoteReading r;
    r.options = remoteOptionsFor(RemoteCacheChoice{});
    return r;
  }();
  return reading;
}

namespace {

// The order matters: these indexes are the ones used by pick and by the array of
// remoteChoicesFromEnvironment.
constexpr const char* kRemoteVariables[3] = {"LUMBRA_HTTP_CACHE_MB", "LUMBRA_HTTP_DISK_CACHE_MB",
                                             "LUMBRA_HTTP_TIMEOUT_S"};

// The value of an environment variable that is a number (nullopt when unset, empty or not one).
std::optional<double> numberFrom(const char* v) {
  if (v == nullptr || *v == '\0') return std::nullopt;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  // Only a leading number is needed: "64MB" gives 64, while "abc", "inf" and "1e999" give nothing.
  if (end == v || !std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace

std::array<bool, 3> remoteChoicesFromEnvironment(const std::function<const char*(const char*)>& env) {
  std::array<bool, 3> out{};
  // True also for a number out of range, since pick then ignores the chosen setting too.
  for (size_t i = 0; i < out.size(); ++i) out[i] = numberFrom(env(kRemoteVariables[i])).has_value();
  return out;
}

HttpOptions remoteOptionsFor(const RemoteCacheChoice& choice,
                             const std::function<const char*(const char*)>& env) {
  HttpOptions o;
  const RemoteCacheChoice defaults;
  auto pick = [&](int i, double chosen, double fallback, double least, double most) {
    const std::optional<double> fromEnv = numberFrom(env(kRemoteVariables[i]));
    // A variable out of range counts as set to the default: it still overrides the settings.
    if (fromEnv) return *fromEnv >= least && *fromEnv <= most ? *fromEnv : fallback;
    // A NaN fails both comparisons and so gives the fallback.
    return chosen >= least && chosen <= most ? chosen : fallback;
  };
  const double memoryMb = pick(0, choice.memoryMb, defaults.memoryMb, 4, 65536);
  const double diskMb = pick(1, choice.diskMb, defaults.diskMb, 0, 1e7);
  const double timeoutS = pick(2, choice.timeoutS, defaults.timeoutS, 1, 3600);
  // Megabytes to bytes: 64 becomes 67108864. The limits above keep the products within the integer
  // types.
  o.cacheBytes = static_cast<int64_t>(memoryMb * 1048576.0);
  o.diskCacheBytes = static_cast<int64_t>(diskMb * 1048576.0);
  if (o.diskCacheBytes > 0) o.diskCacheFolder = defaultHttpCacheFolder();
  o.stallTimeoutMs = static_cast<long>(timeoutS * 1000.0);
  return o;
}

OpenedSeisFile openSeisFile(const std::string& path, CatalogueUse catalogue, SeisFile* current,
                            const SegyOpenOptions& options) {
  if (isRemoteAddress(path)) {
    const RemoteReading& reading = remoteReading();
    std::string error;
    std::unique_ptr<HttpSource> source = HttpSource::open(path, reading.options, error, reading.wait);
    if (!source) {
      OpenedSeisFile out;
      out.message = error;
      return out;
    }
    source->setFaultListener(reading.fault);
    // Copied out before the source is moved into the call, which leaves the pointer null.
    const std::string name = source->displayAddress();
    return openFrom(std::move(source), name, name, catalogue, current, options);
  }
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  // The object gets the absolute path, or the given one if that fails; messages for a failed open
  // show the path as given.
  return openFrom(LocalFileSource::open(path), ec ? path : absolute.string(), path, catalogue, current,
                  options);
}

const char* seisFileKindName(SeisFileKind kind) {
  switch (kind) {
    case SeisFileKind::Segy: return "SEG-Y";
    case SeisFileKind::Su: return "SU";
    case SeisFileKind::Cst: return "CST";
    case SeisFileKind::None: break;
  }
  return "";
}

}  // namespace lumbra
