// The program's entry for the front ends' executables.
#pragma once
#include "frontends/common/frontend_main.h"

extern const ProgramEntry kZelvatroProgram;
