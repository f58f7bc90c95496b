// A recording stand-in for the five platform calls, linked into the tests
// in place of the real ones. It "opens" the objects a test says exist and
// maps the test's in-memory block.
#pragma once

#include <string>
#include <vector>

#include "telemetry/block_view.h"

namespace irsdk::testing {

struct FakePlatform {
  bool eventExists = true;
  bool mappingExists = true;
  bool viewMaps = true;
  BlockView block;                 // what mapViewOfFile hands out
  std::vector<std::string> calls;  // e.g. "OpenEventA", "CloseHandle(event)"
  int heldHandles = 0;             // opened and not yet closed
};

extern FakePlatform fakePlatform;

}  // namespace irsdk::testing
