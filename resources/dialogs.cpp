// The About box and the seven module help dialogs. Positions and sizes are in
// dialog units.
#include <iterator>

#include "platform/ui/controls.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Builds the dialog templates as constant data. Small helpers turn a position and a text or image
// number into static-control items, one array gathers the items of each dialog, and Dialog joins
// such an array with a size, a caption and the style and font they share. kDialogs lists the
// results under their IDD_ numbers, and ProgramResources passes that table on with its count.
// Templates refer to texts and item arrays by pointer, so these must live as long as the program.
constexpr uint32_t kDialogStyle = 0x80C00040;    // pop-up, caption, font given
// None of the item arrays holds a button, so without this bit the dialogs would have no OK button.
constexpr uint32_t kDialogExStyle = 0x80000000;  // OK button in the caption
constexpr uint16_t kFontPoints = 8;
constexpr const char16_t* kFontFace = u"System";
// Every item built here carries this number, so code cannot tell two items of a dialog apart by
// id.
constexpr int32_t kNoId = -1;
// Leaves a margin of 7 units around the help contents: text starts at 7 and is 131 wide, so it
// ends at 138 of 145, and the lowest text blocks end at 171 of 178.
constexpr int16_t kHelpWidth = 145, kHelpHeight = 178;

constexpr uint32_t kTextStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP;
constexpr const char16_t* kVersion = u"Zelvatro Version 1.0";

// A left-aligned text block that wraps inside its cx by cy box; text that needs more lines than cy
// allows is cut off, so enlarge the box when lengthening a text. The style lacks SS_NOPREFIX, so a
// single '&' would vanish and underline the next character; write '&&' to show one. The final 0
// means that no image belongs to the item.
constexpr DialogItemResource Text(int16_t x, int16_t y, int16_t cx, int16_t cy, const char16_t* text) {
  return {kStaticClass, text, kNoId, kTextStyle, x, y, cx, cy, 0};
}

// The version line shows its text as it stands, without '&' processing.
constexpr DialogItemResource VersionLine(int16_t x) {
  // Only x varies, because the picture beside the line starts further right in the About box than
  // in the help dialogs. The line covers y 10 to 18, which is where NameLine begins.
  return {kStaticClass, kVersion, kNoId, kTextStyle | SS_NOPREFIX, x, 10, 70, 8, 0};
}

// The kind, SS_ICON or SS_BITMAP, decides whether imageId is an IDI_ or an IDB_ number, so the two
// arguments must be changed together. The text stays empty since the image is named by number.
constexpr DialogItemResource Picture(uint32_t kind, int16_t x, int16_t y, int32_t imageId) {
  return {kStaticClass, u"", kNoId, WS_CHILD | WS_VISIBLE | kind | WS_BORDER, x, y, 20, 20, imageId};
}

// Every help dialog starts with the kind's picture, the version line and the
// kind's name.
constexpr DialogItemResource HelpPicture(int32_t bitmap) { return Picture(SS_BITMAP, 7, 7, bitmap); }
// Starts at 37, level with the help dialogs' version line and 10 units right of the picture, which
// ends at 7 + 20 = 27.
constexpr DialogItemResource NameLine(const char16_t* name) { return Text(37, 18, 70, 8, name); }

// The one dialog whose picture is an icon, since the program's own image exists as an icon and not
// as a bitmap.
const DialogItemResource kAboutItems[] = {
    Picture(SS_ICON, 11, 17, IDI_PROGRAM),
    VersionLine(39),
};

const DialogItemResource kAdderItems[] = {
    HelpPicture(IDB_ADDER),
    VersionLine(37),
    NameLine(u"Adder"),
    Text(7, 31, 131, 57,
         u"The Adder module is used to add two signals together. Connect the signals to be "
         u"added to the Adder, and connect the output signal to the module in the diagram "
         u"where you wish to route the added signal. Waveforms: input1,2 and Output."),
    Text(7, 94, 131, 77,
         u"Note: when the signals are added together, the result may exceed the maximum "
         u"level allowed. In this case the added signal is clipped. Place a Volume Control "
         u"element on each of the Adder inputs if you need to avoid this."),
};

// The first text ends at 31 + 77 = 108, exactly where the note starts, so growing one means moving
// the other.
const DialogItemResource kMultiplierItems[] = {
    HelpPicture(IDB_MULTIPLIER),
    VersionLine(37),
    NameLine(u"Multiplier"),
    Text(7, 31, 131, 77,
         u"The Multiplier module is used to multiply two signals together. Connect the "
         u"signals to be multiplied to the Multiplier, and connect the output signal to the "
         u"module in the diagram where you wish to route the multiplied signal. Waveforms: "
         u"input1,2 and Output"),
    Text(7, 108, 131, 63,
         u"Note: Each input signal is normalised before multiplication, and then the output "
         u"signal is de-normalised to the range of the biggest input signal. Use a Volume "
         u"Control Module if you need to adjust levels."),
};

