// GCC's only PC coverage is -fsanitize-coverage=trace-pc, which libFuzzer no longer accepts. This file,
// built without coverage, turns each traced call site into one of libFuzzer's 8-bit counters instead.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

namespace {
alignas(64) std::uint8_t counters[1 << 16];
}

extern "C" {
__attribute__((constructor)) static void registerCounters() {
    __sanitizer_cov_8bit_counters_init(counters, counters + sizeof counters);
}

// GCC also traces floating-point comparisons, which libFuzzer does not take.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 15)) & 0xffff];
}
}
