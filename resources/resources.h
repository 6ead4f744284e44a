// The program's resources: strings, menu bar definition, menu, accelerators,
// dialog templates, icons and bitmaps, for SetProgramResources.
#pragma once
#include "platform/core/resources.h"

const ResourceTable* ProgramResources();
