// What every module panel shares: the Play/Stop and Help buttons, the
// Play/Stop sequence, the help dialog, trace copies, the green outline and the
// answers to the control-colour messages.
#pragma once
#include <cstdint>
#include "platform/core/types.h"

constexpr Color kPanelYellow = Rgb(255, 255, 0);
constexpr Color kPanelBlack = Rgb(0, 0, 0);
constexpr Color kPanelWhite = Rgb(255, 255, 255);
constexpr int32_t kFrameButtonWidth = 40;
constexpr int32_t kFrameButtonHeight = 17;
constexpr int32_t kFrameButtonInset = 42;  // from the right edge to the buttons' left

// Handles of the open panel's controls; one panel exists at a time, so every
// kind keeps them here and the next panel overwrites them.
extern Window g_playButton;
extern Window g_helpButton;

// Sets the main window's caption to the kind's.
void SetPanelCaption(const char16_t* caption);
// Creates Play then Help at the right edge; style is the button kind (BS_*).
void CreateFrameButtons(Window panel, const Rect& client, uint32_t style);
// "Stop" while playing, else "Play".
void ShowPlayState();
void PlayCommand();
void HelpCommand(Window panel, int dialogId);

// Plots samples and copies the trace unchanged to (0, top) of the surface.
void DrawTrace(Window panel, Surface* surface, const int16_t* samples, int32_t top, int32_t width,
               int32_t height, uint32_t zoom);
// The Adder's and the Multiplier's thirds: each connected input, then the own block.
void DrawTwoInputTraces(Window panel, Surface* surface, const Rect& client, int32_t width);
void DrawPanelOutline(Surface* surface, const Rect& client);

// Answers a control-colour message: text colour, the background colour when
// one is given, the font when one is given; returns the brush.
LResult AnswerControlColor(WParam surface, Color text, const Color* background, Font* font, Brush* brush);
