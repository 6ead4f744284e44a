// The resource kinds' tables, each defined in its own file and gathered by
// ProgramResources.
#pragma once
#include "platform/core/resources.h"

extern const StringResource kStrings[];
extern const int32_t kStringCount;
extern const MenuBarResource kMenuBars[];
extern const int32_t kMenuBarCount;
extern const MenuResource kMenus[];
extern const int32_t kMenuCount;
extern const AccelTableResource kAccelerators[];
extern const int32_t kAcceleratorCount;
extern const DialogResource kDialogs[];
extern const int32_t kDialogCount;
extern const ImageResource kBitmaps[];
extern const int32_t kBitmapCount;
extern const ImageResource kIcons[];
extern const int32_t kIconCount;
