/*
 * Keeps a table of header field definitions that callers fill in bulk through Init or one by one
 * through Add, then read and change by index. It holds definitions only: reading header bytes is
 * left to the caller, who can evaluate a field through the ExprEval that getEval hands out. Fields
 * are created in makeField, which gives each its own expression object, so the rest of the code
 * dereferences that pointer without a test. The initial fields stay in front of the added ones,
 * and builtinCount_ marks the border.
 */
#include "headers/t_hdr_def.h"

#include <utility>

#include "codec/header_field.h"
#include "util/error.h"

namespace lumbra {

namespace {

constexpr const char* kIndexError = "SegyHdrDecl: index error";

}  // namespace

THdrDef::THdrDef() = default;

THdrDef::THdrDef(const THdrDef& other) { *this = other; }

THdrDef& THdrDef::operator=(const THdrDef& other) {
  if (this == &other) return *this;
  std::vector<Field> copy;
  copy.reserve(other.fields_.size());
  for (const Field& f : other.fields_) {
    // makeField supplies a fresh ExprEval and the next line copies the source's state into it, so
    // the two tables share no expression object.
    Field g = makeField(f.format, f.position, f.description, f.name);
    *g.expression = *f.expression;
    copy.push_back(std::move(g));
  }
  // Replaced only once the copy is complete; an exception before this line leaves the table as it
  // was.
  fields_ = std::move(copy);
  builtinCount_ = other.builtinCount_;
  capacity_ = other.capacity_;
  return *this;
}

THdrDef::~THdrDef() = default;

// The texts come by value and are moved on, so the temporaries built in Init are not copied a
// second time.
THdrDef::Field THdrDef::makeField(int format, int position, std::string description, std::string name) {
  Field f;
  f.format = format;
  f.position = position;
  f.description = std::move(description);
  f.name = std::move(name);
  f.expression = std::make_unique<ExprEval>();
  return f;
}

void THdrDef::Init(const int* formats, const int* positions, const std::string* descriptions,
                   const std::string* names, int count) {
  // Clearing comes before the count test, so a zero or negative count leaves an empty table rather
  // than the old one.
  Clear();
  if (count <= 0) return;
  // Filled aside and moved in whole, so a failure halfway leaves the table empty, not partly
  // filled.
  std::vector<Field> table;
  table.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    table.push_back(makeField(formats ? formats[i] : 0, positions ? positions[i] : 0,
                              descriptions ? descriptions[i] : std::string(),
                              names ? names[i] : std::string()));
  fields_ = std::move(table);
  // No spare room is kept here. After an Init with 10 fields, the first Add asks for 11 and raises
  // the capacity to 111.
  builtinCount_ = capacity_ = count;
}

void THdrDef::Init(const int* formats, const int* positions, const char* const* descriptions,
                   const char* const* names, int count) {
  Clear();
  if (count <= 0) return;
  std::vector<Field> table;
  table.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A null entry has to be caught before it reaches std::string, whose construction from a null
    // pointer is undefined.
    const char* d = descriptions ? descriptions[i] : nullptr;
    const char* n = names ? names[i] : nullptr;
    table.push_back(makeField(formats ? formats[i] : 0, positions ? positions[i] : 0,
                              d ? std::string(d) : std::string(), n ? std::string(n) : std::string()));
  }
  fields_ = std::move(table);
  builtinCount_ = capacity_ = count;
}

void THdrDef::AllocateMemory(int n) {
  // A request at or below the current capacity does nothing, so this never shrinks the table.
  if (capacity_ < n) {
    capacity_ = n + 100;
    fields_.reserve(static_cast<size_t>(capacity_));
  }
}

void THdrDef::Add(int format, int position, const std::string& description, const std::string& name,
                  const std::string& expression) {
  // Copying the arguments before the table may reallocate lets them refer to texts of this same
  // table.
  Field f = makeField(format, position, description, name);
  f.expression->setExp(expression);
  AllocateMemory(Count() + 1);
  fields_.push_back(std::move(f));
}

void THdrDef::Mod(int format, int position, const std::string& description, const std::string& name,
                  const std::string& expression, int index) {
  if (index < 0 || index >= Count()) return;
  // The field is changed in place and keeps its ExprEval object, so a reference from getEval
  // survives and sees the new expression.
  Field& f = fields_[static_cast<size_t>(index)];
  f.format = format;
  f.position = position;
  f.description = description;
  f.name = name;
  f.expression->setExp(expression);
}

void THdrDef::Del(int index) {
  if (index < 0 || index >= Count()) return;
  // The removed field's ExprEval is destroyed with it. Those of later fields keep their addresses,
  // although their indexes drop by one.
  fields_.erase(fields_.begin() + index);
  // The added fields keep starting right after the initial ones.
  if (index < builtinCount_) --builtinCount_;
}

void THdrDef::Clear() {
  fields_.clear();
  fields_.shrink_to_fit();
  builtinCount_ = 0;
  capacity_ = 0;
}

const THdrDef::Field& THdrDef::at(int index) const {
  if (index < 0 || index >= Count()) throw Error(kIndexError);
  return fields_[static_cast<size_t>(index)];
}

THdrDef::Field& THdrDef::at(int index) {
  if (index < 0 || index >= Count()) throw Error(kIndexError);
  return fields_[static_cast<size_t>(index)];
}

// The setters change one member each and go through at(), so unlike Mod they throw on a bad index.
void THdrDef::setF(int index, int format) { at(index).format = format; }
void THdrDef::setP(int index, int position) { at(index).position = position; }
void THdrDef::setN(int index, const std::string& description) { at(index).description = description; }
void THdrDef::setS(int index, const std::string& name) { at(index).name = name; }
void THdrDef::setE(int index, const std::string& expression) { at(index).expression->setExp(expression); }

int THdrDef::getF(int index) const { return at(index).format; }
int THdrDef::getP(int index) const { return at(index).position; }
// The text getters return copies, which stay usable after the table changes.
std::string THdrDef::getN(int index) const { return at(index).description; }
std::string THdrDef::getS(int index) const { return at(index).name; }
std::string THdrDef::getE(int index) const { return at(index).expression->getExp(); }

std::string THdrDef::getFnam(int index) const {
  // Every storage type by its name, the unsigned 16-bit one included.
  return headerTypeName(at(index).format);
}

// The reference outlives reallocation but not the removal of its field by Del, Clear, Init or
// assignment.
ExprEval& THdrDef::getEval(int index) { return *at(index).expression; }

// Duplicate names are allowed in the table; the lowest index is returned.
int THdrDef::FindByName(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace lumbra
