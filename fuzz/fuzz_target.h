#pragma once

#include <cstddef>
#include <cstdint>

// The entry every fuzz target defines, as libFuzzer names it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
