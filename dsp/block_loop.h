// The block loops get an AVX2 copy beside the baseline one, picked once at
// load time from the processor's features. Both give the same bits: the steps
// are plain IEEE float and integer operations, and nothing is contracted.
#pragma once

// ThreadSanitizer builds keep the baseline only: the clones' resolver runs
// before the sanitizer's runtime has started.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define BLOCK_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define BLOCK_LOOP
#endif
