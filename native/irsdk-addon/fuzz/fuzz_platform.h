// The platform layer for the fuzzer: the "shared object" is the fuzz input.
#pragma once

#include <cstddef>

namespace irsdk::fuzz {

// The bytes that the next mapViewOfFile returns; a null base or size 0 is
// no object to map, as on POSIX.
extern unsigned char* objectBytes;
extern size_t objectSize;

}  // namespace irsdk::fuzz
