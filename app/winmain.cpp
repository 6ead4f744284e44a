// Start-up: strings, the single-instance check, the window classes, the main
// window and the message loop.
#include "app/app.h"
#include "app/document.h"

#include "audio/automation.h"
#include "panels/automation.h"
#include "panels/panels.h"
#include "patch/automation.h"
#include "state/model.h"
#include "state/shared.h"
#include "platform/core/automation.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "platform/core/window.h"
#include "resources/ids.h"

Icon* g_programIcon = nullptr;

namespace {

// The main window's class icon: the large image of the program's icon group.
constexpr int32_t kClassIconSize = 32;

struct ClassString {
  int id;
  char16_t* buffer;
};
// Loaded in this order: the class names, then the title.
const ClassString kClassStrings[] = {
    {IDS_CLASS, g_mainClassName},
    {IDS_ADDER_CLASS, g_adderClassName},
    {IDS_MULTIPLIER_CLASS, g_multiplierClassName},
    {IDS_NOISE_CLASS, g_noiseClassName},
    {IDS_MICROPHONE_CLASS, g_microphoneClassName},
    {IDS_VOLUME_CLASS, g_volumeClassName},
    {IDS_OSCILLATOR_CLASS, g_oscillatorClassName},
    {IDS_SPEAKER_CLASS, g_speakerClassName},
    {IDS_TITLE, g_windowTitle},
};

struct PanelClass {
  const char16_t* name;
  WindowProc proc;
  WindowProc* slot;  // where the module table looks the procedure up
};
// Registered in this order, after the main class.
const PanelClass kPanelClasses[] = {
    {g_adderClassName, AdderPanelProc, &g_adderPanelProc},
    {g_multiplierClassName, MultiplierPanelProc, &g_multiplierPanelProc},
    {g_noiseClassName, NoisePanelProc, &g_noisePanelProc},
    {g_microphoneClassName, MicrophonePanelProc, &g_microphonePanelProc},
    {g_volumeClassName, VolumePanelProc, &g_volumePanelProc},
    {g_oscillatorClassName, OscillatorPanelProc, &g_oscillatorPanelProc},
    {g_speakerClassName, SpeakerPanelProc, &g_speakerPanelProc},
};

void LoadClassStrings() {
  for (const ClassString& s : kClassStrings) LoadString(s.id, s.buffer, kClassNameLength);
}

void RegisterClass(const char16_t* name, WindowProc proc, Icon* icon) {
  WindowClass cls;
  cls.style = CS_HREDRAW | CS_VREDRAW;
  cls.proc = proc;
  cls.icon = icon;
  cls.background = GetStockBrush(StockBrush::Black);
  cls.name = name;
  RegisterWindowClass(cls);  // a failed registration is ignored
}

void RegisterClasses() {
  g_programIcon = LoadIcon(IDI_PROGRAM, kClassIconSize, kClassIconSize);
  RegisterClass(g_mainClassName, MainWndProc, g_programIcon);
  for (const PanelClass& p : kPanelClasses) {
    *p.slot = p.proc;
    RegisterClass(p.name, p.proc, nullptr);
  }
}

// Scripts read the program's own state beside the platform's.
void RegisterStateHooks() {
  AddStateHook(PatchStateJson);
  AddStateHook(AudioStateJson);
  AddStateHook(PanelStateJson);
}

// A release ends a drag (a move, a link, a slider); Return and Tab end a typed value.
bool EndsEdit(const Message& m) {
  if (m.message == WM_LBUTTONUP) return true;
  return m.message == WM_KEYDOWN && (m.wParam == VK_RETURN || m.wParam == VK_TAB);
}

}  // namespace

bool InitInstance(int showCommand) {
  LoadClassStrings();
  Window running = FindWindow(g_mainClassName, g_windowTitle);
  if (running) {
    SetForegroundWindow(running);
    return false;
  }
  RegisterClasses();
  Window window = CreateWindowEx(0, g_mainClassName, g_windowTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, 0, nullptr);
  if (!window) return false;
  ShowWindow(window, showCommand != 0);
  UpdateWindow(window);
  return true;
}

int WinMain(int showCommand) {
  RegisterStateHooks();
  if (!InitInstance(showCommand)) return 0;
  AccelTable* accelerators = LoadAccelerators(IDR_ACCEL);
  AccelTable* documentKeys = LoadAccelerators(IDR_DOCUMENT_ACCEL);
  Message message;
  while (GetMessage(&message)) {
    // A press ends what was typed before it (one typed value, one undo step).
    if (message.message == WM_LBUTTONDOWN) CommitEdit();
    if (TranslateAccelerator(message.window, accelerators, &message)) continue;
    if (TranslateAccelerator(g_mainWindow, documentKeys, &message)) continue;
    DispatchMessage(&message);
    if (message.message == WM_LBUTTONDOWN)
      NoteSelection();
    else if (EndsEdit(message))
      CommitEdit();
    OpenRequestedFiles();  // here no dialog or menu is open
  }
  return int(message.wParam);
}
