// The sound device of the web page, on the audio rendering thread.
//
// Output: the program plays its looped ring on the page's main thread and
// hands the samples here in chunks; this processor plays them in order,
// asking for the next chunk while that keeps the samples queued or on their
// way within `kTarget`, and plays silence when none is there (counted as an
// underrun while the output is meant to sound). Paused, it stops asking and
// plays out what it holds, as a hardware buffer would.
//
// Input: while capturing, whatever is connected to input 0 (the microphone,
// or nothing: silence) is sent to the page as 16-bit samples at 22050 Hz.
//
// The ring runs at 22050 Hz. When the context runs at another rate, both
// directions resample by linear interpolation between neighbouring samples.
const kProgramRate = 22050;
const kChunk = 256;          // samples per request: 11.6 ms
const kTarget = 640;         // queued + requested never exceed this: 29 ms ahead
const kInputChunk = 1024;    // samples per message to the page

class ZelvatroDevice extends AudioWorkletProcessor {
  constructor() {
    super();
    this.step = kProgramRate / sampleRate;  // program samples per device frame
    this.chunks = [];         // Int16Array chunks not yet played
    this.offset = 0;          // samples of chunks[0] already played
    this.queued = 0;          // samples in chunks
    this.requested = 0;       // samples asked for and not yet answered
    this.active = false;      // the output is meant to sound
    this.primed = false;      // samples have arrived since it started
    this.phase = 0;           // resampling: position between last and next
    this.last = 0;
    this.next = 0;
    this.played = 0;
    this.underruns = 0;
    this.capturing = false;
    this.inBuffer = new Int16Array(kInputChunk);
    this.inFill = 0;
    this.inNext = 1;
    this.inLast = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'samples') {
      this.requested = Math.max(0, this.requested - message.asked);
      if (message.samples.length > 0) {
        this.chunks.push(message.samples);
        this.queued += message.samples.length;
        this.primed = true;
      }
    } else if (message.type === 'active') {
      // The first request of a start is still on its way: no underrun yet.
      if (message.on && !this.active) this.primed = false;
      this.active = message.on;
    } else if (message.type === 'capture') {
      this.capturing = message.on;
      this.inFill = 0;
    } else if (message.type === 'stats') {
      this.port.postMessage({
        type: 'stats', id: message.id, queued: this.queued, requested: this.requested,
        played: this.played, underruns: this.underruns,
      });
    }
  }

  // The next program sample, or null when none is queued.
  take() {
    if (this.queued === 0) return null;
    const chunk = this.chunks[0];
    const value = chunk[this.offset++];
    if (this.offset === chunk.length) {
      this.chunks.shift();
      this.offset = 0;
    }
    this.queued--;
    this.played++;
    return value;
  }

  fillOutput(out) {
    let starved = false;
    for (let i = 0; i < out.length; i++) {
      if (this.step === 1) {
        const value = this.take();
        if (value === null) starved = true;
        out[i] = value === null ? 0 : value / 32768;
        continue;
      }
      this.phase += this.step;
      while (this.phase >= 1) {
        this.phase -= 1;
        this.last = this.next;
        const value = this.take();
        if (value === null) starved = true;
        this.next = value === null ? 0 : value;
      }
      out[i] = (this.last + (this.next - this.last) * this.phase) / 32768;
    }
    if (starved && this.active && this.primed) this.underruns++;
    if (this.active && this.queued + this.requested + kChunk <= kTarget) {
      this.requested += kChunk;
      this.port.postMessage({ type: 'need', count: kChunk });
    }
  }

  pushInput(value) {
    const sample = Math.max(-32768, Math.min(32767, Math.round(value * 32768)));
    this.inBuffer[this.inFill++] = sample;
    if (this.inFill === kInputChunk) {
      this.port.postMessage({ type: 'input', samples: this.inBuffer }, [this.inBuffer.buffer]);
      this.inBuffer = new Int16Array(kInputChunk);
      this.inFill = 0;
    }
  }

  // Device frames at sampleRate in, program samples at 22050 Hz out.
  // inNext: where the next program sample falls, in device frames after the
  // previous frame (0: that frame, 1: this one).
  fillInput(input, frames) {
    for (let i = 0; i < frames; i++) {
      const value = input ? input[i] : 0;
      if (this.step === 1) {
        this.pushInput(value);
        continue;
      }
      while (this.inNext <= 1) {
        this.pushInput(this.inLast + (value - this.inLast) * this.inNext);
        this.inNext += 1 / this.step;
      }
      this.inNext -= 1;
      this.inLast = value;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    this.fillOutput(out);
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    if (this.capturing) {
      const input = inputs[0] && inputs[0].length > 0 ? inputs[0][0] : null;
      this.fillInput(input, out.length);
    }
    return true;
  }
}

registerProcessor('zelvatro-device', ZelvatroDevice);
