// The patch as a document: its file, Ctrl+S, and undo and redo kept as
// snapshots of the patch's text (exact, and small: a full patch is ~1.5 KB).
#include "app/document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "state/layout.h"
#include "state/shared.h"
#include "diagram/diagram.h"
#include "state/model.h"
#include "patch/patch.h"
#include "platform/core/output_file.h"
#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/core/utf8.h"
#include "platform/ui/dialog.h"
#include "platform/core/window.h"
#include "resources/ids.h"

namespace {

constexpr size_t kMaxUndoSteps = 500;

// Both sides are whole texts, so undo and redo put one back without replaying edits, and the same
// Step moves between g_undo and g_redo.
struct Step {
  std::string before, after;
  int32_t selectedBefore, selectedAfter;  // the module the edit concerned, on each side
};

std::string g_startFile;
std::string g_startRefusal;
std::string g_startText, g_startTextName;
void (*g_startTextRefused)(const std::string& message) = nullptr;
void (*g_changed)(const std::string& text) = nullptr;
std::string g_path;  // the patch's file: opened from or last saved to
std::string (*g_saveFolder)() = nullptr;
struct OpenRequest {
  bool isText;
  std::string pathOrText, name;
};
std::deque<OpenRequest> g_openRequests;

// The newest step is at the back. After edits from A to B to C, g_undo holds {A,B} and {B,C}; one
// undo restores B and moves {B,C} to g_redo. A new edit clears g_redo, whose steps no longer
// follow from the patch.
std::deque<Step> g_undo, g_redo;
std::string g_committed;  // the patch at the last commit point
// Becomes selectedBefore of the next step, so an undo also brings back the selection that the edit
// started from.
int32_t g_selectedAtCommit = 0;
// Stays false while there is no patch to take as the start. CommitEdit then calls ResetHistory
// instead of pushing a step whose before side would be empty.
bool g_historyStarted = false;

// Paths and messages are UTF-8; a byte that is not becomes U+FFFD.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  Utf8ToUtf16(s, &out);
  return out;
}

void Box(const std::string& text, const char16_t* caption) {
  std::u16string t = Utf16(EscapedForMessage(text));
  MessageBox(g_mainWindow, t.c_str(), caption, MB_OK);
}

// Hands out g_committed, so callers update that first.
void Changed() {
  if (g_changed) g_changed(g_committed);
}

void Push(std::deque<Step>* steps, Step step) {
  steps->push_back(std::move(step));
  if (steps->size() > kMaxUndoSteps) steps->pop_front();
}

// Puts the patch of one side of a step back; the text is one the history made.
void Restore(const std::string& text, int32_t selected) {
  // The selection is read back from g_selected after the load, and g_committed takes the restored
  // text, so the next CommitEdit compares against this state and not the one just left.
  std::string error;
  PatchFromText(text, "undo", EditorPatchLimits(), &error, selected);
  g_committed = text;
  g_selectedAtCommit = g_selected;
  Changed();
}

// A new file that does not exist yet, named by the date and time.
std::string NewFileIn(const std::string& folder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  std::string base = folder + "/Zelvatro " + stamp;
  for (int n = 1;; n++) {
    std::string path = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".zvp";
    // lstat does not follow links, so a dangling link also counts as a taken name. The first try
    // has no suffix; later ones in the same second get " (2)", " (3)" and so on.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
  }
}

}  // namespace

// Computed anew on each call from run-time globals, so OnCreate must have run ComputeLayout and
// ComputeMinFrequency before the start patch is read. The last value is half the sample rate, for
// example 22050 at 44100.
PatchLimits EditorPatchLimits() {
  constexpr int32_t half = kIconSize / 2;
  return {half,
          g_diagramWidth - half,
          half,
          ReachableBottom() - half,
          int32_t(g_minFrequency),
          int32_t(g_sampleRate / 2)};
}

void SetStartPatchFile(const std::string& path) { g_startFile = path; }
const std::string& StartRefusal() { return g_startRefusal; }

void SetStartPatchText(const std::string& text, const std::string& name,
                       void (*refused)(const std::string& message)) {
  g_startText = text;
  g_startTextName = name;
  g_startTextRefused = refused;
}

void SetPatchChangedHook(void (*changed)(const std::string& text)) { g_changed = changed; }

// Tries the start text, then the start file, then the default patch. A refused text falls through
// to the next choice, while a refused file returns false. No undo step is made here; OnCreate
// calls ResetHistory afterwards.
bool BuildStartPatch() {
  if (!g_startText.empty()) {
    std::string refusal;
    g_moduleCount = 0;
    g_micModule = -1;
    if (PatchFromText(g_startText, g_startTextName, EditorPatchLimits(), &refusal, -1)) return true;
    if (g_startTextRefused) g_startTextRefused(refusal);
  }
  if (g_startFile.empty()) {
    BuildDefaultPatch();
    return true;
  }
  std::string text;
  if (!ReadPatchFile(g_startFile, &text, &g_startRefusal)) return false;
  // The default patch's Speaker is the table's start; the file replaces it all.
  g_moduleCount = 0;
  g_micModule = -1;
  if (!PatchFromText(text, g_startFile, EditorPatchLimits(), &g_startRefusal, -1)) return false;
  // Set only after the text was accepted, so a refused file never becomes the target of Ctrl+S.
  g_path = g_startFile;
  return true;
}

