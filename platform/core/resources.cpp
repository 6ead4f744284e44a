// Lookups in the program's resource table.
#include <algorithm>
#include <cstdlib>
#include "platform/core/resources.h"

namespace {

// Keeps one pointer to the installed table and answers each lookup by a linear scan of one of its
// arrays. Nothing is copied, so the table and what it points to must outlive the results handed
// out. With no table installed, lookups give nullptr and LoadString an empty string.
const ResourceTable* g_table = nullptr;

// A null array counts as empty whatever its count says; among duplicate ids the first entry wins.
template <class T>
const T* FindById(const T* items, int32_t count, int id) {
  if (!items) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

}  // namespace

void SetProgramResources(const ResourceTable* table) { g_table = table; }

const char16_t* FindString(int id) {
  const StringResource* s = g_table ? FindById(g_table->strings, g_table->stringCount, id) : nullptr;
  return s ? s->text : nullptr;
}

int LoadString(int id, char16_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  const char16_t* text = FindString(id);
  int n = 0;
  if (text)
    while (text[n] && n < capacity - 1) buffer[n] = text[n], ++n;
  // Reached for an unknown id too, so the buffer is terminated either way. With capacity 4,
  // "Hello" leaves "Hel" and returns 3.
  buffer[n] = 0;
  return n;
}

const ImageResource* FindBitmapResource(int id) {
  return g_table ? FindById(g_table->bitmaps, g_table->bitmapCount, id) : nullptr;
}

const ImageResource* FindIconResource(int id, int32_t width, int32_t height) {
  if (!g_table || !g_table->icons) return nullptr;
  const ImageResource* best = nullptr;
  int32_t bestDistance = 0;
  for (int32_t i = 0; i < g_table->iconCount; ++i) {
    const ImageResource& icon = g_table->icons[i];
    if (icon.id != id) continue;
    int32_t distance = std::abs(icon.width - width) + std::abs(icon.height - height);
    // Strict less-than keeps the earlier icon on a tie. For a 16 by 16 request, 24 by 24 (distance
    // 16) beats 32 by 32 (distance 32).
    if (!best || distance < bestDistance) best = &icon, bestDistance = distance;
  }
  return best;
}

const MenuBarResource* FindMenuBarResource(int id) {
  return g_table ? FindById(g_table->menuBars, g_table->menuBarCount, id) : nullptr;
}

const MenuResource* FindMenuResource(int id) {
  return g_table ? FindById(g_table->menus, g_table->menuCount, id) : nullptr;
}

const AccelTableResource* FindAcceleratorResource(int id) {
  return g_table ? FindById(g_table->accelerators, g_table->acceleratorCount, id) : nullptr;
}

const DialogResource* FindDialogResource(int id) {
  return g_table ? FindById(g_table->dialogs, g_table->dialogCount, id) : nullptr;
}
