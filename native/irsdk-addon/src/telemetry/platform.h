// The five operating-system calls that attaching to the block needs, named
// after the kernel32 functions they stand for. One implementation is linked
// per platform: kernel32 on Windows, POSIX shared memory and named
// semaphores elsewhere. Nothing in them keeps state.
#pragma once

#include "block_view.h"

namespace irsdk::platform {

// An opened named object; null when opening failed.
using Handle = void*;

// The simulator's objects, as named on Windows. The POSIX stand-in uses
// "/" followed by the name without its "Local\" prefix.
constexpr const char kMappingName[] = "Local\\IRSDKMemMapFileName";
constexpr const char kEventName[] = "Local\\IRSDKDataValidEvent";
constexpr const char kPosixMappingName[] = "/IRSDKMemMapFileName";
constexpr const char kPosixEventName[] = "/IRSDKDataValidEvent";

// OpenEventA(SYNCHRONIZE, FALSE, kEventName).
Handle openEvent();

// OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName).
Handle openFileMapping();

// MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0): a read-only view of the
// whole object with its size; a null base when it cannot be mapped.
BlockView mapViewOfFile(Handle mapping);

// UnmapViewOfFile; the result is not examined.
void unmapViewOfFile(const BlockView& view);

// CloseHandle for a mapping or event handle; the result is not examined.
void closeHandle(Handle handle);

}  // namespace irsdk::platform
