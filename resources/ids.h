// Resource, command and control numbers of the program.
#pragma once

// Strings.
constexpr int IDS_TITLE = 1;        // "Zelvatro"
constexpr int IDS_CLASS = 3;        // "ZELVATRO"
constexpr int IDS_CONTROL = 40005;  // "Control"
constexpr int IDS_ADDER_CLASS = 40011;
constexpr int IDS_MULTIPLIER_CLASS = 40012;
constexpr int IDS_NOISE_CLASS = 40013;
constexpr int IDS_OSCILLATOR_CLASS = 40014;
constexpr int IDS_SPEAKER_CLASS = 40015;
constexpr int IDS_VOLUME_CLASS = 40016;
constexpr int IDS_MICROPHONE_CLASS = 40017;

// Menu bar definition (data) and its menu; accelerators.
constexpr int IDR_MENUBAR = 102;
constexpr int IDR_ACCEL = 3;
constexpr int IDR_DOCUMENT_ACCEL = 4;

// Dialogs.
constexpr int IDD_ABOUT = 103;
constexpr int IDD_HELP_ADDER = 104;
constexpr int IDD_HELP_MULTIPLIER = 105;
constexpr int IDD_HELP_NOISE = 106;
constexpr int IDD_HELP_OSCILLATOR = 107;
constexpr int IDD_HELP_SPEAKER = 108;
constexpr int IDD_HELP_VOLUME = 109;
constexpr int IDD_HELP_MICROPHONE = 110;

// Icons: the program's and one per module kind (the kind's number).
constexpr int IDI_PROGRAM = 101;
constexpr int IDI_SPEAKER = 111;
constexpr int IDI_ADDER = 112;
constexpr int IDI_OSCILLATOR = 113;
constexpr int IDI_MULTIPLIER = 114;
constexpr int IDI_NOISE = 115;
constexpr int IDI_VOLUME = 116;
constexpr int IDI_MICROPHONE = 117;

// Bitmaps: 16 by 16 kind pictures and the 8 by 5 connector marker.
constexpr int IDB_ADDER = 126;
constexpr int IDB_MULTIPLIER = 127;
constexpr int IDB_OSCILLATOR = 128;
constexpr int IDB_SPEAKER = 129;
constexpr int IDB_MARKER = 130;
constexpr int IDB_NOISE = 133;
constexpr int IDB_VOLUME = 134;
constexpr int IDB_MICROPHONE = 135;

// Commands of the main window.
constexpr int ID_QUIT = 1;
constexpr int IDM_CONTROL = 40001;
constexpr int IDM_ABOUT = 40003;
constexpr int IDM_EXIT = 40006;
constexpr int ID_DELETE = 105;
constexpr int ID_ADD_ADDER = 106;
constexpr int ID_ADD_MULTIPLIER = 107;
constexpr int ID_ADD_OSCILLATOR = 108;
constexpr int ID_ADD_NOISE = 109;
constexpr int ID_ADD_VOLUME = 111;
constexpr int ID_ADD_MICROPHONE = 114;
constexpr int ID_EVALUATE = 115;
// The patch as a document (keys only, no toolbar buttons).
constexpr int ID_SAVE = 40101;
constexpr int ID_UNDO = 40102;
constexpr int ID_REDO = 40103;
constexpr int ID_OPEN_REQUEST = 40104;  // a file dropped or sent by a second start

// The one timer.
constexpr int ID_CAPTURE_TIMER = 101;
constexpr unsigned kCapturePeriodMs = 250;

// Panel controls.
constexpr int IDC_PLAY = 1004;
constexpr int IDC_HELP = 113;
constexpr int IDC_ZOOM_X1 = 1009;
constexpr int IDC_ZOOM_X8 = 1013;
constexpr int IDC_ZOOM_X32 = 1014;
constexpr int IDC_KNOB = 110;
constexpr int IDC_RANGE_X1 = 1009;
constexpr int IDC_RANGE_X10 = 1010;
constexpr int IDC_RANGE_X100 = 1011;
constexpr int IDC_FREQ_EDIT = 1003;
constexpr int IDC_PHASE_EDIT = 1005;
constexpr int IDC_SINE = 1012;
constexpr int IDC_SQUARE = 1014;
constexpr int IDC_TRIANGLE = 1013;
constexpr int IDC_VOLUME_SLIDER = 112;
