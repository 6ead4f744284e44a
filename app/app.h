// The program's entry and its main window.
#pragma once
#include "platform/core/types.h"

// The main class's icon, kept for the whole run like the other drawing resources.
extern Icon* g_programIcon;

// Runs the program; returns its exit code. showCommand 0 starts it hidden.
int WinMain(int showCommand);
bool InitInstance(int showCommand);
Window CreateMenuBar(Window parent);
LResult MainWndProc(Window window, uint32_t message, WParam wParam, LParam lParam);
