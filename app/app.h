// The program's entry and its main window.
#pragma once
#include "platform/ui/shell.h"
#include "platform/core/types.h"

using Instance = void*;

// Kept by InitInstance before anything else.
extern Instance g_instance;
// The main class's icon, kept for the whole run like the other drawing resources.
extern Icon* g_programIcon;
// Zero-filled and never set; handed to the shell with settings changes.
extern ShellActivateInfo g_shellActivateInfo;

// Runs the program; returns its exit code.
int WinMain(Instance instance, Instance previous, const char* commandLine, int showCommand);
bool InitInstance(Instance instance, int showCommand);
Window CreateMenuBar(Window parent);
LResult MainWndProc(Window window, uint32_t message, WParam wParam, LParam lParam);