void SetSaveFolderHook(std::string (*folder)()) { g_saveFolder = folder; }

namespace {

// Opening is one step (none when the patch is the same).
bool OpenText(const std::string& text, const std::string& name, std::string* error) {
  // A pending edit becomes its own step first, which also brings g_committed and g_selected up to
  // date for the before side.
  CommitEdit();
  const std::string before = g_committed;
  const int32_t selected = g_selected;
  if (!PatchFromText(text, name, EditorPatchLimits(), error)) return false;
  // The patch is written out again rather than keeping the given text, so the comparison with
  // before sees two texts from the same writer and ignores differences in the input's formatting.
  g_committed = PatchToText();
  g_selectedAtCommit = g_selected;
  if (g_committed != before) {
    Push(&g_undo, {before, g_committed, selected, g_selected});
    g_redo.clear();
    Changed();
  }
  return true;
}

}  // namespace

bool OpenPatchFile(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadPatchFile(path, &text, error) || !OpenText(text, path, error)) return false;
  g_path = path;
  return true;
}

bool SavePatchFile(const std::string& path, std::string* error) {
  const std::string text = PatchToText();
  bool written = WriteWholeFile(
      path,
      [&](std::FILE* out, std::string* reason) {
        if (std::fwrite(text.data(), 1, text.size(), out) == text.size()) return true;
        *reason = std::strerror(errno);
        return false;
      },
      error);
  // A failed save leaves the earlier path in place for the next Ctrl+S.
  if (written) g_path = path;
  return written;
}

// The queue holds the request and the message only wakes the loop. Without a window nothing is
// posted, and the request waits until WinMain's loop has dispatched a message.
void RequestOpenPatchFile(const std::string& path) {
  g_openRequests.push_back({false, path, path});
  if (g_mainWindow) PostMessage(g_mainWindow, WM_COMMAND, ID_OPEN_REQUEST, 0);
}

void RequestOpenPatchText(const std::string& text, const std::string& name) {
  g_openRequests.push_back({true, text, name});
  if (g_mainWindow) PostMessage(g_mainWindow, WM_COMMAND, ID_OPEN_REQUEST, 0);
}

void OpenRequestedFiles() {
  while (!g_openRequests.empty()) {
    OpenRequest request = std::move(g_openRequests.front());
    // Removed before it is opened, so nothing that runs while the error box is up can meet the
    // same request again. Requests added meanwhile are taken by this same loop.
    g_openRequests.pop_front();
    std::string error;
    bool opened = request.isText ? OpenText(request.pathOrText, request.name, &error)
                                 : OpenPatchFile(request.pathOrText, &error);
    if (!opened) ShowErrorBox(Utf16(EscapedForMessage(error)).c_str());
  }
}

void SaveCommand() {
  std::string path = g_path, error;
  if (path.empty()) {
    std::string folder = g_saveFolder ? g_saveFolder() : std::string();
    if (folder.empty()) {
      Box("This patch has no file yet: the script command 'save FILE' gives it one.", u"Save");
      return;
    }
    path = NewFileIn(folder);
    if (!SavePatchFile(path, &error)) {
      ShowErrorBox(Utf16(EscapedForMessage(error)).c_str());
      return;
    }
    Box("The patch is saved as " + path, u"Saved");
    return;
  }
  if (!SavePatchFile(path, &error)) ShowErrorBox(Utf16(EscapedForMessage(error)).c_str());
}

void CommitEdit() {
  if (!g_modules || g_moduleCount <= 0) return;
  if (!g_historyStarted) {
    ResetHistory();
    return;
  }
  std::string text = PatchToText();
  if (text != g_committed) {
    // g_committed is copied into the step before its new value is moved in below.
    Push(&g_undo, {g_committed, text, g_selectedAtCommit, g_selected});
    g_redo.clear();
    g_committed = std::move(text);
    Changed();
  }
  // Also done when the text is unchanged, so a mere change of selection is carried into the next
  // step.
  g_selectedAtCommit = g_selected;
}

void NoteSelection() {
  if (g_historyStarted && g_modules && g_moduleCount > 0 && PatchToText() == g_committed)
    g_selectedAtCommit = g_selected;
}

void ResetHistory() {
  g_undo.clear();
  g_redo.clear();
  g_committed = g_modules && g_moduleCount > 0 ? PatchToText() : std::string();
  g_selectedAtCommit = g_selected;
  g_historyStarted = !g_committed.empty();
}

void UndoCommand() {
  // An unfinished edit is committed first and so is the step that gets undone.
  CommitEdit();
  if (g_undo.empty()) return;
  Step step = std::move(g_undo.back());
  g_undo.pop_back();
  // The step is in neither deque while Restore runs, so the changed hook sees UndoSteps and
  // RedoSteps without it. It is moved to g_redo only after its text was used.
  Restore(step.before, step.selectedBefore);
  Push(&g_redo, std::move(step));
}

void RedoCommand() {
  // If an edit is pending, this clears g_redo and the redo then does nothing.
  CommitEdit();
  if (g_redo.empty()) return;
  Step step = std::move(g_redo.back());
  g_redo.pop_back();
  Restore(step.after, step.selectedAfter);
  Push(&g_undo, std::move(step));
}

size_t UndoSteps() { return g_undo.size(); }
size_t RedoSteps() { return g_redo.size(); }
