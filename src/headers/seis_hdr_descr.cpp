/*
 * Holds an ordered table of trace-header fields and reads, computes, stores and persists their
 * values. Built-in fields fill the front of the table and custom ones follow, with builtinCount_
 * as the border that saving starts from. Each field owns an ExprEval bound to this catalogue, so
 * an expression can name other fields, which are looked up through findByName and valued through
 * fieldValue. Because of that binding, code that changes the field list or a name must also call
 * noteHeaderNamesChanged.
 */
#include "headers/seis_hdr_descr.h"

#include <utility>

#include "platform/t_my_registry.h"
#include "util/error.h"
#include "codec/header_field.h"

namespace lumbra {

namespace {

constexpr const char* kIndexError = "SegyHdrDecl: index error";
constexpr const char* kBaseKey = "\\software\\VEK\\lumbra\\1";

// Whether a field of this type at this 1-based position lies wholly inside a record.
bool insideRecord(int type, int position, int recordLength) {
  // The sum is made in 64 bits so that a position near the int limit cannot overflow. A 4-byte
  // field at position 237 of a 240-byte record ends at 237 + 4 - 1 = 240 and fits; at 238 it would
  // end at 241 and does not.
  const int64_t width = headerTypeSize(type);
  return width > 0 && position >= 1 && int64_t{position} + width - 1 <= int64_t{recordLength};
}

}  // namespace

SeisHdrDescr::SeisHdrDescr() = default;

const SeisHdrDescr& SeisHdrDescr::none() {
  // Built on the first call and kept until the program ends, so callers may hold the reference; it
  // is const because they all share it.
  static const SeisHdrDescr empty;
  return empty;
}

// The members take their in-class defaults first, so the assignment starts from an empty
// catalogue.
SeisHdrDescr::SeisHdrDescr(const SeisHdrDescr& other) { *this = other; }

SeisHdrDescr& SeisHdrDescr::operator=(const SeisHdrDescr& other) {
  if (this == &other) return *this;
  // The new table is completed aside, so an exception while copying leaves this catalogue with its
  // old fields.
  std::vector<Field> copy;
  copy.reserve(other.fields_.size());
  for (const Field& f : other.fields_) {
    Field g;
    g.type = f.type;
    g.position = f.position;
    g.description = f.description;
    g.name = f.name;
    g.expression = std::make_unique<ExprEval>(*f.expression);
    // The copied expression has to look up names in this catalogue, since other may be changed or
    // destroyed independently.
    g.expression->setHeaderNames(this);
    copy.push_back(std::move(g));
  }
  // The old fields die here together with their ExprEval objects, so references obtained earlier
  // from expression() are no longer valid.
  fields_ = std::move(copy);
  name_ = other.name_;
  headerLength_ = other.headerLength_;
  builtinCount_ = other.builtinCount_;
  capacity_ = other.capacity_;
  noteHeaderNamesChanged();
  return *this;
}

SeisHdrDescr::~SeisHdrDescr() { noteHeaderNamesChanged(); }

void SeisHdrDescr::initBuiltins() { clearFields(); }

void SeisHdrDescr::setBuiltins(const std::vector<Builtin>& table) {
  clearFields();
  fields_.reserve(table.size());
  for (const Builtin& b : table) {
    Field f;
    f.type = b.type;
    f.position = b.position;
    f.name = b.name;
    f.description = b.description;
    // Even a field without an expression gets an ExprEval object. The other methods dereference
    // the pointer without a null test and tell the kinds apart by an empty text.
    f.expression = std::make_unique<ExprEval>();
    f.expression->setHeaderNames(this);
    fields_.push_back(std::move(f));
  }
  // Sets the border: whatever addField appends from now on counts as custom.
  builtinCount_ = static_cast<int>(fields_.size());
  capacity_ = builtinCount_;
  noteHeaderNamesChanged();
}

const SeisHdrDescr::Field& SeisHdrDescr::at(int i) const {
  if (i < 0 || i >= fieldCount()) throw Error(kIndexError);
  return fields_[static_cast<size_t>(i)];
}

SeisHdrDescr::Field& SeisHdrDescr::at(int i) {
  if (i < 0 || i >= fieldCount()) throw Error(kIndexError);
  return fields_[static_cast<size_t>(i)];
}

int SeisHdrDescr::typeCode(int i) const { return at(i).type; }
int SeisHdrDescr::position(int i) const { return at(i).position; }
const std::string& SeisHdrDescr::description(int i) const { return at(i).description; }
const std::string& SeisHdrDescr::fieldName(int i) const { return at(i).name; }

std::string SeisHdrDescr::typeName(int i) const {
  // Every storage type by its name, the unsigned 16-bit one included.
  return headerTypeName(at(i).type);
}

std::string SeisHdrDescr::expressionText(int i) const { return at(i).expression->getExp(); }
ExprEval& SeisHdrDescr::expression(int i) { return *at(i).expression; }
const ExprEval& SeisHdrDescr::expression(int i) const { return *at(i).expression; }

// A linear search in index order, so among fields with the same name the one with the lowest index
// wins.
int SeisHdrDescr::findByName(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == name) return static_cast<int>(i);
  return -1;
}

