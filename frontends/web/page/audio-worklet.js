// The sound device of the web page, on the audio rendering thread.
//
// Output: the device plays by itself, as a sound card plays a looped
// buffer. The program hands it what its output plays from a position on:
// for its loop, one buffer's samples that repeat for `span` samples (a
// `period`), otherwise a stretch of samples. A new hand-over applies from
// the device's own position at once, so the program's thread can delay a
// change but never silence the sound. The device counts the program samples
// it plays (its position), reports them back every kReport samples and when
// it stops, and asks for more only when a stretch ends and the chain goes on
// (asking kLead samples early, a lead that grows when it came too late).
// Silence while the output is meant to sound is counted in device frames,
// with when it happened.
//
// Input: while capturing, whatever is connected to input 0 (the microphone,
// or nothing: silence) is sent to the page as 16-bit samples at 22050 Hz.
//
// The program runs at 22050 Hz. When the context runs at another rate, both
// directions resample by linear interpolation between neighbouring samples.
const kProgramRate = 22050;
const kReport = 2048;         // program samples between position reports: 93 ms
const kMinLead = 1024;        // asking for more this early at first: 46 ms
const kMaxLead = 16384;
const kInputChunk = 1024;     // samples per message to the page
const kMaxSilences = 256;     // silent stretches remembered
const kMaxApplied = 4096;     // hand-overs remembered between two looks, for their latency
const kMaxTap = 30 * kProgramRate;

class ZelvatroDevice extends AudioWorkletProcessor {
  constructor() {
    super();
    this.step = kProgramRate / sampleRate;  // program samples per device frame
    this.epoch = 0;           // the program's count of resets; a new one starts at 0
    this.running = false;     // the output is meant to sound
    this.position = 0;        // program samples played in this epoch
    this.samples = null;      // what plays from `from` on
    this.from = 0;
    this.period = 0;          // not 0: samples repeat, one period long
    this.span = 0;            // samples known from `from` on
    this.more = false;        // the chain goes on after them
    this.asked = false;
    this.lead = kMinLead;
    this.reported = 0;
    this.phase = 0;           // resampling: position between last and next
    this.last = 0;
    this.next = 0;
    this.silentFrames = 0;
    this.silences = [];       // {frame, frames}: where and how long
    this.applied = [];        // {id, frame}: when hand-overs took effect
    this.tap = null;
    this.capturing = false;
    this.inBuffer = new Int16Array(kInputChunk);
    this.inFill = 0;
    this.inNext = 1;
    this.inLast = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'output') this.handOver(message);
    else if (message.type === 'capture') {
      this.capturing = message.on;
      this.inFill = 0;
    } else if (message.type === 'tap') {
      this.tap = message.on ? [] : null;
    } else if (message.type === 'stats') {
      const reply = {
        type: 'stats', id: message.id, epoch: this.epoch, position: this.position,
        running: this.running, lead: this.lead, held: this.held(),
        silentFrames: this.silentFrames, silences: this.silences.slice(),
        applied: this.applied.splice(0), frame: currentFrame,
      };
      if (message.tapped) reply.tapped = this.tapped();
      this.port.postMessage(reply);
    }
  }

  handOver(message) {
    if (message.epoch !== this.epoch) {
      this.epoch = message.epoch;
      this.position = 0;
      this.reported = 0;
    }
    const was = this.running;
    this.running = message.run;
    if (message.run) {
      // An answer that came in good time lets the next request go later.
      if (this.asked && this.held() > this.lead / 2) this.lead = Math.max(kMinLead, Math.round(this.lead * 7 / 8));
      this.samples = message.samples;
      this.from = message.from;
      this.period = message.period;
      this.span = message.span;
      this.more = message.more;
      this.asked = false;
      if (this.applied.length < kMaxApplied) this.applied.push({ id: message.id, frame: currentFrame });
    }
    if (was && !this.running) this.report();
  }

  // Program samples known ahead of the position.
  held() {
    if (!this.running || !this.samples) return 0;
    return Math.max(0, this.from + this.span - this.position);
  }

  report() {
    this.reported = this.position;
    this.port.postMessage({ type: 'position', epoch: this.epoch, position: this.position });
  }

  // The next program sample, or null when none is known.
  take() {
    if (!this.running) return null;
    const k = this.position - this.from;
    if (!this.samples || k < 0 || k >= this.span) {
      if (!this.more) {
        // The chain has ended: the device falls silent, as the program's
        // output does, and says where it stopped.
        this.running = false;
        this.report();
      }
      return null;
    }
    const value = this.period ? this.samples[k % this.period] : this.samples[k];
    this.position++;
    if (this.tap && this.tap.length < kMaxTap) this.tap.push(value);
    return value;
  }

  tapped() {
    const all = Int16Array.from(this.tap || []);
    if (this.tap) this.tap = [];
    return all;
  }

  fillOutput(out) {
    let silent = 0;
    let first = -1;
    for (let i = 0; i < out.length; i++) {
      const meant = this.running;
      let missing = false;
      if (this.step === 1) {
        const value = this.take();
        missing = value === null;
        out[i] = missing ? 0 : value / 32768;
      } else {
        this.phase += this.step;
        while (this.phase >= 1) {
          this.phase -= 1;
          this.last = this.next;
          const value = this.take();
          if (value === null) missing = true;
          this.next = value === null ? 0 : value;
        }
        out[i] = (this.last + (this.next - this.last) * this.phase) / 32768;
      }
      if (missing && meant && this.running) {
        if (first < 0) first = i;
        silent++;
      }
    }
    if (silent > 0) this.silence(first, silent);
    if (this.running && this.more && !this.asked && this.held() <= this.lead) {
      this.asked = true;
      this.port.postMessage({ type: 'need', epoch: this.epoch, position: this.position });
    }
    if (this.running && this.position - this.reported >= kReport) this.report();
  }

  // A stretch came too late: the next request goes out earlier.
  silence(first, frames) {
    this.silentFrames += frames;
    const frame = currentFrame + first;
    const last = this.silences[this.silences.length - 1];
    if (last && last.frame + last.frames === frame) {
      last.frames += frames;
      return;
    }
    if (this.silences.length < kMaxSilences) this.silences.push({ frame, frames });
    this.lead = Math.min(kMaxLead, this.lead * 2);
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
