#pragma once

#include <string>

namespace lumbra::bench {

// Header export of one column against segyio's segy_field_forall plus printing, end to end; and,
// when the benchmarks are built with Qt, Save As and the export driven through their dialogs
// against the same core calls the batch program makes. path is the generated section, dir the
// folder for the outputs, reps the repetitions per side.
void measureOutput(const std::string& dir, const std::string& path, int reps);

}  // namespace lumbra::bench