void SeisHdrDescr::reserveFor(int needed) {
  if (capacity_ < needed) {
    // The spare 100 slots save reallocations. With 91 fields and capacity 91, the next add needs
    // 92 and raises the capacity to 192, which lasts for 100 further adds.
    capacity_ = needed + 100;
    fields_.reserve(static_cast<size_t>(capacity_));
  }
}

void SeisHdrDescr::addField(int type, int position, const std::string& description, const std::string& name,
                            const std::string& expression) {
  // Build the field completely before it joins the catalogue, so that a failure leaves the
  // catalogue as it was.
  Field f;
  f.type = type;
  f.position = position;
  f.description = description;
  f.name = name;
  f.expression = std::make_unique<ExprEval>();
  f.expression->setHeaderNames(this);
  f.expression->setExp(expression);
  // The arguments have been copied into f by now, so they may refer to strings inside this
  // catalogue even if the table moves here.
  reserveFor(fieldCount() + 1);
  fields_.push_back(std::move(f));
  noteHeaderNamesChanged();
}

void SeisHdrDescr::modifyField(int i, int type, int position, const std::string& description,
                               const std::string& name, const std::string& expression) {
  if (i < 0 || i >= fieldCount()) return;
  Field& f = fields_[static_cast<size_t>(i)];
  f.type = type;
  f.position = position;
  f.description = description;
  f.name = name;
  // The new name is already in the table at this point, so setExp runs against the catalogue as
  // renamed.
  noteHeaderNamesChanged();
  f.expression->setExp(expression);
}

void SeisHdrDescr::deleteField(int i) {
  if (i < 0 || i >= fieldCount()) return;
  // Later fields move down by one, so indexes kept by callers beyond i now mean the next field.
  fields_.erase(fields_.begin() + i);
  // The custom headers keep starting right after the built-in fields.
  if (i < builtinCount_) --builtinCount_;
  noteHeaderNamesChanged();
}

void SeisHdrDescr::clearFields() {
  fields_.clear();
  fields_.shrink_to_fit();
  builtinCount_ = 0;
  capacity_ = 0;
  noteHeaderNamesChanged();
}

double SeisHdrDescr::fieldValue(int i, const void* header, int64_t traceNumber, int64_t traceCount,
                                bool bigEndian) {
  if (header == nullptr || i < 0 || i >= fieldCount()) return 0.0;
  Field& f = fields_[static_cast<size_t>(i)];
  // The expression is tested before the type code, so a field that has both is computed and its
  // stored bytes are not read.
  if (!f.expression->getExp().empty()) {
    // The field's single ExprEval is reused for each trace, so the record, the trace number and
    // the count must all be set again before Eval.
    f.expression->setHdr(header, headerLength_, bigEndian);
    f.expression->setTraceNumber(traceNumber);
    f.expression->setTraceCount(traceCount);
    return f.expression->Eval();
  }
  if (f.type != 0) return readField(f.type, header, f.position, headerLength_, bigEndian);
  return static_cast<double>(traceNumber);
}

