// libFuzzer target: arbitrary bytes as a picks file. Loading must succeed or fail with its message,
// never crash; what loaded must save and load again into the same sets.

#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "plot/t_pick_set.h"

using namespace lumbra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::tempFile("picks.txt");
  const std::string again = fuzz::tempFile("picks-again.txt");
  if (!fuzz::writeFile(path, data, size)) return 0;
  TPickSet picks;
  const int loaded = picks.LoadPicks(path);
  if ((loaded == 0) != picks.LastError().empty()) std::abort();
  int points = 0;
  for (int s = 0; s < picks.Count(); ++s) {
    const TPicks& set = picks.GetSet(s);
    for (int l = 0; l < set.Count(); ++l) points += set.GetLine(l).Count();
  }
  if (loaded != 0) return 0;
  // Saving what was read and reading it back keeps the sets and their points.
  if (picks.SavePicks(again) != 0) std::abort();
  TPickSet back;
  if (back.LoadPicks(again) != 0) std::abort();
  int backPoints = 0;
  for (int s = 0; s < back.Count(); ++s) {
    const TPicks& set = back.GetSet(s);
    for (int l = 0; l < set.Count(); ++l) backPoints += set.GetLine(l).Count();
  }
  if (back.Count() != picks.Count() || backPoints != points) std::abort();
  return 0;
}
