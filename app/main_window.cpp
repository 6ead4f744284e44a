// The main window: its creation sequence, layout, command table, message
// routing and shutdown.
#include "app/main_window.h"

#include "app/app.h"
#include "app/document.h"
#include "audio/audio.h"
#include "diagram/diagram.h"
#include "panels/panels.h"
#include "state/model.h"
#include "state/shared.h"
#include "state/layout.h"
#include "state/drawing.h"
#include "patch/patch.h"
#include "platform/ui/dialog.h"
#include "platform/core/memory.h"
#include "platform/core/paint.h"
#include "platform/core/resources.h"
#include "platform/ui/shell.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

constexpr int32_t kSmallFontHeight = 8;
constexpr int32_t kSmallFontWidth = 4;

// --- Commands ---------------------------------------------------------------

void CloseMainWindow(int) { SendMessage(g_mainWindow, WM_CLOSE, 0, 0); }

void ShowAboutBox(int) {
  DialogBoxIndirectParam(FindDialogResource(IDD_ABOUT), g_mainWindow, HelpDialogProc, 0);
}

// Each add and delete is one undo step of its own.
void RunDelete(int) {
  // When the command changes nothing, CommitEdit finds equal texts and adds no step; the same
  // holds for RunAdd.
  DeleteCommand();
  CommitEdit();
}
void RunAdd(int id) {
  AddModuleCommand(id);
  CommitEdit();
}
void RunEvaluate(int) { EvaluatePatch(); }
void RunSave(int) { SaveCommand(); }
void RunUndo(int) { UndoCommand(); }
void RunRedo(int) { RedoCommand(); }
// Only wakes the message loop, which opens the file outside any modal loop.
void RunOpenRequest(int) {}

// The id is passed on so that one function can serve several entries, as RunAdd does for the six
// kinds of module.
struct Command {
  int id;
  void (*run)(int id);
};
// OnCommand runs the first entry that matches, so a second entry with the same id would never be
// reached.
const Command kCommands[] = {
    {ID_QUIT, CloseMainWindow},  {IDM_EXIT, CloseMainWindow}, {IDM_ABOUT, ShowAboutBox},
    {ID_DELETE, RunDelete},      {ID_ADD_ADDER, RunAdd},      {ID_ADD_MULTIPLIER, RunAdd},
    {ID_ADD_OSCILLATOR, RunAdd}, {ID_ADD_NOISE, RunAdd},      {ID_ADD_VOLUME, RunAdd},
    {ID_ADD_MICROPHONE, RunAdd}, {ID_EVALUATE, RunEvaluate},  {ID_SAVE, RunSave},
    {ID_UNDO, RunUndo},          {ID_REDO, RunRedo},          {ID_OPEN_REQUEST, RunOpenRequest},
};

LResult OnCommand(Window window, WParam wParam, LParam lParam) {
  // The command id is in the low word; the high word tells a menu from an accelerator, so dropping
  // it lets both take the same path.
  int id = LowWord(wParam);
  for (const Command& c : kCommands) {
    if (c.id != id) continue;
    c.run(id);
    return 0;
  }
  return DefWindowProc(window, WM_COMMAND, wParam, lParam);
}

// --- Creation ---------------------------------------------------------------

void CreateDrawingResources() {
  g_blackBrush = CreateSolidBrush(Rgb(0, 0, 0));
  g_whiteBrush = CreateSolidBrush(Rgb(255, 255, 255));
  g_greenBrush = CreateSolidBrush(Rgb(0, 255, 0));
  g_redBrush = CreateSolidBrush(Rgb(255, 0, 0));
  g_greenPen = CreatePen(PS_SOLID, 1, Rgb(0, 255, 0));
  g_redPen = CreatePen(PS_SOLID, 1, Rgb(255, 0, 0));
  // Starts from the system font's description, so whatever is not overridden below stays as in
  // that font.
  FontDesc font = GetFontDesc(GetSystemFont());
  font.height = kSmallFontHeight;
  font.width = kSmallFontWidth;
  font.weight = FW_NORMAL;
  g_smallFont = CreateFontIndirect(font);
}

// The window's surface serves only as the model for the two off-screen ones and is released at the
// end. The client rectangle starts at 0,0, so its right and bottom are the width and height of the
// diagram's bitmap.
void CreateDrawingSurfaces(Window window) {
  Surface* screen = GetSurface(window);
  g_diagramDC = CreateCompatibleSurface(screen);
  g_markerDC = CreateCompatibleSurface(screen);
  SelectBitmap(g_markerDC, LoadBitmap(IDB_MARKER));
  Rect client = GetClientRect(window);
  SelectBitmap(g_diagramDC, CreateCompatibleBitmap(screen, client.right, client.bottom));
  ReleaseSurface(window, screen);
}

