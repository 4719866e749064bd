/*
 * Supplies the default behaviour of a trace file component: axis conversion, cached trace access,
 * header values and notification of linked components. getTh gets its trace from getTb, which
 * looks in the cache, calls the subclass's ReadTrace on a miss and then runs the processing hook.
 * Changing the hook or the axis goes through Invalidate, which calls the linked callbacks. The
 * base ReadTrace stores nothing, so traces appear only once a subclass fills the cache.
 */
#include "data/t_seis_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "expr/expr_eval.h"
#include "codec/byte_order.h"
#include "codec/header_field.h"

namespace lumbra {

TSeisFile::TSeisFile() = default;

TSeisFile::~TSeisFile() {
  TSeisFile::Close();
  storage_.Clear();
  fname_.clear();
}

void TSeisFile::Open(const std::string&) {}
void TSeisFile::Close() {}
void TSeisFile::ReadTrace(int) {}
void TSeisFile::setActive(bool) {}

void TSeisFile::SetDefaultHdrDefs() { hdrDefs_.Clear(); }

int TSeisFile::getTx(double x) {
  const double r = (x - origin_) / step_;
  // With origin 100 and step 25, position 180 gives 3.2 and so index 3.
  if (!(r > 0)) return 0;
  const double last = static_cast<double>(nt_) - 1;
  // The limit is applied before the cast, so a huge position cannot overflow int. Without traces
  // last is -1, and max brings the index back to 0.
  return std::max(0, static_cast<int>(std::min(r, last)));
}

void TSeisFile::setOnProc(ProcHook routine, void* data) {
  hook_ = routine;
  hookData_ = data;
  // Traces cached so far went through the previous hook or none; the reset makes getTb read them
  // again and run the new one.
  storage_.Reset();
  Invalidate();
}

void TSeisFile::setPo(double origin) {
  origin_ = origin;
  Invalidate();
}

void TSeisFile::setPm(double step) {
  // getTx divides by the step, so 0 must not be stored.
  step_ = step == 0 ? 1.0 : step;
  Invalidate();
}

std::string TSeisFile::getFname() { return fname_; }

double TSeisFile::getTp(int i) { return i * step_ + origin_; }

double TSeisFile::getTmin() { return 0; }

double TSeisFile::getTmax() { return ns_ * dt_; }

double TSeisFile::getTs(int) { return 0; }

int TSeisFile::getNt() { return nt_; }

int TSeisFile::getNs() { return ns_; }

void TSeisFile::setFname(const std::string& name) {
  active_ = false;
  if (name.empty()) {
    fname_.clear();
    return;
  }
  // With an error code the call reports failure without throwing for it, and the name is then kept
  // as given.
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(name, ec);
  fname_ = ec ? name : absolute.string();
}

void TSeisFile::Invalidate() {
  // A callback may link or unlink: walk a copy.
  const std::vector<Linked> links = links_;
  for (const auto& link : links)
    if (link.callback) link.callback(*this);
}

uint8_t* TSeisFile::getTb(int t) {
  if (t < 0 || t >= nt_) return nullptr;
  // A hit returns before the hook, which changes samples in place and would otherwise process them
  // again on every access.
  if (uint8_t* slot = storage_.GetObjectA(t)) return slot;
  ReadTrace(t);
  // ReadTrace returns nothing, so this second lookup is what shows whether it stored the trace.
  uint8_t* slot = storage_.GetObjectA(t);
  if (slot != nullptr && hook_ != nullptr)
    hook_(hookData_, this, ns_, reinterpret_cast<float*>(slot + sampleOffset_), dt_);
  return slot;
}

double TSeisFile::getTh(int t, int f) {
  const bool bigEndian = byteOrder_ != 0;
  if (f < 0 || f >= hdrDefs_.Count()) return 0.0;
  const uint8_t* header = getTb(t);
  if (header == nullptr) return 0.0;
  // The header record ends where the samples begin; never beyond the slot.
  const int64_t slot = storage_.slotSize();
  const int length = static_cast<int>(
      std::min<int64_t>(sampleOffset_ > 0 ? sampleOffset_ : slot, std::min<int64_t>(slot, 1 << 30)));
  // An expression takes precedence over the field's stored position and format.
  if (!hdrDefs_.getE(f).empty()) {
    ExprEval& expression = hdrDefs_.getEval(f);
    expression.setHdr(header, length, bigEndian);
    expression.setTraceNumber(int64_t{t} + 1);
    expression.setTraceCount(nt_);
    return expression.Eval();
  }
  const int type = hdrDefs_.getF(f);
  if (type != 0) return readField(type, header, hdrDefs_.getP(f), length, bigEndian);
  // Format 0 marks a field without stored bytes; its value is the trace number counted from 1.
  return static_cast<double>(t) + 1;
}

int TSeisFile::Link(LinkCallback callback) {
  const int id = nextLink_++;
  links_.push_back({id, std::move(callback)});
  return id;
}

void TSeisFile::Unlink(int id) {
  // An unknown id removes nothing. Ids are not reused, so an old one cannot hit a later link.
  links_.erase(std::remove_if(links_.begin(), links_.end(), [id](const Linked& l) { return l.id == id; }),
               links_.end());
}

}  // namespace lumbra