const DialogItemResource kNoiseItems[] = {
    HelpPicture(IDB_NOISE),
    VersionLine(37),
    NameLine(u"Noise"),
    Text(7, 31, 131, 57,
         u"The Noise module is used to generate a White noise signal. It has no inputs, and "
         u"one output. The White noise signal has a flat frequency spectrum."),
};

const DialogItemResource kOscillatorItems[] = {
    HelpPicture(IDB_OSCILLATOR),
    VersionLine(37),
    NameLine(u"Oscillator"),
    Text(7, 31, 131, 53,
         u"The Oscillator Module is used to generate sine, square or triangle waves. "
         u"Frequency (Hz): type in, or adjust using slider. The Multiplier radio buttons "
         u"select the range of the frequency. Phase: type or use slider (0-360 degrees)."),
    Text(7, 89, 131, 58,
         u"Note: The minimum frequency you can set is around 2Hz. The maximum is around "
         u"10kHz(PocketPC 2002) or 6kHz(PocketPC). If you need to adjust the volume of the "
         u"generated signal, use a Volume Control Module."),
};

const DialogItemResource kSpeakerItems[] = {
    HelpPicture(IDB_SPEAKER),
    VersionLine(37),
    NameLine(u"Speaker"),
    Text(7, 31, 131, 57,
         u"The Speaker module is the final link in the Zelvatro diagram. It has one input. "
         u"Its output is connected directly to your PocketPC's loudspeaker. The waveform "
         u"being fed to the loudspeaker is shown. You can zoom in by a factor 8 or 32."),
    Text(7, 86, 131, 50,
         u"Add modules: tap on the corresponding icon in the toolbar, then connect the "
         u"inputs/outputs of the new module to the other modules in your diagram. Delete "
         u"module/connector: tap it to highlight it, then tap on the toolbar Delete icon."),
    Text(7, 137, 131, 31,
         u"Connect modules: tap and hold connector, then drag to target module. When target "
         u"module shows green, release stylus."),
};

const DialogItemResource kVolumeItems[] = {
    HelpPicture(IDB_VOLUME),
    VersionLine(37),
    NameLine(u"Volume Control"),
    Text(7, 31, 131, 83,
         u"The Volume Control is used to adjust the amplitude of the input signal. When the "
         u"slider is positioned mid-way along the track, the output signal is the same as "
         u"the input signal. When positioned to the far right, the output is twice the input "
         u"signal."),
};

const DialogItemResource kMicrophoneItems[] = {
    HelpPicture(IDB_MICROPHONE),
    VersionLine(37),
    NameLine(u"Microphone"),
    Text(7, 31, 131, 57,
         u"The Microphone Module is used to connect the Pocket PC microphone into the "
         u"diagram. The audio signal picked up by the Microphone can then be manipulated "
         u"just like any of the other signals in Zelvatro."),
};

// N is deduced from the array, so the item count follows when an item is added or removed. Taking
// the array by reference keeps its length, which a plain pointer would lose. The template stores
// the address of the items and not a copy, so pass only arrays with static storage.
template <int32_t N>
constexpr DialogResource Dialog(int32_t id, int16_t cx, int16_t cy, const char16_t* caption,
                                const DialogItemResource (&items)[N]) {
  return {id, kDialogStyle, kDialogExStyle, 0, 0, cx, cy, caption, kFontPoints, kFontFace, items, N};
}

}  // namespace

// The extern declaration in tables.h gives this const array external linkage; without that include
// it would be private to this file and ProgramResources could not link to it.
const DialogResource kDialogs[] = {
    Dialog(IDD_ABOUT, 140, 57, u"About Zelvatro", kAboutItems),
    Dialog(IDD_HELP_ADDER, kHelpWidth, kHelpHeight, u"About the Adder Module", kAdderItems),
    Dialog(IDD_HELP_MULTIPLIER, kHelpWidth, kHelpHeight, u"About the Multiplier Module", kMultiplierItems),
    Dialog(IDD_HELP_NOISE, kHelpWidth, kHelpHeight, u"About the Noise Module", kNoiseItems),
    Dialog(IDD_HELP_OSCILLATOR, kHelpWidth, kHelpHeight, u"About the Oscillator Module", kOscillatorItems),
    Dialog(IDD_HELP_SPEAKER, kHelpWidth, kHelpHeight, u"About the Speaker Module", kSpeakerItems),
    Dialog(IDD_HELP_VOLUME, kHelpWidth, kHelpHeight, u"About the Volume Module", kVolumeItems),
    Dialog(IDD_HELP_MICROPHONE, kHelpWidth, kHelpHeight, u"About the Microphone Module", kMicrophoneItems),
};
// Computed here because tables.h declares the array without a bound, so std::size works only where
// the initialiser is visible.
const int32_t kDialogCount = int32_t(std::size(kDialogs));
