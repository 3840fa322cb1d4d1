// The output end of the show's audio: a queue of mixed samples at the mixing rate, played at the
// output's rate with each sample held until the next is due, as a digital-to-analogue converter holds it. The
// same file is the AudioWorklet module (where registerProcessor exists) and, loaded by the page,
// the queue of the ScriptProcessorNode used where there is no AudioWorklet.
'use strict';

class HeldQueue {
  constructor(outputRate) {
    this.outputRate = outputRate;
    this.reset(outputRate, 1);
  }

  // A new stream; its counters start again at zero.
  reset(sourceRate, channels) {
    this.clear();
    this.channels = channels;
    this.step = sourceRate / this.outputRate;
    this.capacity = Math.max(4096, Math.ceil(sourceRate * 4));  // four seconds
    this.left = new Float32Array(this.capacity);
    this.right = new Float32Array(this.capacity);
    this.played = 0;      // source samples played through
    this.underruns = 0;   // times the queue ran dry while playing
    this.silentFrames = 0;
  }

  // Drops what is queued and goes on with what comes next: played counts the dropped samples, so
  // that it stays the index, in the stream, of the sample being played.
  restart() {
    this.played += this.count;
    this.readIndex = 0;
    this.count = 0;
    this.phase = 0;
  }

  // Drops what is queued: the stream has ended, its counters stay.
  clear() {
    this.readIndex = 0;   // of the sample being held
    this.count = 0;       // samples queued, the held one included
    this.phase = 0;       // how far the held sample has played, in source samples
    this.started = false;
  }

  // Appends samples (one array per channel, of the same length).
  push(left, right) {
    const length = left.length;
    for (let i = 0; i < length; ++i) {
      if (this.count >= this.capacity) break;  // more than four seconds ahead: dropped
      const at = (this.readIndex + this.count) % this.capacity;
      this.left[at] = left[i];
      this.right[at] = right ? right[i] : left[i];
      ++this.count;
    }
    this.started = true;
  }

  // Fills the output channels; a dry queue gives silence and counts one underrun.
  render(outLeft, outRight) {
    let dry = false;
    for (let i = 0; i < outLeft.length; ++i) {
      if (this.count === 0) {
        outLeft[i] = 0;
        if (outRight) outRight[i] = 0;
        if (this.started) {
          dry = true;
          ++this.silentFrames;
        }
        continue;
      }
      outLeft[i] = this.left[this.readIndex];
      if (outRight) outRight[i] = this.right[this.readIndex];
      this.phase += this.step;
      while (this.phase >= 1 && this.count > 0) {
        this.phase -= 1;
        this.readIndex = (this.readIndex + 1) % this.capacity;
        --this.count;
        ++this.played;
      }
    }
    if (dry) ++this.underruns;
  }

  counters() {
    return {played: this.played, queued: this.count, underruns: this.underruns,
            silentFrames: this.silentFrames};
  }
}

if (typeof registerProcessor === 'function') {
  class ShowOutput extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new HeldQueue(sampleRate);
      this.stream = 0;
      this.lastReport = 0;
      this.port.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'open') {
          this.queue.reset(message.rate, message.channels);
          this.stream = message.stream;
        }
        if (message.type === 'samples') this.queue.push(message.left, message.right);
        if (message.type === 'restart') this.queue.restart();
        if (message.type === 'close') this.queue.clear();
      };
    }

    process(inputs, outputs) {
      const output = outputs[0];
      this.queue.render(output[0], output.length > 1 ? output[1] : null);
      // Counters for the page, about twenty times a second, with the time of this block's start:
      // played is then the index of the sample that follows the block.
      if (currentFrame - this.lastReport >= sampleRate / 20) {
        this.lastReport = currentFrame;
        this.port.postMessage({...this.queue.counters(), stream: this.stream,
                               time: currentTime + output[0].length / sampleRate});
      }
      return true;
    }
  }
  registerProcessor('show-output', ShowOutput);
} else if (typeof module === 'object') {
  module.exports = {HeldQueue};
}
