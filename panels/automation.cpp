#include "panels/automation.h"

#include <string>

#include "patch/model.h"
#include "platform/window.h"
#include "resources/ids.h"

constexpr int kStateTextLength = 100;

static std::string ToUtf8(const char16_t* text) {
  std::string out;
  for (size_t i = 0; text[i] != 0; i++) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      i++;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void PanelStateJson(nlohmann::json& state) {
  nlohmann::json panel = {{"class", nullptr}, {"play", nullptr}};
  char16_t text[kStateTextLength] = {};
  if (IsWindow(g_panel) && GetClassName(g_panel, text, kStateTextLength)) {
    panel["class"] = ToUtf8(text);
    Window play = GetDlgItem(g_panel, IDC_PLAY);
    if (play != nullptr) {
      char16_t caption[kStateTextLength] = {};
      GetWindowText(play, caption, kStateTextLength);
      panel["play"] = ToUtf8(caption);
    }
  }
  state["panel"] = panel;
}
