#include "survey/survey_key_rules.h"

#include <cstdint>

#include "codec/header_field.h"

namespace lumbra {

namespace {

// The last byte (1-based) of a field of a known type.
int lastByte(const SurveyKeyField& key) { return key.position - 1 + headerTypeSize(key.type); }

std::string byteRange(const SurveyKeyField& key) {
  if (lastByte(key) == key.position) return std::to_string(key.position);
  return std::to_string(key.position) + "-" + std::to_string(lastByte(key));
}

}  // namespace

std::string surveyKeyFieldProblem(const SurveyKeyField& key, int recordSize) {
  if (headerTypeSize(key.type) == 0) return "unknown header type " + std::to_string(key.type);
  // In 64-bit arithmetic: a position near the int limit must not wrap round into the record.
  if (key.position < 1 || int64_t{key.position} - 1 + headerTypeSize(key.type) > recordSize)
    return "byte " + std::to_string(key.position) + " is not inside the " + std::to_string(recordSize) +
           "-byte trace header";
  return {};
}

std::string surveyKeysProblem(const SurveyKeys& keys, int recordSize) {
  if (std::string p = surveyKeyFieldProblem(keys.inlineKey, recordSize); !p.empty()) return "inline: " + p;
  if (std::string p = surveyKeyFieldProblem(keys.crosslineKey, recordSize); !p.empty())
    return "crossline: " + p;
  const SurveyKeyField& a = keys.inlineKey;
  const SurveyKeyField& b = keys.crosslineKey;
  if (a.position <= lastByte(b) && b.position <= lastByte(a))
    return "the inline and crossline fields share bytes (" + byteRange(a) + " and " + byteRange(b) + ")";
  return {};
}

}  // namespace lumbra
