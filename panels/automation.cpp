// The panels' part of the state output: the open panel's class and the text
// its Play button shows, read back from the windows as a user sees them.
#include "panels/automation.h"

#include <string>

#include "state/model.h"
#include "state/shared.h"
#include "platform/core/automation.h"
#include "platform/core/window.h"
#include "resources/ids.h"

constexpr int kStateTextLength = 100;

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