// The lowest frequency whose cycle still fits in one block, at least 1 Hz.
void ComputeMinFrequency() {
  // The cast drops the fraction: a rate of 8000 with blocks of 3000 samples gives 2. A quotient
  // below 1 becomes 0 and is raised to 1, so g_minFrequency is never 0.
  int32_t quotient = int32_t(float(g_sampleRate) / float(kSamplesPerBlock));
  g_minFrequency = quotient <= 0 ? 1 : uint32_t(quotient);
}

// Null when it worked, else the text of the failure.
const char16_t* StartAudioAndModules(Window window) {
  // OpenAudio comes first because it allocates the buffers that playback uses. A failure returns
  // at once and undoes nothing here; the WM_CLOSE that OnCreate then sends leads to OnDestroy,
  // which closes the audio.
  if (OpenAudio(1, 1, g_sampleRate, kSamplesPerBlock, window) != 0)
    return u"Unable to initialise Sound System";
  if (StartPlaybackLoop() != 0) return u"Unable to start playback";
  g_blockBytes = GetOutputBufferBytes();
  // One zeroed block holds the whole table, with room for kMaxModules. CommitEdit and ResetHistory
  // take a null g_modules to mean that there is no patch.
  g_modules = static_cast<Module*>(LocalAllocZeroed(kMaxModules * sizeof(Module)));
  if (!g_modules) return u"Unable to create Oscillator Objects";
  return nullptr;
}

// The order matters: the layout gives g_diagramWidth, which g_tracePoints copies, and
// BuildStartPatch needs the layout, the minimum frequency and the module table. ResetHistory comes
// last so that the history begins with the finished start patch and its selection.
LResult OnCreate(Window window) {
  g_mainWindow = window;
  g_menuBar = CreateMenuBar(window);
  AddToolbarButtons(g_menuBar);
  ComputeLayout(GetWindowRect(window));
  g_panel = nullptr;
  CreateDrawingResources();
  CreateDrawingSurfaces(window);
  g_tracePoints = g_diagramWidth;
  ComputeMinFrequency();
  if (const char16_t* failure = StartAudioAndModules(window)) {
    // Creation still succeeds; the close destroys the window and so ends the program.
    ShowErrorBox(failure);
    SendMessage(window, WM_CLOSE, 0, 0);
    return 0;
  }
  // A refused start file ends the start (the creation fails).
  if (!BuildStartPatch()) return -1;
  OpenSelectedPanel(0);
  ResetHistory();
  return 0;
}

// --- Other messages ---------------------------------------------------------

LResult OnDestroy() {
  // This also runs after a failed audio start; CloseAudio checks which devices are open before it
  // resets them.
  ResetOutput();
  CloseAudio();
  DestroyWindow(g_menuBar);
  if (IsWindow(g_panel)) DestroyWindow(g_panel);
  // Ends WinMain's GetMessage loop; the 0 becomes the exit code.
  PostQuitMessage(0);
  return 0;
}

LResult OnTimer() {
  OnCaptureTimer();
  return 0;
}

LResult OnWaveIn(LParam lParam) {
  OnWaveInData(reinterpret_cast<WaveHeader*>(lParam));
  return 0;
}

}  // namespace

// The layout leaves the menu bar's rows free at the bottom.
constexpr int32_t kBarHeight = kMenuBarHeight;

// With top 0, bottom 320 and a bar of 26, the panel is (26 + 294) / 4 = 80 high, the diagram
// starts at 81 and is 294 - 81 = 213 high. The row at 80 stays free between them.
void ComputeLayout(const Rect& window) {
  g_panelHeight = ((window.top + kBarHeight) + (window.bottom - kBarHeight)) / 4;
  g_panelWidth = window.right - window.left;
  g_diagramWidth = window.right - window.left;
  g_diagramLeft = 0;
  g_diagramTop = g_panelHeight + 1;
  g_diagramHeight = (window.bottom - kBarHeight) - g_diagramTop;
}

LResult MainWndProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: return OnDestroy();
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case WM_TIMER: return OnTimer();
    case MM_WIM_DATA: return OnWaveIn(lParam);
    default:
      // The diagram is offered just the messages not handled above; those it declines get the
      // default handling.
      if (DiagramMessage(window, message, lParam)) return 0;
      return DefWindowProc(window, message, wParam, lParam);
  }
}
