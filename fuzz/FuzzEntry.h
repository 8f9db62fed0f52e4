// One source per decoder serves two builds: the libFuzzer binary (MARL_LIBFUZZER) and the plain
// smoke run of the normal build, which calls every entry by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef MARL_LIBFUZZER
#define MARL_FUZZ_ENTRY(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define MARL_FUZZ_ENTRY(name) int name(const uint8_t* data, size_t size)
#endif

// Mutation cannot get past a CRC, so each target also tries the input with a repaired header and
// CRC: that lets the fuzzer reach the payload parsers.
std::vector<unsigned char> FuzzSealed(const uint8_t* data, size_t size, uint32_t recordType);
