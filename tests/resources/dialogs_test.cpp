// The dialog templates against the texts, sizes and positions they must have,
// looked up by number as the platform does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/core/resources.h"
#include "platform/core/window.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// The fragments of each text join into one string with no line breaks, so the space that ends a
// fragment is part of the text. The comparison is exact, down to the last character.
const char16_t kA1[] =
    u"The Adder module is used to add two signals together. Connect the signals to be "
    u"added to the Adder, and connect the output signal to the module in the diagram "
    u"where you wish to route the added signal. Waveforms: input1,2 and Output.";
const char16_t kA2[] =
    u"Note: when the signals are added together, the result may exceed the maximum level "
    u"allowed. In this case the added signal is clipped. Place a Volume Control element "
    u"on each of the Adder inputs if you need to avoid this.";
// This text ends in "Output" with no full stop, unlike the Adder's; the template must match that
// too.
const char16_t kM1[] =
    u"The Multiplier module is used to multiply two signals together. Connect the signals "
    u"to be multiplied to the Multiplier, and connect the output signal to the module in "
    u"the diagram where you wish to route the multiplied signal. Waveforms: input1,2 and "
    u"Output";
const char16_t kM2[] =
    u"Note: Each input signal is normalised before multiplication, and then the output "
    u"signal is de-normalised to the range of the biggest input signal. Use a Volume "
    u"Control Module if you need to adjust levels.";
const char16_t kN1[] =
    u"The Noise module is used to generate a White noise signal. It has no inputs, and "
    u"one output. The White noise signal has a flat frequency spectrum.";
const char16_t kO1[] =
    u"The Oscillator Module is used to generate sine, square or triangle waves. Frequency "
    u"(Hz): type in, or adjust using slider. The Multiplier radio buttons select the "
    u"range of the frequency. Phase: type or use slider (0-360 degrees).";
const char16_t kO2[] =
    u"Note: The minimum frequency you can set is around 2Hz. The maximum is around "
    u"10kHz(PocketPC 2002) or 6kHz(PocketPC). If you need to adjust the volume of the "
    u"generated signal, use a Volume Control Module.";
const char16_t kS1[] =
    u"The Speaker module is the final link in the Zelvatro diagram. It has one input. Its "
    u"output is connected directly to your PocketPC's loudspeaker. The waveform being fed "
    u"to the loudspeaker is shown. You can zoom in by a factor 8 or 32.";
const char16_t kS2[] =
    u"Add modules: tap on the corresponding icon in the toolbar, then connect the "
    u"inputs/outputs of the new module to the other modules in your diagram. Delete "
    u"module/connector: tap it to highlight it, then tap on the toolbar Delete icon.";
const char16_t kS3[] =
    u"Connect modules: tap and hold connector, then drag to target module. When target "
    u"module shows green, release stylus.";
const char16_t kV1[] =
    u"The Volume Control is used to adjust the amplitude of the input signal. When the "
    u"slider is positioned mid-way along the track, the output signal is the same as the "
    u"input signal. When positioned to the far right, the output is twice the input "
    u"signal.";
const char16_t kP1[] =
    u"The Microphone Module is used to connect the Pocket PC microphone into the diagram. "
    u"The audio signal picked up by the Microphone can then be manipulated just like any "
    u"of the other signals in Zelvatro.";

// Style of an ordinary text control. The tests compare the whole style word, so one extra or
// missing flag in a template fails.
constexpr uint32_t kText = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP;
// SS_NOPREFIX makes an ampersand show as itself instead of underlining the next letter. Only the
// version line carries it, so that line cannot share kText.
constexpr uint32_t kVersionStyle = kText | SS_NOPREFIX;
constexpr uint32_t kBitmapStyle = WS_CHILD | WS_VISIBLE | SS_BITMAP | WS_BORDER;
constexpr uint32_t kIconStyle = WS_CHILD | WS_VISIBLE | SS_ICON | WS_BORDER;

// One control as a template must hold it. A picture has an empty text and names its image in
// imageId; a text control has imageId 0, and that zero is checked as well.
struct Item {
  std::u16string text;
  uint32_t style;
  int16_t x, y, cx, cy;
  int32_t imageId;
};
// One dialog as it must be. The order of items matters, because the test pairs them with the
// template's controls by index.
struct Expected {
  int id;
  std::u16string caption;
  int16_t cx, cy;
  std::vector<Item> items;
};

// Puts the three controls that every help dialog starts with (picture, version line, module name)
// in front of that module's own text blocks. The blocks go in after them in the order given, so a
// block's index in the template is its index in the list plus 3.
std::vector<Item> HelpItems(int bitmap, const char16_t* name, std::vector<Item> blocks) {
  std::vector<Item> items = {{u"", kBitmapStyle, 7, 7, 20, 20, bitmap},
                             {u"Zelvatro Version 1.0", kVersionStyle, 37, 10, 70, 8, 0},
                             {name, kText, 37, 18, 70, 8, 0}};
  items.insert(items.end(), blocks.begin(), blocks.end());
  return items;
}

