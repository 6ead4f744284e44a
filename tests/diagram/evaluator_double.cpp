// The evaluator the diagram calls, counting instead of evaluating, so the
// patch and the audio engine stay out of the diagram's tests.
#include "patch/patch.h"

int g_evaluations = 0;

void EvaluatePatch() { ++g_evaluations; }
