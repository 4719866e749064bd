/*
 * Supplies the fixed field table of the SEG-Y trace header. The constructor sets the catalogue's
 * name and header length, then initBuiltins hands the table to setBuiltins. Each row ties a name
 * and a description to a type code and a first byte, and these two numbers together decide which
 * header bytes the field covers.
 */
#include "headers/segy_hdr_descr.h"

#include <vector>

namespace lumbra {

// name_ and headerLength_ are inherited, so they are assigned in the body and not in an
// initializer list. The initBuiltins call runs this class's version even while an object of a
// derived class is being built, because a further override is not active yet.
SegyHdrDescr::SegyHdrDescr() {
  name_ = "SEG-Y";
  headerLength_ = kHeaderLength;
  initBuiltins();
}

// The last digit of a type code is the width, so rows can be checked by adding: GRPY, type 4 at
// 85, ends at 88 and UNITS starts at 89; NSMP, type 12 at 115, takes two bytes and SI follows at
// 117. The one jump is from AFS, ending at 144, to LOCF at 149. TRCIDX has type 0 and covers no
// stored bytes. Expressions can use the names, so renaming a field breaks those that mention it.
// Adding or removing a row means changing kBuiltinCount by hand, as nothing here compares the two.
void SegyHdrDescr::initBuiltins() {
  // type code, first byte (1-based), name, description (with its two-character mark)
  static const std::vector<Builtin> kFields = {
      {0, 0, "TRCIDX", "  Trace index"},
      {4, 1, "SEQWL", "* Trace sequence number within line"},
      {4, 5, "SEQWR", "  Trace sequence number within reel"},
      {4, 9, "FFID", "* FFID - Original field record number "},
      {4, 13, "TRCFLD", "* Trace number within field record"},
      {4, 17, "SP", "  SP - Energy source point number"},
      {4, 21, "CDP", "  CDP ensemble  number "},
      {4, 25, "TRCNUM", "  Trace  number"},
      {2, 29, "TRCID", "* Trace identification code"},
      {2, 31, "NVST", "  Number of vertically summed traces"},
      {2, 33, "NHST", "  Number of horizontally stacked traces"},
      {2, 35, "DU", "  Data use ( 1-production, 2-test )"},
      {4, 37, "DSREG", "  Distance from source point to receiv grp"},
      {4, 41, "RGE", "  Receiver group elevation"},
      {4, 45, "SES", "  Surface elevation at source"},
      {4, 49, "SDBS", "  Source depth below surface"},
      {4, 53, "DERG", "  Datum elevation at receiver group"},
      {4, 57, "DES", "  Datum elevation at source"},
      {4, 61, "WDS", "  Water depth at source"},
      {4, 65, "WGD", "  Water depth at group"},
      {2, 69, "SAED", "  Scaler to all elevations & depths"},
      {2, 71, "SAC", "  Scaler to all coordinates"},
      {4, 73, "SRCX", "  Source X coordinate"},
      {4, 77, "SRCY", "  Source Y coordinate"},
      {4, 81, "GRPX", "  Group  X coordinate"},
      {4, 85, "GRPY", "  Group  Y coordinate"},
      {2, 89, "UNITS", "  Coordinate units (1-lenm/ft 2-secarc)"},
      {2, 91, "WVEL", "  Weathering velocity"},
      {2, 93, "SVEL", "  Subweathering velocity"},
      {2, 95, "UTSRC", "  Uphole time at source"},
      {2, 97, "UTGRP", "  Uphole time at group"},
      {2, 99, "SECSCOR", "  Source static correction"},
      {2, 101, "GRPSCOR", "  Group  static correction"},
      {2, 103, "TSA", "  Total static applied"},
      {2, 105, "LAGTA", "  Lag time A"},
      {2, 107, "LAGTB", "  Lag time B"},
      {2, 109, "DELRECT", "  Delay Recording time"},
      {2, 111, "MTSTART", "  Mute time start"},
      {2, 113, "MTEND", "  Mute time end"},
      {12, 115, "NSMP", "* Number of samples in this trace"},
      {2, 117, "SI", "* Sample interval in ms for this trace"},
      {2, 119, "GTFI", "  Gain type of field instruments"},
      {2, 121, "IG", "  Instrument gain"},
      {2, 123, "IGC", "  Instrument gain constant"},
      {2, 125, "CORREL", "  Correlated (1-yes / 2-no)"},
      {2, 127, "SFSTART", "  Sweep frequency at start"},
      {2, 129, "SFEND", "  Sweep frequency at end"},
      {2, 131, "SLEN", "  Sweep lenth in ms"},
      {2, 133, "STYP", "  Sweep type 1-lin,2-parabol,2-exp,4-ohter"},
      {2, 135, "SSTRLS", "  Sweep trace taper length at start in ms"},
      {2, 137, "SSTLE", "  Sweep trace taper length at end   in ms"},
      {2, 139, "TTYP", "  Taper type 1-lin,2-cos2,3-other"},
      {2, 141, "AFF", "  Alias filter frequency, if used"},
      {2, 143, "AFS", "  Alias filter slope"},
      {2, 149, "LOCF", "  Low cut frequency,  if used "},
      {2, 151, "HOCF", "  High cut frequency, if used "},
      {2, 153, "LOCS", "  Low cut slope"},
      {2, 155, "HICS", "  High cut slope"},
      {2, 157, "YEAR", "  Year data recorded"},
      {2, 159, "DAY", "  Day of year"},
      {2, 161, "HOUR", "  Hour of day"},
      {2, 163, "MINUTE", "  Minute of hour"},
      {2, 165, "SCE", "  Second of minute"},
      {2, 167, "TMBS", "  Time basis code 1-local,2-GMT,3-other"},
      {2, 169, "TWF", "  Trace weighting factor"},
      {2, 171, "GGNSW", "  Geophone group number of roll sw pos 1"},
      {2, 173, "GGN1ST", "  Geophone group number of trace # 1"},
      {2, 175, "GGNLST", "  Geophone group number of last trace"},
      {2, 177, "GAPSZ", "  Gap size (total # of groups dropped)"},
      {2, 179, "OAWT", "  Overtravel assoc w taper of beg/end line"},
      {4, 181, "CDP-X", "+ CDP X"},
      {4, 185, "CDP-Y", "+ CDP Y"},
      {4, 189, "INLINE#", "+ Inline Number"},
      {4, 193, "XLINE#", "+ Clossline Number"},
      {4, 197, "SP#", "+ Shot Point Number"},
      {2, 201, "SPS", "+ Shot Point Scalar"},
      {2, 203, "TVMU", "+ Trace value measurement unit"},
  };
  // The table is static: it is built on the first call and reused by later SEG-Y catalogues, so
  // its rows must not depend on the object being filled.
  setBuiltins(kFields);
}

}  // namespace lumbra
