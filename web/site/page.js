// The page around the show: start screen, settings, dropped files, the canvas, the controls, the
// audio output and the ended screen. Each run is a new instance of the program (createShow, from
// show.js) over the same compiled code and bundled content, with its files put in place first.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const traceFrames = params.has('trace') ? Math.max(0, parseInt(params.get('trace'), 10) || 0) : -1;
  const autostart = params.has('autostart');
  const $ = (id) => document.getElementById(id);

  // What the tests and measurements read.
  const stats = window.showStats = {
    readyMs: null,          // page load to the start screen's prompt
    startMs: null,          // the gesture that started the last run
    runtimeMs: null,        // that gesture to the program's start (instance made, files in place)
    firstFrameMs: null,     // that gesture to the first picture drawn
    frames: 0,              // frame ticks of the last run
    showTime: 0,            // ShowTime at the last frame tick
    presented: 0,
    exitCode: null,
    messages: [],
    runs: 0,
    audio: {state: 'none', kind: 'none', mixedFrames: 0, soundFrames: 0, played: 0,
            queued: 0, underruns: 0},
  };

  // ---- Loading: the compiled program and the content, once for every run ----------------------

  // Compiled while it downloads where the server names its type; any other server works too.
  const compileWhole = () => fetch('show.wasm').then((r) => {
    if (!r.ok) throw new Error('show.wasm: ' + r.status);
    return r.arrayBuffer();
  }).then((bytes) => WebAssembly.compile(bytes));
  const compiled = WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('show.wasm')).catch(compileWhole)
    : compileWhole();
  const ready = Promise.all([
    compiled,
    fetch('show.data').then((r) => {
      if (!r.ok) throw new Error('show.data: ' + r.status);
      return r.arrayBuffer();
    }),
  ]);

  // ---- Display ---------------------------------------------------------------------------------

  const canvas = $('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const colours = new Uint32Array(256);

  // The largest 4:3 picture that fits the window; the stage around it stays black.
  function fitCanvas() {
    const width = window.innerWidth, height = window.innerHeight;
    const w = Math.floor(Math.min(width, height * 4 / 3));
    canvas.style.width = w + 'px';
    canvas.style.height = Math.floor(w * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  // With window.showProbe set (by the tests), each picture drawn is identified as a trace line
  // identifies a frame: by the CRC-32 of page 0 and of the DAC.
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return ((c ^ 0xFFFFFFFF) >>> 0).toString(16).padStart(8, '0');
  }

  function present(page0, dac) {
    if (window.showProbe) {
      stats.lastPicture = {tick: stats.frames - 1, showTime: stats.showTime, page: crc32(page0),
                           dac: crc32(dac)};
    }
    // 6-bit DAC values widened with their top bits repeated: 63 is 255.
    for (let i = 0; i < 256; ++i) {
      const r = dac[i * 3], g = dac[i * 3 + 1], b = dac[i * 3 + 2];
      colours[i] = 0xFF000000 | ((b << 2 | b >> 4) << 16) | ((g << 2 | g >> 4) << 8) | (r << 2 | r >> 4);
    }
    for (let i = 0; i < 64000; ++i) pixels[i] = colours[page0[i]];
    context.putImageData(image, 0, 0);
    ++stats.presented;
    if (stats.firstFrameMs === null && stats.startMs !== null) {
      stats.firstFrameMs = performance.now() - stats.startMs;
    }
  }

  // ---- Screens ---------------------------------------------------------------------------------

  let state = 'loading';  // loading, start, running, ended
  function showScreen(name) {
    state = name;
    $('start').hidden = name !== 'start' && name !== 'loading';
    $('ended').hidden = name !== 'ended';
    if (name !== 'start') $('settings').hidden = true;
    $('stage').classList.toggle('playing', name === 'running');
    if (name !== 'running') {
      canvas.hidden = true;
      $('controls').hidden = true;
    }
  }

  // ---- Keys and controls -----------------------------------------------------------------------

  // DOS-style key buffer entries, as the window maps them.
  const kExtendedKeys = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
    PageDown: 81, Insert: 82, Delete: 83, F11: 133, F12: 134,
  };
  const kOrdinaryKeys = {Escape: 27, Enter: 13, Backspace: 8, Tab: 9};
  let keys = [];        // codes for the running show's key buffer; -2 asks it to quit
  let stopTimer = null;

  function codesFor(event) {
    if (event.key in kOrdinaryKeys) return [kOrdinaryKeys[event.key]];
    if (event.key in kExtendedKeys) return [0, kExtendedKeys[event.key]];
    if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
      return [event.key.toLowerCase().charCodeAt(0) - 96];
    }
    if (event.key.length === 1 && !event.ctrlKey && !event.metaKey) {
      const code = event.key.charCodeAt(0);
      if (code >= 32 && code < 127) return [code];  // DOS code pages differ above ASCII
    }
    return null;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if ($('stage').requestFullscreen) {
      $('stage').requestFullscreen().catch(() => {});
    }
  }

  // Stop puts an Esc into the key buffer, as the window's Esc does; a show that has not reached a
  // wait within a second is asked to quit, as closing the window does.
  function stop() {
    if (state !== 'running') return;
    keys.push(27);
    if (stopTimer === null) stopTimer = setTimeout(() => keys.push(-2), 1000);
  }

  let controlsTimer = null;
  function revealControls() {
    if (state !== 'running') return;
    const controls = $('controls');
    controls.hidden = false;
    controls.classList.add('visible');
    $('stage').classList.add('pointer');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => {
      controls.classList.remove('visible');
      $('stage').classList.remove('pointer');
    }, 2000);
  }
  document.addEventListener('mousemove', revealControls);
  document.addEventListener('touchstart', revealControls, {passive: true});
  $('stage').addEventListener('click', (event) => {
    if (state === 'running' && event.target === canvas) revealControls();
  });
  $('ctl-fullscreen').addEventListener('click', toggleFullscreen);
  $('ctl-stop').addEventListener('click', stop);
  $('ctl-mute').addEventListener('click', () => {
    muted = !muted;
    if (gain) gain.gain.value = muted ? 0 : 1;
    $('ctl-mute').textContent = muted ? 'Unmute' : 'Mute';
  });

  document.addEventListener('keydown', (event) => {
    const inField = event.target instanceof HTMLInputElement ||
                    event.target instanceof HTMLSelectElement ||
                    event.target instanceof HTMLButtonElement;
    if (state === 'start' && !inField && $('settings').hidden) {
      // Any key but the modifiers, Tab (it moves the focus) and Esc, which browsers do not take
      // as the gesture that lets sound start.
      if (!['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'Tab', 'Escape'].includes(event.key)) {
        event.preventDefault();
        start();
      }
      return;
    }
    if (state !== 'running') return;
    const fullscreenKey = (event.key === 'f' || event.key === 'F') && !event.ctrlKey &&
                          !event.altKey && !event.metaKey;
    if (fullscreenKey || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    const codes = codesFor(event);
    if (codes) {
      event.preventDefault();
      keys.push(...codes);
    }
  });

  // ---- Audio -----------------------------------------------------------------------------------

  let audioContext = null, gain = null, output = null, fallbackQueue = null, muted = false;
  let stream = null;  // the open stream: rate, channels, bits, frames sent, start time

  const audioWanted = () => typeof AudioContext === 'function' ||
                            typeof webkitAudioContext === 'function';

  let pending = [];  // messages for an output that is not ready yet

  // Made within the gesture that starts the first run, so that the browser lets it play. The run
  // starts at once; what it mixes before the output is ready waits here and plays from then.
  function prepareAudio() {
    if (audioContext || !audioWanted()) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    audioContext = new Context();  // the lowest latency: the music stays close to the pictures
    audioContext.resume().catch(() => {});
    gain = audioContext.createGain();
    gain.gain.value = muted ? 0 : 1;
    gain.connect(audioContext.destination);
    const useScriptProcessor = () => {
      fallbackQueue = new HeldQueue(audioContext.sampleRate);
      const node = audioContext.createScriptProcessor(2048, 0, 2);
      node.onaudioprocess = (event) => {
        const buffer = event.outputBuffer;
        fallbackQueue.render(buffer.getChannelData(0), buffer.getChannelData(1));
        Object.assign(stats.audio, fallbackQueue.counters());
      };
      stats.audio.kind = 'script-processor';
      outputReady(node);
    };
    if (!audioContext.audioWorklet) {
      useScriptProcessor();
      return;
    }
    audioContext.audioWorklet.addModule('audio.js').then(() => {
      const node = new AudioWorkletNode(audioContext, 'show-output',
                                        {numberOfInputs: 0, outputChannelCount: [2]});
      node.port.onmessage = (event) => Object.assign(stats.audio, event.data);
      stats.audio.kind = 'worklet';
      outputReady(node);
    }, useScriptProcessor);
  }

  function outputReady(node) {
    node.connect(gain);
    output = node;
    const waiting = pending;
    pending = [];
    for (const message of waiting) deliver(message);
    if (stream && stream.sent > 0 && stream.startTime === null) {
      stream.startTime = audioContext.currentTime;
    }
  }

  function deliver(message) {
    if (output.port) {
      const transfer = message.type === 'samples'
        ? [message.left.buffer].concat(message.right ? [message.right.buffer] : []) : [];
      output.port.postMessage(message, transfer);
    } else if (message.type === 'open') {
      fallbackQueue.reset(message.rate, message.channels);
    } else if (message.type === 'samples') {
      fallbackQueue.push(message.left, message.right);
    } else if (message.type === 'close') {
      fallbackQueue.clear();
    }
  }

  function sendToOutput(message) {
    if (output) {
      deliver(message);
    } else {
      pending.push(message);
    }
  }

  // The queue ahead of the output: enough that a busy page (a slow frame, a tab switch's hiccup)
  // never lets it run dry. A hidden tab gets its timers only about once a second, so it keeps more.
  const aheadSeconds = () => (document.hidden ? 2.5 : 0.5);

  const audioHooks = {
    audioAvailable: () => audioWanted(),
    audioOpen(rate, channels, bits) {
      if (!audioContext) return false;
      stream = {rate, channels, bits, sent: 0, startTime: null};
      stats.audio.format = {rate, channels, bits};
      stats.audio.state = audioContext.state;
      sendToOutput({type: 'open', rate, channels});
      return true;
    },
    audioWanted() {
      if (!stream) return 0;
      stats.audio.state = audioContext.state;
      const elapsed = stream.startTime === null ? 0 : audioContext.currentTime - stream.startTime;
      const due = Math.ceil((elapsed + aheadSeconds()) * stream.rate);
      return Math.max(0, due - stream.sent);
    },
    audioPush(bytes) {
      if (!stream) return;
      const {channels, bits} = stream;
      const frames = bytes.length / (channels * bits / 8);
      const left = new Float32Array(frames);
      const right = channels === 2 ? new Float32Array(frames) : null;
      let sounding = 0;
      if (bits === 8) {
        for (let i = 0; i < frames; ++i) {
          const a = bytes[i * channels], b = channels === 2 ? bytes[i * 2 + 1] : a;
          left[i] = (a - 128) / 128;
          if (right) right[i] = (b - 128) / 128;
          if (a !== 128 || b !== 128) ++sounding;
        }
      } else {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
        for (let i = 0; i < frames; ++i) {
          const a = view.getInt16(i * channels * 2, true);
          const b = channels === 2 ? view.getInt16(i * 4 + 2, true) : a;
          left[i] = a / 32768;
          if (right) right[i] = b / 32768;
          if (a !== 0 || b !== 0) ++sounding;
        }
      }
      if (stream.startTime === null && output) stream.startTime = audioContext.currentTime;
      stream.sent += frames;
      stats.audio.mixedFrames += frames;
      stats.audio.soundFrames += sounding;
      sendToOutput({type: 'samples', left, right});
    },
    audioClose() {
      stream = null;
      sendToOutput({type: 'close'});
    },
  };

  // ---- Files: the bundled defaults, the dropped ones and the settings ---------------------------

  const dropped = new Map();  // lower-case name -> {name, bytes}
  const drop = $('drop');
  function listDropped() {
    const list = $('dropped');
    list.textContent = '';
    for (const {name, bytes} of dropped.values()) {
      const item = document.createElement('li');
      item.textContent = `${name} (${bytes.length} bytes)`;
      list.appendChild(item);
    }
  }
  async function addFiles(files) {
    for (const file of files) {
      // Only plain names go into the show's directory, as on a DOS disk.
      const name = file.name.replace(/^.*[\\/]/, '');
      if (!name || name === '.' || name === '..') continue;
      dropped.set(name.toLowerCase(), {name, bytes: new Uint8Array(await file.arrayBuffer())});
    }
    listDropped();
  }
  // The whole page takes a drop while the start screen shows.
  document.body.addEventListener('dragover', (event) => {
    if (state !== 'start') return;
    event.preventDefault();
    drop.classList.add('over');
  });
  document.body.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.body.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (state === 'start' && event.dataTransfer) addFiles(event.dataTransfer.files);
  });
  // Where nothing can be dragged (a phone), the files are chosen instead.
  $('choose').addEventListener('change', (event) => addFiles(event.target.files));

  // Writes name into the show's directory in place of every entry that matches it ignoring case.
  function putFile(FS, name, bytes) {
    for (const entry of FS.readdir('/show')) {
      if (entry.toLowerCase() === name.toLowerCase()) FS.unlink('/show/' + entry);
    }
    FS.writeFile('/show/' + name, bytes);
  }

  // ---- Settings --------------------------------------------------------------------------------

  const kSettingsKey = 'show.soundSettings';
  function savedChoices() {
    try {
      return JSON.parse(localStorage.getItem(kSettingsKey) || 'null');
    } catch (error) {
      return null;
    }
  }
  function savedConfigBytes() {
    const choices = savedChoices();
    if (!choices) return null;
    try {
      return ShowSettings.bytesFor(audioWanted(), choices);
    } catch (error) {
      return null;
    }
  }
  function describeSettings() {
    const choices = savedChoices();
    if (!choices) {
      $('settings-summary').textContent = 'Sound: the bundled "MIDAS.CFG" (detect the card).';
      return;
    }
    const {card} = ShowSettings.menus(audioWanted(), choices.card);
    const bytes = savedConfigBytes();
    const hex = bytes ? Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ') : '';
    $('settings-summary').textContent = `Sound: ${card.name} — MIDAS.CFG ${hex}`;
  }

  let editing = null;  // the choices being edited in the panel
  function renderSettings() {
    const steps = $('settings-steps');
    steps.textContent = '';
    const {menus} = ShowSettings.menus(audioWanted(), editing.card);
    for (const menu of menus) {
      const label = document.createElement('label');
      label.textContent = menu.title;
      const select = document.createElement('select');
      select.id = 'menu-' + menu.key;
      menu.items.forEach((text, i) => select.add(new Option(text, String(i))));
      const current = menu.key === 'card' ? editing.card : (editing[menu.key] || {}).index;
      select.value = String(current === undefined ? menu.initial : current);
      label.appendChild(document.createElement('br'));
      label.appendChild(select);
      steps.appendChild(label);
      let other = null;
      const otherIndex = menu.items.length - 1;
      if (menu.box) {
        other = document.createElement('input');
        other.type = 'text';
        other.id = 'other-' + menu.key;
        other.maxLength = menu.box.digits;
        other.placeholder = menu.box.hex ? 'in HEXADECIMAL' : 'in DECIMAL';
        other.title = menu.box.prompt;
        other.value = (editing[menu.key] || {}).text || '';
        other.hidden = Number(select.value) !== otherIndex;
        other.addEventListener('input', () => {
          editing[menu.key] = {index: Number(select.value), text: other.value};
        });
        label.appendChild(document.createTextNode(' '));
        label.appendChild(other);
      }
      select.addEventListener('change', () => {
        if (menu.key === 'card') {
          // Another card starts the later menus from their preselections again.
          editing = {card: Number(select.value)};
          renderSettings();
          return;
        }
        editing[menu.key] = {index: Number(select.value), text: other ? other.value : ''};
        if (other) other.hidden = Number(select.value) !== otherIndex;
      });
    }
  }
  $('open-settings').addEventListener('click', () => {
    if (!ShowSettings.ready()) return;
    editing = Object.assign({}, savedChoices() || {});
    if (editing.card === undefined) editing.card = ShowSettings.menus(audioWanted()).menus[0].initial;
    $('settings-error').textContent = '';
    renderSettings();
    $('settings').hidden = false;
  });
  $('settings-cancel').addEventListener('click', () => { $('settings').hidden = true; });
  $('settings-forget').addEventListener('click', () => {
    localStorage.removeItem(kSettingsKey);
    $('settings').hidden = true;
    describeSettings();
  });
  $('settings-save').addEventListener('click', () => {
    try {
      ShowSettings.bytesFor(audioWanted(), editing);
    } catch (error) {
      $('settings-error').textContent = `Not a valid entry: ${error.message}.`;
      return;
    }
    localStorage.setItem(kSettingsKey, JSON.stringify(editing));
    $('settings').hidden = true;
    describeSettings();
  });

  // ---- Switches --------------------------------------------------------------------------------

  if (params.has('m')) $('opt-m').checked = true;
  if (params.has('f')) $('opt-f').checked = true;
  // The show looks at its first argument only, so with both ticked "/M" wins, as it would.
  function commandLine() {
    const args = [];
    if ($('opt-m').checked) args.push('/M');
    if ($('opt-f').checked) args.push('/F');
    return args;
  }

  // ---- Runs ------------------------------------------------------------------------------------

  function runProgram(args, extraHooks) {
    return Promise.all([ready, settingsReady]).then(([[wasmModule, data]]) => {
      const lines = [];
      const hooks = Object.assign({
        present: () => {},
        nextKey: () => -1,
        displayMode: () => {},
        frame: () => {},
        traceDone: () => {},
        audioAvailable: () => false,
        audioOpen: () => false,
        audioWanted: () => 0,
        audioPush: () => {},
        audioClose: () => {},
      }, extraHooks);
      return new Promise((resolve) => {
        const settings = {
          arguments: args,
          page: hooks,
          print: (text) => lines.push(text),
          printErr: (text) => lines.push(text),
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance),
                                                              (error) => failed(error));
            return {};
          },
          getPreloadedPackage: () => data.slice(0),
          locateFile: (path) => path,
          onRuntimeInitialized() {
            stats.runtimeMs = performance.now() - (stats.startMs || 0);
            if (extraHooks.prepareFiles) extraHooks.prepareFiles(this.FS);
          },
          onExit: (code) => resolve({code, lines}),
          onAbort: (what) => resolve({code: -1, lines: lines.concat([String(what)])}),
        };
        const failed = (error) => resolve({code: -1, lines: lines.concat([String(error)])});
        createShow(settings).catch(failed);
      });
    });
  }

  function prepareFiles(FS) {
    const config = savedConfigBytes();
    if (config) putFile(FS, 'MIDAS.CFG', config);
    for (const {name, bytes} of dropped.values()) putFile(FS, name, bytes);
  }

  async function start() {
    if (state !== 'start') return;
    state = 'running';
    stats.startMs = performance.now();
    stats.firstFrameMs = null;
    stats.frames = 0;
    stats.exitCode = null;
    stats.messages = [];
    stats.presented = 0;
    stats.trace = [];
    stats.audio.mixedFrames = 0;
    stats.audio.soundFrames = 0;
    ++stats.runs;
    keys = [];
    clearTimeout(stopTimer);
    stopTimer = null;
    showScreen('running');
    prepareAudio();
    const result = await runProgram(commandLine(), Object.assign({
      present,
      nextKey: () => (keys.length ? keys.shift() : -1),
      displayMode(graphics) {
        canvas.hidden = !graphics;
        $('start').hidden = true;
      },
      frame(tick, showTime, page0, dac) {
        stats.frames = tick + 1;
        stats.showTime = showTime;
        // With window.showProbe 'trace', every frame as capture's trace writes it.
        if (window.showProbe === 'trace') {
          stats.trace.push(`${tick} ${showTime} ${crc32(page0)} ${crc32(dac)}`);
        }
      },
      prepareFiles,
    }, audioHooks));
    clearTimeout(stopTimer);
    stopTimer = null;
    stats.exitCode = result.code;
    stats.messages = result.lines;
    $('messages').textContent = result.lines.join('\n');
    $('ended-title').textContent = result.code === -1 ? 'The show stopped on an error.'
                                                      : 'The show has ended.';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    showScreen('ended');
    $('again').focus();
  }

  $('again').addEventListener('click', () => {
    showScreen('start');
    $('prompt').textContent = 'Click or press a key to start';
    start();
  });
  // A click while the page still loads starts the show as soon as it can.
  let startWhenReady = false;
  $('start').addEventListener('click', (event) => {
    if (event.target.closest('button, label, input, select, .drop')) return;
    if (state === 'loading') startWhenReady = true;
    start();
  });

  // ---- Trace mode ------------------------------------------------------------------------------

  async function trace(frames) {
    const result = await runProgram(['--trace', String(frames)], {
      traceDone(text) {
        $('trace').textContent = text;
      },
      prepareFiles: () => {},
    });
    stats.exitCode = result.code;
    stats.messages = result.lines;
    document.title = 'trace done';
  }

  // ---- Start -----------------------------------------------------------------------------------

  // The settings form asks show.wasm for the setup rules: a second instance that never runs the show.
  const settingsReady = ready.then(([wasmModule, data]) =>
    ShowSettings.start(createShow, wasmModule, data)).then(describeSettings);
  if (traceFrames >= 0) {
    $('prompt').textContent = 'Tracing…';
    trace(traceFrames);
    return;
  }
  // A run that only loads and plays a little of the song, so that the browser has compiled the
  // player well before the click that starts the show.
  ready.then(() => runProgram(['--warm-up'], {prepareFiles: () => {}})).then(() => {
    stats.readyMs = performance.now();
    showScreen('start');
    $('prompt').textContent = 'Click or press a key to start';
    if (autostart || startWhenReady) start();
  }, (error) => {
    $('prompt').textContent = 'The show could not be loaded: ' + error.message;
    console.error(error);
  });
})();
