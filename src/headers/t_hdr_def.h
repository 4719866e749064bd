#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr/expr_eval.h"

namespace lumbra {

// A table of trace-header field definitions for users of the seismic file component: per field a
// format (header type code, or 0), a 1-based byte position (or 0), a description ("N"), a short
// name ("S") and an expression (ExprEval). The same content as a header catalogue, in the form of
// an exported component.
//
// Every indexed set and get raises Error("SegyHdrDecl: index error") for an index outside
// 0 .. Count()-1; Mod and Del ignore a bad index.
class THdrDef {
 public:
  THdrDef();
  THdrDef(const THdrDef& other);
  THdrDef& operator=(const THdrDef& other);
  virtual ~THdrDef();

  // Replaces the table by count fields with empty expressions; built-in count, capacity and count
  // become count (0 for a negative count). Each array holds count entries; a null array stands for
  // zeros or empty texts, and so does a null text in the second form.
  void Init(const int* formats, const int* positions, const std::string* descriptions,
            const std::string* names, int count);
  void Init(const int* formats, const int* positions, const char* const* descriptions,
            const char* const* names, int count);

  // Appends a field (AllocateMemory(Count() + 1) first).
  void Add(int format, int position, const std::string& description, const std::string& name,
           const std::string& expression);
  // Replaces field index; an index outside the table is ignored.
  void Mod(int format, int position, const std::string& description, const std::string& name,
           const std::string& expression, int index);
  // Removes field index, moving the later ones down; a bad index is ignored.
  void Del(int index);
  // Empties the table and releases all storage.
  void Clear();
  // When the capacity is below n, grows it to n + 100, keeping the fields.
  void AllocateMemory(int n);

  void setF(int index, int format);
  void setP(int index, int position);
  void setN(int index, const std::string& description);
  void setS(int index, const std::string& name);
  void setE(int index, const std::string& expression);

  int getF(int index) const;
  int getP(int index) const;
  std::string getN(int index) const;
  std::string getS(int index) const;
  std::string getE(int index) const;  // without the final ";"
  // The name of the format's type code (headerTypeName); an unknown code gives "Unknown".
  std::string getFnam(int index) const;
  ExprEval& getEval(int index);

  // Index of the first field whose short name equals name exactly, or -1.
  int FindByName(const std::string& name) const;

  int Count() const { return static_cast<int>(fields_.size()); }
  int BuiltinCount() const { return builtinCount_; }
  int Capacity() const { return capacity_; }

 private:
  struct Field {
    int format = 0;
    int position = 0;
    std::string description;
    std::string name;
    std::unique_ptr<ExprEval> expression;  // by pointer: references stay valid while adding
  };

  const Field& at(int index) const;
  Field& at(int index);
  static Field makeField(int format, int position, std::string description, std::string name);

  int builtinCount_ = 0;
  int capacity_ = 0;
  std::vector<Field> fields_;
};

}  // namespace lumbra
