// The twenty-module patch the evaluation benchmarks share.
#pragma once

// Six sources, each through a Volume Control, mixed by Adders and Multipliers
// into the Speaker, plus a free Noise: every kind, twenty modules, and
// consumers placed before their producers so that it takes several passes.
// Writes records 0..19 of the table (whose blocks the caller has freed).
void BuildFullPatch();
