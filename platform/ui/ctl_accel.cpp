// Accelerator tables and the settings-change handling of the shell.
#include "platform/core/resources.h"
#include "platform/ui/shell.h"

// Turns key messages into WM_COMMAND messages. LoadAccelerators gives a resource its slot in
// g_tables, and TranslateAccelerator sends the command of the first matching entry to the target,
// with 1 in the high word.
struct AccelTable {
  const AccelTableResource* resource;
};

namespace {

constexpr int kMaxAccelTables = 8;
AccelTable g_tables[kMaxAccelTables];

LParam ModifiersOf(uint8_t flags) {
  return ((flags & FCONTROL) ? kModCtrl : 0) | ((flags & FSHIFT) ? kModShift : 0) |
         ((flags & FALT) ? kModAlt : 0);
}

bool Matches(const AccelResource& entry, const Message& m) {
  // Virtual keys need exactly the listed modifiers, so an entry for Ctrl+S ignores Ctrl+Shift+S.
  // Character entries do not look at modifiers.
  if (entry.flags & FVIRTKEY)
    return m.message == WM_KEYDOWN && m.wParam == entry.key &&
           (m.lParam & (kModCtrl | kModShift | kModAlt)) == ModifiersOf(entry.flags);
  return m.message == WM_CHAR && m.wParam == entry.key;
}

}  // namespace

// Tables are the program's resources; each is handed out from a small fixed set.
AccelTable* LoadAccelerators(int resourceId) {
  const AccelTableResource* resource = FindAcceleratorResource(resourceId);
  if (!resource) return nullptr;
  // Slots fill from the front and are not released, so an empty one proves that the resource has
  // no table yet. A ninth different resource gets null.
  for (AccelTable& t : g_tables) {
    if (t.resource == resource) return &t;
    if (!t.resource) {
      t.resource = resource;
      return &t;
    }
  }
  return nullptr;
}

bool TranslateAccelerator(Window target, AccelTable* table, const Message* message) {
  if (!target || !table || !table->resource || !message || !IsWindow(target)) return false;
  const AccelTableResource& r = *table->resource;
  for (int32_t i = 0; i < r.count; ++i)
    if (Matches(r.entries[i], *message)) {
      SendMessage(target, WM_COMMAND, MakeWParam(r.entries[i].command, 1), 0);
      return true;
    }
  return false;
}
