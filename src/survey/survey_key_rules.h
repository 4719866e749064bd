#pragma once

#include <string>

#include "survey/survey_geometry.h"

namespace lumbra {

// Why a key field cannot be read from trace headers of recordSize bytes, as a phrase that a
// message can follow an option or a field name with ("unknown header type 7", "byte 239 is not
// inside the 240-byte trace header" when the type's bytes run past the end); empty when it can.
std::string surveyKeyFieldProblem(const SurveyKeyField& key, int recordSize);

// Why the pair cannot be the inline and crossline keys: the first field's problem (prefixed
// "inline: "), else the second's ("crossline: "), else that the two share bytes ("the inline and
// crossline fields share bytes (189-192 and 191-194)"); empty when the pair can be tried.
std::string surveyKeysProblem(const SurveyKeys& keys, int recordSize);

}  // namespace lumbra
