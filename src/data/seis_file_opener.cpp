#include "data/seis_file_opener.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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
  static RemoteReading reading = [] {
    RemoteReading r;
    auto megabytes = [](const char* name, int64_t fallback) {
      const char* v = std::getenv(name);
      if (v == nullptr || *v == '\0') return fallback;
      char* end = nullptr;
      const double mb = std::strtod(v, &end);
      return end != v && mb >= 0 && mb < 1e7 ? static_cast<int64_t>(mb * 1048576.0) : fallback;
    };
    r.options.cacheBytes =
        std::max<int64_t>(megabytes("LUMBRA_HTTP_CACHE_MB", r.options.cacheBytes), 4 << 20);
    r.options.diskCacheBytes = megabytes("LUMBRA_HTTP_DISK_CACHE_MB", 0);
    if (r.options.diskCacheBytes > 0) r.options.diskCacheFolder = defaultHttpCacheFolder();
    if (const char* t = std::getenv("LUMBRA_HTTP_TIMEOUT_S"); t != nullptr && std::atof(t) > 0)
      r.options.stallTimeoutMs = static_cast<long>(std::atof(t) * 1000.0);
    return r;
  }();
  return reading;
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
    const std::string name = source->displayAddress();
    return openFrom(std::move(source), name, name, catalogue, current, options);
  }
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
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
