// The patch as a document: the file it came from or was saved to, opening and
// saving, and the undo history. GUI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "patch/patch_file.h"

// What the editor keeps, from the layout and the sample rate.
PatchLimits EditorPatchLimits();

// The run starts with this file's patch instead of the default one; a refused
// file ends the start (StartRefusal() then says why).
void SetStartPatchFile(const std::string& path);
const std::string& StartRefusal();
// The web page's link: the run starts with this text's patch; a refused one
// gives the default patch, and refused(message) says why.
void SetStartPatchText(const std::string& text, const std::string& name,
                       void (*refused)(const std::string& message));
// Called by the main window's creation in place of the default patch; false
// when the start file was refused.
bool BuildStartPatch();
// changed(text) after every change of the patch that is not the start (an
// edit, an undo or redo, an open); nullptr for none.
void SetPatchChangedHook(void (*changed)(const std::string& text));

// Where Ctrl+S saves a patch that has no file yet (the front end's choice):
// a folder, or "" for none, when Ctrl+S says to name a file with `save FILE`.
void SetSaveFolderHook(std::string (*folder)());

// Opening is one undo step. Both false with a message naming the file.
bool OpenPatchFile(const std::string& path, std::string* error);
bool SavePatchFile(const std::string& path, std::string* error);
// For a drop or a second start: the file is opened by the message loop once
// no dialog or menu is open (ID_OPEN_REQUEST wakes it); a refusal shows in
// the "Error" box.
void RequestOpenPatchFile(const std::string& path);
// The same for a file's bytes that came without a path (the web page's Open).
void RequestOpenPatchText(const std::string& text, const std::string& name);
void OpenRequestedFiles();

void SaveCommand();  // Ctrl+S
void UndoCommand();  // Ctrl+Z
void RedoCommand();  // Ctrl+Y, Ctrl+Shift+Z

// A point where an edit is complete (a press or a release of the pointer, a
// Return or a Tab, the end of a command): a change since the last one becomes
// one undo step, so one slider drag or one typed value is one step.
void CommitEdit();
// After a press: the module it selected is the one the coming edit concerns,
// unless the press itself began an edit (a slider jumps to the press), which
// its release then completes.
void NoteSelection();
// The current patch as the history's start (after the default or start patch).
void ResetHistory();
size_t UndoSteps();
size_t RedoSteps();
