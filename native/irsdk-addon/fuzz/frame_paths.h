// The whole-frame read paths under the fuzzer: the parsed table, the choice
// of the newest buffer, the copy and its tick checks, the values built
// from the copy and a selection's read, with a writer that changes the
// block between and during the reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace irsdk::fuzz {

// `block` is the mapped block (the fuzz input, writable); `script` steers
// the writer. The mapping is attached; it stays attached.
void fuzzFramePaths(std::vector<unsigned char>& block, const uint8_t* script,
                    size_t scriptSize);

}  // namespace irsdk::fuzz