bool SeisHdrDescr::headerValue(int index, const void* header, int length, int64_t traceNumber,
                               int64_t traceCount, bool bigEndian, double& value, std::string& error) {
  value = length < headerLength_ ? 0.0 : fieldValue(index, header, traceNumber, traceCount, bigEndian);
  // The index test keeps at() from throwing: a bad index yields 0.0 and true. Only an expression
  // field can report an error, and value has been assigned even when the result is false.
  if (index >= 0 && index < fieldCount() && !at(index).expression->getExp().empty() &&
      !at(index).expression->getErr().empty()) {
    error = at(index).expression->getErr();
    return false;
  }
  return true;
}

bool SeisHdrDescr::storeValue(int i, void* header, double value, bool bigEndian) const {
  if (header == nullptr || i < 0 || i >= fieldCount()) return false;
  const Field& f = fields_[static_cast<size_t>(i)];
  // Neither a computed field nor the trace number has bytes of its own in the record to write to.
  if (f.type == 0 || !f.expression->getExp().empty()) return false;
  if (!insideRecord(f.type, f.position, headerLength_)) return false;
  writeField(f.type, header, f.position, value, headerLength_, bigEndian);
  return true;
}

std::string SeisHdrDescr::customHeadersKey() const {
  return std::string(kBaseKey) + (name_ == "CST" ? "\\CstCustomHeaders" : "\\CustomHeaders");
}

int SeisHdrDescr::saveCustomHeaders(std::shared_ptr<SettingsStore> store) {
  try {
    TMyRegistry reg(std::move(store));
    const std::string key = customHeadersKey();
    if (!reg.OpenKey(key, true)) return 0;
    // Old subkeys go first because loading counts them. If five were stored and three are saved
    // now, Header4 and Header5 would otherwise come back at the next load.
    for (const std::string& sub : reg.GetKeyNames()) reg.DeleteKey(sub);
    reg.CloseKey();

    int number = 1;
    // Table index and stored number advance together: with 91 built-in fields, index 91 becomes
    // Header1 and index 92 becomes Header2.
    for (int i = builtinCount_; i < fieldCount(); ++i, ++number) {
      const Field& f = fields_[static_cast<size_t>(i)];
      if (!reg.OpenKey(key + "\\Header" + std::to_string(number), true)) continue;
      reg.WriteString("Name", f.name);
      reg.WriteString("Description", f.description);
      reg.WriteString("Expression", f.expression->getExp());
      reg.WriteInteger("Format", f.type);
      reg.WriteInteger("Position", f.position);
      reg.CloseKey();
    }
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}

int SeisHdrDescr::loadCustomHeaders(std::shared_ptr<SettingsStore> store) {
  try {
    TMyRegistry reg(std::move(store));
    const std::string key = customHeadersKey();
    if (!reg.OpenKey(key, false)) return 0;
    // Only the number of subkeys is used, not their listed order. Opening Header1, Header2 and so
    // on by number restores the catalogue order, whereas sorting by name would put Header10 before
    // Header2.
    const size_t count = reg.GetKeyNames().size();
    reg.CloseKey();

    for (size_t number = 1; number <= count; ++number) {
      if (!reg.OpenKey(key + "\\Header" + std::to_string(number), false)) continue;
      const std::string name = reg.ReadStr("Name");
      const std::string description = reg.ReadStr("Description");
      const std::string expression = reg.ReadStr("Expression");
      const int format = reg.ReadInt("Format");
      const int position = reg.ReadInt("Position");
      // Appending leaves builtinCount_ alone, so loaded fields are custom. Nothing is cleared
      // beforehand, so a second load adds the same headers again.
      addField(format, position, description, name, expression);
      reg.CloseKey();
    }
  } catch (const std::exception&) {
    // Fields added before the exception stay in the catalogue.
    return 1;
  }
  return 0;
}

}  // namespace lumbra
