#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr/expr_eval.h"
#include "platform/settings_store.h"

namespace lumbra {

// A catalogue of trace-header fields. Every part of the program that shows, searches, plots,
// exports, imports or edits header values addresses a field by its index here.
//
// A field is one of three kinds:
//  - a stored field: type code not 0 and an empty expression; its value is read from the header
//    record by type code and 1-based byte position;
//  - an expression field: a non-empty expression, computed over the header (ExprEval);
//  - the trace-number pseudo-field: type code 0 and an empty expression; its value is the 1-based
//    trace number in the file.
// The built-in fields come first (indexes 0 .. builtinCount()-1); the user's custom headers follow.
//
// Every indexed query raises Error("SegyHdrDecl: index error") for an index outside
// 0 .. fieldCount()-1; modifyField and deleteField ignore a bad index.
class SeisHdrDescr : public HeaderNames {
 public:
  SeisHdrDescr();
  SeisHdrDescr(const SeisHdrDescr& other);
  SeisHdrDescr& operator=(const SeisHdrDescr& other);
  ~SeisHdrDescr() override;

  // Refills the built-in fields after clearing everything (the base class has none).
  virtual void initBuiltins();

  // A catalogue without fields, for a window that has no catalogue to show.
  static const SeisHdrDescr& none();

  // Custom headers in the settings store, one set per catalogue kind ("CST" or any other name).
  // Both return 0 on success and 1 when the store raised an error (the set is then partly saved
  // or loaded). A null store means the user's store (SettingsStore::defaultPath at the call).
  // Saving replaces the whole stored set; loading appends the stored headers to this catalogue.
  virtual int saveCustomHeaders(std::shared_ptr<SettingsStore> store = nullptr);
  virtual int loadCustomHeaders(std::shared_ptr<SettingsStore> store = nullptr);

  // The settings key of this catalogue's custom-header set: "\software\VEK\lumbra\1\CstCustomHeaders"
  // for the catalogue named "CST", "\software\VEK\lumbra\1\CustomHeaders" for any other. Each
  // header is a subkey "Header<n>" (n from 1, in catalogue order) holding the text values "Name",
  // "Description", "Expression" and the integer values "Format" and "Position".
  std::string customHeadersKey() const;

  int fieldCount() const { return static_cast<int>(fields_.size()); }
  int builtinCount() const { return builtinCount_; }
  int capacity() const { return capacity_; }
  int headerLength() const { return headerLength_; }
  const std::string& catalogueName() const { return name_; }

  int typeCode(int i) const;
  int position(int i) const;
  const std::string& description(int i) const;
  const std::string& fieldName(int i) const;
  // The name of the field's type code (headerTypeName): "Integer 2", "Unsigned Integer 2", ...;
  // an unknown code gives "Unknown".
  std::string typeName(int i) const;
  // The expression text without its final ";" (empty for stored fields and the pseudo-field).
  std::string expressionText(int i) const;
  // The field's own expression object, to bind to a header and evaluate.
  ExprEval& expression(int i);
  const ExprEval& expression(int i) const;

  // Whether field i is custom (at or after the built-in ones).
  bool isCustom(int i) const { return i >= builtinCount_ && i < fieldCount(); }

  // The first index whose name equals name exactly (case and blanks count), or -1.
  int findByName(const std::string& name) const;

  // Header names in expressions: the field of that short name, and its value (fieldValue) in a
  // record of at least headerLength() bytes (0.0 for a shorter one); false with the expression's
  // error text when an expression field's evaluation failed. The fields' own expressions
  // name the fields of this catalogue.
  int headerIndex(const std::string& name) const override { return findByName(name); }
  bool headerValue(int index, const void* header, int length, int64_t traceNumber, int64_t traceCount,
                   bool bigEndian, double& value, std::string& error) override;

  void addField(int type, int position, const std::string& description, const std::string& name,
                const std::string& expression);
  void modifyField(int i, int type, int position, const std::string& description, const std::string& name,
                   const std::string& expression);
  void deleteField(int i);
  // Empties the catalogue: field count, built-in count and capacity become 0.
  void clearFields();

  // The value of field i in a header record of headerLength() bytes, for the given 1-based trace
  // number and trace count: the expression's result for an expression field, the stored value for
  // a stored field (0.0 when it does not lie inside the record), the trace number for the
  // pseudo-field. A null header gives 0.0. Multi-byte values are in the given byte order (the
  // file's, SeisFile::bigEndian()).
  double fieldValue(int i, const void* header, int64_t traceNumber, int64_t traceCount, bool bigEndian);

  // Stores value into stored field i of a header record of headerLength() bytes. Expression
  // fields, the pseudo-field and fields that do not lie inside the record are left alone and give
  // false; a stored field gives true.
  bool storeValue(int i, void* header, double value, bool bigEndian) const;

 protected:
  struct Field {
    int type = 0;
    int position = 0;
    std::string description;
    std::string name;
    // Held by pointer so that a reference to it stays valid while fields are added.
    std::unique_ptr<ExprEval> expression;
  };

  // One built-in field, as the derived catalogues list them.
  struct Builtin {
    int type;
    int position;
    std::string name;
    std::string description;
  };
  // Clears the catalogue, then makes the table its built-in fields (with empty expressions).
  void setBuiltins(const std::vector<Builtin>& table);

  std::string name_ = "Unknown";
  int headerLength_ = 0;

 private:
  const Field& at(int i) const;
  Field& at(int i);
  void reserveFor(int needed);

  int builtinCount_ = 0;
  int capacity_ = 0;
  std::vector<Field> fields_;
};

}  // namespace lumbra
