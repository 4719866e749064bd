/*
 * Checks, by tables of fields and exact messages, which header positions and types may serve as
 * survey keys. A single field is judged against the header size, then a pair is judged field by
 * field and for shared bytes. An empty message means that the keys are accepted.
 */
#include "survey/survey_key_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace lumbra {
namespace {

TEST(SurveyKeyRulesTest, AFieldMustLieWhollyInsideTheHeaderWithAKnownType) {
  // Positions count from 1, so a field fits when position + width - 1 is at most the record size:
  // four bytes at 237 end at 240 and fit, at 238 they end at 241 and do not. The INT_MAX row
  // guards that sum against overflow.
  const struct {
    SurveyKeyField key;
    int recordSize;
    const char* problem;
  } cases[] = {
      {{189, 4}, 240, ""},
      {{1, 1}, 240, ""},
      {{240, 1}, 240, ""},   // the last byte, one byte wide
      {{239, 2}, 240, ""},   // the last two bytes
      {{237, 4}, 240, ""},   // the last four bytes
      {{237, 24}, 240, ""},  // IBM single
      {{238, 4}, 240, "byte 238 is not inside the 240-byte trace header"},
      {{240, 12}, 240, "byte 240 is not inside the 240-byte trace header"},
      {{241, 1}, 240, "byte 241 is not inside the 240-byte trace header"},
      {{0, 4}, 240, "byte 0 is not inside the 240-byte trace header"},
      {{-3, 2}, 240, "byte -3 is not inside the 240-byte trace header"},
      {{INT_MAX, 4}, 240, "byte 2147483647 is not inside the 240-byte trace header"},
      {{245, 4}, 288, ""},  // a longer header (CST, extended records)
      {{189, 3}, 240, "unknown header type 3"},
      {{189, 0}, 240, "unknown header type 0"},
      {{1000, 3}, 240, "unknown header type 3"},  // the type is named first
  };
  for (const auto& c : cases)
    EXPECT_EQ(surveyKeyFieldProblem(c.key, c.recordSize), c.problem)
        << "byte " << c.key.position << " type " << c.key.type << " of " << c.recordSize;
}

TEST(SurveyKeyRulesTest, APairNeedsTwoGoodFieldsThatShareNoByte) {
  // A field covers position to position + width - 1, so 186 with four bytes ends at 189 and meets
  // a field starting there, while 185 ends at 188 and does not. When both fields are bad, the
  // inline's problem is the one reported.
  const struct {
    SurveyKeys keys;
    const char* problem;
  } cases[] = {
      {{{189, 4}, {193, 4}}, ""},
      {{{193, 4}, {189, 4}}, ""},  // swapped keys are the user's choice
      {{{9, 4}, {21, 4}}, ""},
      {{{189, 2}, {191, 2}}, ""},  // two short fields side by side
      {{{189, 4}, {189, 4}}, "the inline and crossline fields share bytes (189-192 and 189-192)"},
      {{{189, 4}, {191, 2}}, "the inline and crossline fields share bytes (189-192 and 191-192)"},
      {{{191, 2}, {189, 4}}, "the inline and crossline fields share bytes (191-192 and 189-192)"},
      {{{189, 4}, {192, 1}}, "the inline and crossline fields share bytes (189-192 and 192)"},
      {{{189, 4}, {186, 4}}, "the inline and crossline fields share bytes (189-192 and 186-189)"},
      {{{189, 4}, {185, 4}}, ""},
      {{{239, 4}, {193, 4}}, "inline: byte 239 is not inside the 240-byte trace header"},
      {{{189, 4}, {193, 7}}, "crossline: unknown header type 7"},
      {{{0, 4}, {0, 7}}, "inline: byte 0 is not inside the 240-byte trace header"},
  };
  // The rows have no names, so a failure prints the positions and types.
  for (const auto& c : cases)
    EXPECT_EQ(surveyKeysProblem(c.keys, 240), c.problem)
        << c.keys.inlineKey.position << ":" << c.keys.inlineKey.type << " / " << c.keys.crosslineKey.position
        << ":" << c.keys.crosslineKey.type;
}

}  // namespace
}  // namespace lumbra