// The table behind both tests, built at the first call and then handed out by reference. A new
// dialog in the resources needs an entry here, since the first test compares the number of entries
// with the resources' own count.
const std::vector<Expected>& ExpectedDialogs() {
  static const std::vector<Expected> dialogs = {
      {IDD_ABOUT,
       u"About Zelvatro",
       140,
       57,
       {{u"", kIconStyle, 11, 17, 20, 20, IDI_PROGRAM},
        {u"Zelvatro Version 1.0", kVersionStyle, 39, 10, 70, 8, 0}}},
      {IDD_HELP_ADDER, u"About the Adder Module", 145, 178,
       HelpItems(IDB_ADDER, u"Adder", {{kA1, kText, 7, 31, 131, 57, 0}, {kA2, kText, 7, 94, 131, 77, 0}})},
      {IDD_HELP_MULTIPLIER, u"About the Multiplier Module", 145, 178,
       HelpItems(IDB_MULTIPLIER, u"Multiplier",
                 {{kM1, kText, 7, 31, 131, 77, 0}, {kM2, kText, 7, 108, 131, 63, 0}})},
      {IDD_HELP_NOISE, u"About the Noise Module", 145, 178,
       HelpItems(IDB_NOISE, u"Noise", {{kN1, kText, 7, 31, 131, 57, 0}})},
      {IDD_HELP_OSCILLATOR, u"About the Oscillator Module", 145, 178,
       HelpItems(IDB_OSCILLATOR, u"Oscillator",
                 {{kO1, kText, 7, 31, 131, 53, 0}, {kO2, kText, 7, 89, 131, 58, 0}})},
      {IDD_HELP_SPEAKER, u"About the Speaker Module", 145, 178,
       HelpItems(IDB_SPEAKER, u"Speaker",
                 {{kS1, kText, 7, 31, 131, 57, 0},
                  {kS2, kText, 7, 86, 131, 50, 0},
                  {kS3, kText, 7, 137, 131, 31, 0}})},
      {IDD_HELP_VOLUME, u"About the Volume Module", 145, 178,
       HelpItems(IDB_VOLUME, u"Volume Control", {{kV1, kText, 7, 31, 131, 83, 0}})},
      {IDD_HELP_MICROPHONE, u"About the Microphone Module", 145, 178,
       HelpItems(IDB_MICROPHONE, u"Microphone", {{kP1, kText, 7, 31, 131, 57, 0}})},
  };
  return dialogs;
}

// Turns each 16-bit unit into one char so that a failure prints readable text. This suits the
// plain ASCII texts above, where one unit is one character.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(Dialogs, EveryTemplateHasItsCaptionFrameAndFont) {
  // The lookups by number go through the registered resources, so they are registered before the
  // first one. Each test does it itself and can therefore run alone.
  SetProgramResources(ProgramResources());
  // The loop below visits only the dialogs listed here. Comparing the counts also catches a
  // template that nobody added to the list.
  EXPECT_EQ(ProgramResources()->dialogCount, int32_t(ExpectedDialogs().size()));
  for (const Expected& want : ExpectedDialogs()) {
    SCOPED_TRACE(want.id);
    const DialogResource* dialog = FindDialogResource(want.id);
    // An assertion rather than an expectation, because the pointer is used right after it. A
    // missing dialog ends the whole test, so the dialogs after it are not looked at.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Narrow(dialog->caption), Narrow(want.caption));
    // Both style words are written out as numbers, so the expected value stays put even if a style
    // constant changes.
    EXPECT_EQ(dialog->style, 0x80C00040u);
    EXPECT_EQ(dialog->exStyle, 0x80000000u);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, want.cx);
    EXPECT_EQ(dialog->cy, want.cy);
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(Narrow(dialog->faceName), "System");
  }
}

TEST(Dialogs, EveryControlHasItsTextPlaceAndPicture) {
  SetProgramResources(ProgramResources());
  for (const Expected& want : ExpectedDialogs()) {
    const DialogResource* dialog = FindDialogResource(want.id);
    ASSERT_NE(dialog, nullptr);
    // The loop indexes want.items with the template's own count. Unequal counts have to stop the
    // test here, or the index could run past the end of the expected list.
    ASSERT_EQ(dialog->itemCount, int32_t(want.items.size())) << want.id;
    for (int32_t i = 0; i < dialog->itemCount; ++i) {
      SCOPED_TRACE(testing::Message() << "dialog " << want.id << " item " << i);
      const DialogItemResource& item = dialog->items[i];
      const Item& expected = want.items[size_t(i)];
      EXPECT_EQ(Narrow(item.className), "STATIC");
      EXPECT_EQ(Narrow(item.text), Narrow(expected.text));
      // The controls all share the id -1, so an id cannot tell them apart; position in the
      // template is what identifies them.
      EXPECT_EQ(item.id, -1);
      EXPECT_EQ(item.style, expected.style);
      EXPECT_EQ(item.x, expected.x);
      EXPECT_EQ(item.y, expected.y);
      EXPECT_EQ(item.cx, expected.cx);
      EXPECT_EQ(item.cy, expected.cy);
      EXPECT_EQ(item.imageId, expected.imageId);
      // SS_ values are control types held in the low bits, not separate flags, so they are
      // compared after masking. In the Win32 numbering SS_ICON is 3 and SS_BITMAP is 14; these
      // have a bit in common, and a plain & test would confuse them.
      const uint32_t kind = item.style & 0xF;
      if (kind == SS_BITMAP) {
        // Matching numbers alone would not show that the picture exists, so the number is also
        // looked up.
        EXPECT_NE(FindBitmapResource(item.imageId), nullptr);
      }
      if (kind == SS_ICON) {
        // Icons are looked up by size as well as number, and the 32 by 32 image is the one asked
        // for here.
        EXPECT_NE(FindIconResource(item.imageId, 32, 32), nullptr);
      }
    }
  }
}

}  // namespace
