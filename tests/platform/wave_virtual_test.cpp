// The virtual wave devices through the wave API: the replayed loop, pause,
// restart and reset, exact timing on the virtual clock, input buffers that
// come back full at the right millisecond, and the header rules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/clock.h"
#include "platform/core/frontend.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_backend.h"
#include "platform/wave/wave_virtual.h"
#include "platform/core/window.h"

namespace {

// The fixture starts the virtual back end on the virtual clock, so sound moves only when a test
// advances the time, and sample counts can be checked exactly. Output passes through Tap into
// g_played. Filled input buffers come back as messages, and NotifyProc stores them in g_returned
// with the clock's time. Both globals are cleared in SetUp, since they outlive each test. The
// fault list parser is tested at the end without the fixture.
constexpr uint32_t kSize = sizeof(WaveHeader);

// The byte count and time are taken while the message is handled, because the clock may run on
// before the test looks.
struct Returned {
  WaveHeader* header;
  uint32_t bytes;
  uint64_t at;
};
std::vector<Returned> g_returned;
std::vector<int16_t> g_played;

LResult NotifyProc(Window window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == MM_WIM_DATA) {
    auto* header = reinterpret_cast<WaveHeader*>(lParam);
    g_returned.push_back({header, header->bytesRecorded, ClockNow()});
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Copies the samples, so nothing depends on how long the pointer stays valid.
void Tap(const int16_t* samples, size_t count, void*) {
  g_played.insert(g_played.end(), samples, samples + count);
}

// Mono 16-bit: 2 bytes a sample, so 22050 samples make 44100 bytes a second.
WaveFormat Format() { return {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}; }

// A buffer whose samples are base, base + 1, ...
struct Buffer {
  std::vector<int16_t> samples;
  WaveHeader header{};
  Buffer(size_t count, int16_t base) : samples(count) {
    for (size_t i = 0; i < count; ++i) samples[i] = int16_t(base + int(i));
    // The header points into the vector's storage, so samples must not be resized and the Buffer
    // must outlive its time in a queue.
    header.data = reinterpret_cast<char*>(samples.data());
    // The length is in bytes: 100 samples give 200.
    header.bufferLength = uint32_t(count * 2);
  }
};

class VirtualWave : public testing::Test {
 protected:
  void SetUp() override {
    InitPlatform(ClockKind::Virtual);
    std::string error;
    ASSERT_TRUE(StartWaveBackend(&kVirtualWave, WaveOptions{}, &error)) << error;
    SetVirtualOutputTap(Tap, nullptr);
    // SetUp runs for each test, but the static registers the class once per process.
    static bool registered = RegisterWindowClass({0, NotifyProc, nullptr, nullptr, u"WaveNotify"});
    (void)registered;
    notify_ = CreateWindowEx(0, u"WaveNotify", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    g_returned.clear();
    g_played.clear();
  }
  void TearDown() override {
    // The back end goes first, while the window that its input notifies still exists. A test may
    // already have stopped it.
    StopWaveBackend();
    DestroyWindow(notify_);
  }
  WaveOut OpenOut() {
    WaveFormat format = Format();
    WaveOut out = nullptr;
    EXPECT_EQ(WaveOutOpen(&out, 0, &format, nullptr), MMSYSERR_NOERROR);
    return out;
  }
  WaveIn OpenIn() {
    WaveFormat format = Format();
    WaveIn in = nullptr;
    EXPECT_EQ(WaveInOpen(&in, kWaveMapper, &format, notify_), MMSYSERR_NOERROR);
    return in;
  }
  // ASSERT needs a function returning void, and on failure leaves only this helper. The open
  // helpers return a handle, so they use EXPECT.
  static void Queue(WaveOut out, Buffer& buffer) {
    ASSERT_EQ(WaveOutPrepareHeader(out, &buffer.header, kSize), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveOutWrite(out, &buffer.header, kSize), MMSYSERR_NOERROR);
  }
  static uint64_t Position(WaveOut out) {
    uint64_t samples = 0;
    EXPECT_EQ(WaveOutGetPosition(out, &samples), MMSYSERR_NOERROR);
    return samples;
  }
  Window notify_ = nullptr;
};

std::vector<int16_t> Concat(std::initializer_list<const Buffer*> buffers) {
  std::vector<int16_t> all;
  for (const Buffer* b : buffers) all.insert(all.end(), b->samples.begin(), b->samples.end());
  return all;
}

TEST_F(VirtualWave, LoopReplaysItsBuffersThenPlaysOn) {
  WaveOut out = OpenOut();
  Buffer a(100, 0), b(50, 1000), c(30, 2000);
  a.header.flags = WHDR_BEGINLOOP;
  // The count sits on the header that begins the loop and means passes in all, not repeats after
  // the first.
  a.header.loops = 3;
  b.header.flags = WHDR_ENDLOOP;
  Queue(out, a);
  Queue(out, b);
  Queue(out, c);
  // The 480 samples last about 22 ms, so everything has ended long before this.
  AdvanceClockTo(1000);
  EXPECT_EQ(g_played, Concat({&a, &b, &a, &b, &a, &b, &c}));
  // The position counts every replayed pass: 3 times 150, then the 30 of c.
  EXPECT_EQ(Position(out), 3 * 150u + 30);
  for (Buffer* buffer : {&a, &b, &c}) EXPECT_EQ(buffer->header.flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(WaveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(VirtualWave, PlaysExactly22050SamplesPerSecondInAnySteps) {
  WaveOut out = OpenOut();
  Buffer loop(1000, 0);
  loop.header.flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  loop.header.loops = 1000000;
  Queue(out, loop);
  AdvanceClockTo(7);
  EXPECT_EQ(Position(out), 154u);  // 7 * 22.05, the fraction carried
  // Each step is worth 22.05 samples. Dropping the fraction every time would add 993 * 22 = 21846
  // to the 154 and end at 22000, 50 short.
  for (uint64_t t = 8; t <= 1000; ++t) AdvanceClockTo(t);
  EXPECT_EQ(Position(out), 22050u);
  EXPECT_EQ(g_played.size(), 22050u);
  EXPECT_EQ(g_played[22049], 49);  // 22050 = 22 passes of 1000, then 50 more
}

TEST_F(VirtualWave, PauseKeepsPositionRestartContinuesResetRewindsAndStaysPaused) {
  WaveOut out = OpenOut();
  Buffer loop(4410, 0);
  loop.header.flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  loop.header.loops = 10;
  Queue(out, loop);
  AdvanceClockTo(100);
  ASSERT_EQ(WaveOutPause(out), MMSYSERR_NOERROR);
  AdvanceClockTo(5000);
  // The first 100 ms gave 2205 samples, and the 4900 ms spent paused add none.
  EXPECT_EQ(Position(out), 2205u);
  bool paused = false;
  WaveOutGetPaused(out, &paused);
  EXPECT_TRUE(paused);

  WaveOutRestart(out);
  // Another 100 ms brings the total to 4410, exactly one pass of the loop.
  AdvanceClockTo(5100);
  EXPECT_EQ(Position(out), 4410u);
  EXPECT_EQ(g_played.size(), 4410u);
  EXPECT_EQ(g_played[2205], 2205);  // continued where it paused

  WaveOutPause(out);
  EXPECT_EQ(WaveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(Position(out), 0u);
  // The header is given back although nine of its ten passes were still to play.
  EXPECT_EQ(loop.header.flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  WaveOutGetPaused(out, &paused);
  EXPECT_TRUE(paused);
  WaveOutClose(out);
}

TEST_F(VirtualWave, HeaderRulesAndStaleHandles) {
  WaveOut out = OpenOut();
  Buffer buffer(10, 0);
  EXPECT_EQ(WaveOutWrite(out, &buffer.header, kSize), WAVERR_UNPREPARED);
  EXPECT_EQ(WaveOutPrepareHeader(out, &buffer.header, kSize - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(WaveOutPrepareHeader(out, nullptr, kSize), MMSYSERR_INVALPARAM);
  Queue(out, buffer);
  // The clock has not moved since the buffer was queued, so even these 10 samples are still
  // waiting.
  EXPECT_EQ(WaveOutWrite(out, &buffer.header, kSize), WAVERR_STILLPLAYING);
  EXPECT_EQ(WaveOutUnprepareHeader(out, &buffer.header, kSize), WAVERR_STILLPLAYING);
  WaveOutPause(out);
  WaveOutReset(out);
  EXPECT_EQ(WaveOutUnprepareHeader(out, &buffer.header, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.flags & WHDR_PREPARED, 0u);

  WaveOut second = nullptr;
  WaveFormat format = Format();
  // The output can be opened only once at a time.
  EXPECT_EQ(WaveOutOpen(&second, 0, &format, nullptr), MMSYSERR_ALLOCATED);
  EXPECT_EQ(WaveOutClose(out), MMSYSERR_NOERROR);
  // The variable still holds the old handle, which is refused after the close.
  EXPECT_EQ(WaveOutPause(out), MMSYSERR_INVALHANDLE);
  format.samplesPerSec = 44100;
  EXPECT_EQ(WaveOutQueryFormat(0, &format), WAVERR_BADFORMAT);
  // The format is still the bad one, so this shows that the device number is checked before it.
  EXPECT_EQ(WaveOutQueryFormat(1, &format), MMSYSERR_BADDEVICEID);

  StopWaveBackend();
  EXPECT_EQ(WaveOutGetDeviceCount(), 0u);
  // With no back end running, the missing driver is reported ahead of the bad format.
  EXPECT_EQ(WaveOutOpen(&second, 0, &format, nullptr), MMSYSERR_NODRIVER);
}

TEST_F(VirtualWave, InputBuffersReturnFullAtTheMillisecondTheyFill) {
  // Shorter than the 4410 samples the two buffers take, so the second runs past the end of the
  // microphone data.
  std::vector<int16_t> mic(3000);
  for (size_t i = 0; i < mic.size(); ++i) mic[i] = int16_t(i + 1);
  SetVirtualMicSamples(mic);
  WaveIn in = OpenIn();
  Buffer first(2205, 0), second(2205, 0);
  for (Buffer* b : {&first, &second}) {
    ASSERT_EQ(WaveInPrepareHeader(in, &b->header, kSize), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveInAddBuffer(in, &b->header, kSize), MMSYSERR_NOERROR);
  }
  EXPECT_TRUE(WaveInHoldsBuffer(in, &first.header));
  AdvanceClockTo(50);  // stopped: nothing is recorded
  ASSERT_EQ(WaveInStart(in), MMSYSERR_NOERROR);
  AdvanceClockTo(1000);
  ASSERT_EQ(g_returned.size(), 2u);
  EXPECT_EQ(g_returned[0].header, &first.header);
  // The start at 50 plus 100 ms gives 150, and the second buffer follows at 250 without a gap.
  EXPECT_EQ(g_returned[0].at, 150u);  // 2205 samples take 100 ms
  EXPECT_EQ(g_returned[1].at, 250u);
  EXPECT_EQ(g_returned[1].bytes, 4410u);
  EXPECT_EQ(first.samples[0], 1);
  // The first buffer takes 2205 of the 3000 samples, leaving 795 for indexes 0 to 794 here.
  EXPECT_EQ(second.samples[794], 3000);  // the file's last sample, then silence
  EXPECT_EQ(second.samples[795], 0);
  EXPECT_EQ(first.header.flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_FALSE(WaveInHoldsBuffer(in, &first.header));
  WaveInClose(in);
}

TEST_F(VirtualWave, InputResetReturnsEveryBufferInOrderWithWhatItHolds) {
  WaveIn in = OpenIn();
  Buffer first(2205, 0), second(2205, 0);
  for (Buffer* b : {&first, &second}) {
    WaveInPrepareHeader(in, &b->header, kSize);
    WaveInAddBuffer(in, &b->header, kSize);
  }
  EXPECT_EQ(WaveInAddBuffer(in, &first.header, kSize), MMSYSERR_NOERROR);  // already queued: stays put
  WaveInStart(in);
  AdvanceClockTo(10);
  EXPECT_EQ(WaveInReset(in), MMSYSERR_NOERROR);
  // The clock is not advanced after the reset, so the returned buffers reach NotifyProc through
  // this pump.
  PumpPendingMessages();
  // Two, not three: adding the first buffer again did not queue it twice.
  ASSERT_EQ(g_returned.size(), 2u);
  EXPECT_EQ(g_returned[0].header, &first.header);
  // 10 ms is 220.5 samples, of which 220 are whole, at 2 bytes each.
  EXPECT_EQ(g_returned[0].bytes, 2u * 220);
  EXPECT_EQ(g_returned[1].bytes, 0u);
  // Starts as true, so the false below must come from the call.
  bool started = true;
  WaveInGetStarted(in, &started);
  EXPECT_FALSE(started);
  WaveInClose(in);
}

TEST(WaveFaults, ParsesTheFaultListAndRefusesAnythingElse) {
  VirtualWaveFaults faults;
  std::string error;
  ASSERT_TRUE(ParseWaveFaults("prepare-fails=1,write-fails=0,write-fails=3,no-format", &faults, &error));
  EXPECT_EQ(faults.prepareFails, 1);
  // Each write-fails entry sets the bit of its number: 0 and 3 give binary 1001.
  EXPECT_EQ(faults.writeFails, 0b1001u);
  EXPECT_TRUE(faults.noFormat);
  EXPECT_FALSE(faults.openFails);
  ASSERT_TRUE(ParseWaveFaults("no-output-device,open-fails,in-open-fails,add-fails=63", &faults, &error));
  EXPECT_TRUE(faults.noOutputDevice && faults.openFails && faults.inOpenFails);
  // 63 is the top bit of the 64-bit mask, and 64 is among the refused values below.
  EXPECT_EQ(faults.addFails, uint64_t(1) << 63);
  ASSERT_TRUE(ParseWaveFaults("", &faults, &error));
  // The 1 from the first list is gone: an empty list sets -1, so each parse starts afresh.
  EXPECT_EQ(faults.prepareFails, -1);
  // Covers misspelt names, missing or out-of-range numbers, empty items, a value on a plain flag
  // and a leading space.
  for (const char* bad : {"open-fail", "write-fails", "write-fails=", "write-fails=64", "write-fails=-1",
                          "add-fails=x", "no-format,", ",open-fails", "no-format=1", " open-fails"}) {
    error.clear();
    EXPECT_FALSE(ParseWaveFaults(bad, &faults, &error)) << bad;
    EXPECT_NE(error.find("unknown wave fault"), std::string::npos) << bad;
  }
  // The same list given as a start option keeps the back end from starting when it holds an
  // unknown word.
  EXPECT_FALSE(StartWaveBackend(&kVirtualWave, WaveOptions{"", "", "", "bogus"}, &error));
}

}  // namespace
