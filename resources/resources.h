// The program's resources: strings, the menu bar, its menu, accelerators,
// dialog templates, icons and bitmaps, for SetProgramResources.
#pragma once
#include "platform/core/resources.h"

const ResourceTable* ProgramResources();
