#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/data_storage.h"
#include "headers/t_hdr_def.h"

namespace lumbra {

// A component-style interface to a trace file for users of the library, meant to be subclassed:
// the base class keeps the file name, a trace cache, its own header definitions, the components
// linked to it, a processing hook and a linear trace-position axis. Opening the file and reading
// traces are left to the subclass; the base versions do nothing.
//
// A subclass's ReadTrace(t) puts trace t into the cache (Storage().PutObject(t)): a slot of a
// header record followed, from the sample offset on, by the samples as floats. The viewer itself
// does not use this class.
class TSeisFile {
 public:
  // The processing hook: called for every newly cached trace with its data pointer, the
  // component, the samples per trace, the samples (the slot plus the sample offset) and the
  // sample interval.
  using ProcHook = void (*)(void* data, TSeisFile* file, int samples, float* trace, double interval);
  // A linked component is told through its callback whenever the component is invalidated.
  using LinkCallback = std::function<void(TSeisFile& file)>;

  TSeisFile();
  TSeisFile(const TSeisFile&) = delete;
  TSeisFile& operator=(const TSeisFile&) = delete;
  // Calls Close (this class's: a subclass that holds a file closes it in its own destructor),
  // releases the cache and the name.
  virtual ~TSeisFile();

  virtual void Open(const std::string& name);
  virtual void Close();
  // Clears the header definitions.
  virtual void SetDefaultHdrDefs();
  // The trace index at axis position x: (x - origin) / step cut toward zero, 0 when that is not
  // above 0, at most the trace count - 1 (and never below 0).
  virtual int getTx(double x);
  // Stores the processing hook, resets the cache tables, Invalidate.
  virtual void setOnProc(ProcHook routine, void* data);
  // Axis origin and step; each then Invalidate. A step of 0 is stored as 1.0.
  virtual void setPo(double origin);
  virtual void setPm(double step);
  virtual std::string getFname();
  // The axis position of trace index i: i * step + origin.
  virtual double getTp(int i);
  virtual double getTmin();  // 0
  virtual double getTmax();  // samples per trace * sample interval
  virtual void ReadTrace(int index);
  virtual double getTs(int index);  // 0
  virtual int getNt();
  virtual int getNs();
  // The value of header field f (of this component's definitions) for trace t: 0.0 for a field
  // outside the definitions or a trace that cannot be had; else the field's expression (trace
  // number t + 1, the trace count), else the value stored at its position in its format, else
  // t + 1. Multi-byte values are read in the component's own byte order (getByteOrder).
  virtual double getTh(int t, int f);
  // Clears the active flag and stores the absolute path of name.
  virtual void setFname(const std::string& name);
  virtual void setActive(bool flag);

  // Tells every linked component (in the order linked).
  void Invalidate();
  // The cached trace t (its slot); on a miss ReadTrace(t) and the cache again, and then the hook
  // runs over a trace that was found. Null for t outside 0 .. trace count - 1.
  uint8_t* getTb(int t);

  // Linked components: Link returns an id for Unlink.
  int Link(LinkCallback callback);
  void Unlink(int id);
  // The LinkCount property: reading gives the number of linked components; writing does nothing.
  int getLinkCount() const { return static_cast<int>(links_.size()); }
  void setLinkCount(int) {}

  THdrDef& HdrDefs() { return hdrDefs_; }
  DataStorage& Storage() { return storage_; }
  double getPo() const { return origin_; }
  double getPm() const { return step_; }
  bool getActive() const { return active_; }
  // The byte order in which header values are read (0 least significant byte first, anything else
  // most significant byte first).
  int getByteOrder() const { return byteOrder_; }
  void setByteOrder(int order) { byteOrder_ = order; }

 protected:
  THdrDef hdrDefs_;
  ProcHook hook_ = nullptr;
  void* hookData_ = nullptr;
  int nt_ = 0;         // trace count
  int ns_ = 0;         // samples per trace
  double origin_ = 0;  // axis origin
  double step_ = 1.0;  // axis step
  double dt_ = 0;      // sample interval
  bool active_ = false;
  std::string fname_;
  int handle_ = -1;
  int sampleOffset_ = 0;  // bytes from the start of a cached trace to its samples
  int byteOrder_ = 0;
  DataStorage storage_;

 private:
  struct Linked {
    int id;
    LinkCallback callback;
  };
  std::vector<Linked> links_;
  int nextLink_ = 1;
};

}  // namespace lumbra
