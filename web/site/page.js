// The page around the show, as a player: the start screen, the control bar and its keys, pause and
// seek, the words as text, links to a moment, settings, dropped files, the canvas, the audio output
// and the ended screen, and window.pictureShow. Each run is a new instance of the program
// (createShow, from show.js) over the same compiled code and bundled content, with its files put in
// place first; a seek is a new run that catches up to its moment on a virtual clock.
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
    seeks: [],              // milliseconds each seek took, to the frame on screen
    loaded: 0,              // bytes of show.wasm and show.data loaded so far
    audio: {state: 'none', kind: 'none', mixedFrames: 0, soundFrames: 0, played: 0,
            queued: 0, underruns: 0},
  };

  let failed = false;
  const problem = (text) => {
    failed = true;
    $('prompt').textContent = text;
    $('prompt').classList.add('error');
  };

  // Loading: the files checked against what the build wrote, compiled once for every run.

  // The sizes and SHA-256 digests of show.wasm and show.data, as the build wrote them.
  async function expectedFiles() {
    const response = await fetch('files.json', {cache: 'no-cache'}).catch(() => null);
    if (!response || !response.ok) throw new Error('files.json is missing');
    return response.json();
  }

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  // The whole file, with its progress counted in stats.loaded; refused unless it is as built.
  async function fetchChecked(name, expected, progress, fetching = fetch(name).catch(() => null)) {
    const response = await fetching;
    if (!response || !response.ok) throw new Error(`${name} is missing`);
    const parts = [];
    let length = 0;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        parts.push(value);
        length += value.length;
        progress(value.length);
      }
    } else {
      const whole = new Uint8Array(await response.arrayBuffer());
      parts.push(whole);
      length = whole.length;
      progress(length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    const want = expected[name];
    if (!want || bytes.length !== want.size) {
      throw new Error(`${name} is damaged: ${bytes.length} bytes where ${want ? want.size : '?'} were built`);
    }
    // Digests need a secure context; elsewhere the size is all that is checked.
    if (window.crypto && crypto.subtle && window.isSecureContext) {
      const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
      if (digest !== want.sha256) throw new Error(`${name} is damaged: its contents are not as built`);
    }
    return bytes;
  }

  function loadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${name} is missing`));
      document.head.appendChild(script);
    });
  }

  const ready = (async () => {
    for (const [name, present] of [['audio.js', typeof HeldQueue === 'function'],
                                   ['settings.js', typeof ShowSettings === 'object']]) {
      if (!present) throw new Error(`${name} is missing`);
    }
    if (getComputedStyle(document.body).overflow !== 'hidden') throw new Error('style.css is missing');
    // The poster first: the large files would otherwise hold it up on a slow connection.
    const poster = $('poster');
    if (!poster.complete) {
      await new Promise((resolve) => {
        poster.addEventListener('load', resolve, {once: true});
        poster.addEventListener('error', resolve, {once: true});
      });
    }
    const expected = await expectedFiles();
    const total = (expected['show.wasm'] || {}).size + (expected['show.data'] || {}).size;
    const progress = (bytes) => {
      stats.loaded += bytes;
      if (state === 'loading' && !failed) {
        $('prompt').textContent = `Loading… ${Math.round(stats.loaded / 1024)} of ${Math.round(total / 1024)} KB`;
      }
    };
    // show.wasm is compiled as it arrives where the server names its type, and checked meanwhile.
    const wasmResponse = fetch('show.wasm').catch(() => null);
    const streamed = WebAssembly.compileStreaming
      ? wasmResponse.then((r) => (r && r.ok ? WebAssembly.compileStreaming(r.clone()) : null))
        .catch(() => null)
      : Promise.resolve(null);
    const [wasm, data] = await Promise.all([
      fetchChecked('show.wasm', expected, progress, wasmResponse),
      fetchChecked('show.data', expected, progress),
      loadScript('show.js'),
    ]);
    const compiled = (await streamed) || await WebAssembly.compile(wasm);
    return [compiled, data.buffer];
  })();

  // Display.

  const canvas = $('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  const colours = new Uint32Array(256);
  const portrait = window.matchMedia('(orientation: portrait)');

  // The largest 4:3 picture that fits: in portrait the full width with the controls below it,
  // otherwise the whole window with the controls over the picture.
  function fitCanvas() {
    const width = window.innerWidth;
    const height = portrait.matches ? window.innerHeight - $('controls').offsetHeight : window.innerHeight;
    const w = Math.max(1, Math.floor(Math.min(width, height * 4 / 3)));
    canvas.style.width = w + 'px';
    canvas.style.height = Math.floor(w * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  portrait.addEventListener?.('change', fitCanvas);

  // Pictures come at the show's frame rate; each is drawn once, at the next display refresh.
  let pictureDue = false;
  function present(page0, dac) {
    // 6-bit DAC values widened with their top bits repeated: 63 is 255.
    for (let i = 0; i < 256; ++i) {
      const r = dac[i * 3], g = dac[i * 3 + 1], b = dac[i * 3 + 2];
      colours[i] = 0xFF000000 | ((b << 2 | b >> 4) << 16) | ((g << 2 | g >> 4) << 8) | (r << 2 | r >> 4);
    }
    for (let i = 0; i < 64000; ++i) pixels[i] = colours[page0[i]];
    if (!pictureDue) {
      pictureDue = true;
      requestAnimationFrame(() => {
        pictureDue = false;
        context.putImageData(image, 0, 0);
      });
    }
    ++stats.presented;
    if (stats.firstFrameMs === null && stats.startMs !== null) {
      stats.firstFrameMs = performance.now() - stats.startMs;
    }
  }

  // Screens.

  let state = 'loading';  // loading, start, running, ended
  function showScreen(name) {
    state = name;
    $('start').hidden = name !== 'start' && name !== 'loading';
    $('ended').hidden = name !== 'ended';
    if (name !== 'start') $('settings').hidden = true;
    $('player').hidden = name !== 'running';
    $('stage').classList.toggle('playing', name === 'running');
    if (name === 'running') fitCanvas();
  }

  // Audio.

  let audioContext = null, gain = null, output = null, fallbackQueue = null;
  let pending = [];  // messages for an output that is not ready yet
  const audioWanted = () => typeof AudioContext === 'function' ||
                            typeof webkitAudioContext === 'function';

  // Made within the gesture that starts the first run, so that the browser lets it play. The run
  // starts at once; what it mixes before the output is ready waits here and plays from then.
  function prepareAudio() {
    if (audioContext || !audioWanted()) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    audioContext = new Context();  // the lowest latency: the music stays close to the pictures
    audioContext.resume().catch(() => {});
    gain = audioContext.createGain();
    applyVolume();
    gain.connect(audioContext.destination);
    const useScriptProcessor = () => {
      fallbackQueue = new HeldQueue(audioContext.sampleRate);
      const node = audioContext.createScriptProcessor(2048, 0, 2);
      node.onaudioprocess = (event) => {
        const buffer = event.outputBuffer;
        fallbackQueue.render(buffer.getChannelData(0), buffer.getChannelData(1));
        heard({...fallbackQueue.counters(), stream: stream ? stream.id : 0,
               time: audioContext.currentTime + buffer.length / audioContext.sampleRate});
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
      node.port.onmessage = (event) => heard(event.data);
      stats.audio.kind = 'worklet';
      outputReady(node);
    }, useScriptProcessor);
  }

  // The output runs only while a run plays sound: a run without music ("/M", no sound card) and a
  // paused one leave it suspended, since an output that renders silence costs as much as music.
  function runOutput() {
    if (!audioContext) return;
    const sounding = stream && player.run && stream.id === player.run.id && !player.paused;
    (sounding ? audioContext.resume() : audioContext.suspend()).catch(() => {});
  }

  function outputReady(node) {
    node.connect(gain);
    output = node;
    const waiting = pending;
    pending = [];
    for (const message of waiting) deliver(message);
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
    } else if (message.type === 'restart') {
      fallbackQueue.restart();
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

  // The stream of the current run: its format, the samples sent, and which moment of the show
  // each stretch of them belongs to.
  let stream = null;
  let report = null;  // the output's last counters, with the context time they were taken at

  function heard(counters) {
    Object.assign(stats.audio, counters);
    if (stream && counters.stream === stream.id) report = counters;
  }

  // The index of the sample the output plays now, and, with lag, the one the listener hears.
  function playingIndex(lag) {
    if (!stream || !report) return 0;
    const now = audioContext.currentTime - lag;
    const index = report.played + (now - report.time) * stream.rate;
    return Math.max(0, Math.min(stream.sent, index));
  }

  function outputLag() {
    if (!audioContext) return 0;
    return (audioContext.outputLatency || 0) + (audioContext.baseLatency || 0);
  }

  // The moment of the show that the sound now heard belongs to, in seconds.
  function songSeconds() {
    if (!stream || stream.stretches.length === 0) return null;
    const index = playingIndex(outputLag());
    let stretch = stream.stretches[0];
    for (const s of stream.stretches) if (s.index <= index) stretch = s;
    return stretch.show + (index - stretch.index) / stream.rate;
  }

  // The queue is topped up when less than kLowSeconds are left, to kFullSeconds: a few large
  // pushes a second, with room for a slow frame.
  const kLowSeconds = 0.3, kFullSeconds = 0.7;

  function makeAudioHooks(run) {
    return {
      audioAvailable: () => audioWanted(),
      audioOpen(rate, channels, bits) {
        if (!audioContext || run.dropped) return false;
        stream = {id: run.id, rate, channels, bits, sent: 0, stretches: [{index: 0, show: 0}]};
        report = null;
        stats.audio.format = {rate, channels, bits};
        stats.audio.state = audioContext.state;
        sendToOutput({type: 'open', rate, channels, stream: run.id});
        runOutput();
        return true;
      },
      audioWanted() {
        if (!stream || stream.id !== run.id || player.paused) return 0;
        stats.audio.state = audioContext.state;
        const ahead = stream.sent - playingIndex(0);
        if (ahead >= kLowSeconds * stream.rate) return 0;
        return Math.ceil(kFullSeconds * stream.rate - ahead);
      },
      audioPush(bytes) {
        if (!stream || stream.id !== run.id) return;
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
          const samples = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
          for (let i = 0; i < frames; ++i) {
            const a = samples[i * channels], b = channels === 2 ? samples[i * 2 + 1] : a;
            left[i] = a / 32768;
            if (right) right[i] = b / 32768;
            if (a !== 0 || b !== 0) ++sounding;
          }
        }
        stream.sent += frames;
        stats.audio.mixedFrames += frames;
        stats.audio.soundFrames += sounding;
        sendToOutput({type: 'samples', left, right});
      },
      audioRestart(showSeconds) {
        if (!stream || stream.id !== run.id) return;
        stream.stretches.push({index: stream.sent, show: showSeconds});
        sendToOutput({type: 'restart'});
      },
      audioHold(held) {
        if (!audioContext || run.dropped) return;
        (held ? audioContext.suspend() : audioContext.resume()).catch(() => {});
      },
      audioClose() {
        if (!stream || stream.id !== run.id) return;
        sendToOutput({type: 'close'});
        stream = null;
        runOutput();
      },
    };
  }

  // Files: dropped or chosen, for the next run.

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
    if (state === 'start' && event.dataTransfer) {
      $('options').open = true;
      addFiles(event.dataTransfer.files);
    }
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

  // Settings.

  const kSettingsKey = 'show.soundSettings';
  function savedChoices() {
    try {
      return JSON.parse(localStorage.getItem(kSettingsKey) || 'null');
    } catch (error) {
      return undefined;
    }
  }
  // The configuration bytes of the saved choices; null when none are saved or they do not make a
  // valid configuration: each choice must be one the rules of show.wasm offer for the card, and
  // each typed entry one they take.
  function configOf(choices) {
    if (!choices || typeof choices !== 'object' || !Number.isInteger(choices.card)) return null;
    try {
      const {card, menus} = ShowSettings.menus(audioWanted(), choices.card);
      if (card.index !== choices.card) return null;
      for (const menu of menus.slice(1)) {
        const choice = choices[menu.key];
        if (choice === undefined) continue;
        if (typeof choice !== 'object' || !Number.isInteger(choice.index) || choice.index < 0 ||
            choice.index >= menu.items.length) {
          return null;
        }
      }
      return ShowSettings.bytesFor(audioWanted(), choices);
    } catch (error) {
      return null;
    }
  }
  // Saved settings that make no valid configuration are dropped, once, with one line.
  function checkSavedSettings() {
    const choices = savedChoices();
    if (choices === null) return;
    if (configOf(choices) === null) {
      localStorage.removeItem(kSettingsKey);
      $('settings-note').textContent = 'Saved sound settings were not valid and were reset';
    }
  }
  function describeSettings() {
    const choices = savedChoices();
    const bytes = configOf(choices);
    if (!bytes) {
      $('settings-summary').textContent = 'Sound: the bundled "MIDAS.CFG" (every setting automatic).';
      return;
    }
    const {card} = ShowSettings.menus(audioWanted(), choices.card);
    const text = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
    $('settings-summary').textContent = `Sound: ${card.name} — MIDAS.CFG ${text}`;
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
        other.setAttribute('aria-label', menu.title + ', other');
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
  function closeSettings() {
    $('settings').hidden = true;
    $('open-settings').focus();
  }
  $('open-settings').addEventListener('click', () => {
    if (!ShowSettings.ready()) return;
    editing = Object.assign({}, configOf(savedChoices()) ? savedChoices() : {});
    if (editing.card === undefined) editing.card = ShowSettings.menus(audioWanted()).menus[0].initial;
    $('settings-error').textContent = '';
    renderSettings();
    $('settings').hidden = false;
    $('menu-card').focus();
  });
  $('settings-cancel').addEventListener('click', closeSettings);
  $('settings-forget').addEventListener('click', () => {
    localStorage.removeItem(kSettingsKey);
    closeSettings();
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
    $('settings-note').textContent = '';
    closeSettings();
    describeSettings();
  });

  // Switches.

  if (params.has('m')) $('opt-m').checked = true;
  if (params.has('f')) $('opt-f').checked = true;
  if (params.has('m') || params.has('f')) $('options').open = true;
  // The show looks at its first argument only, so with both ticked "/M" wins, as it would.
  function commandLine() {
    const args = [];
    if ($('opt-m').checked) args.push('/M');
    if ($('opt-f').checked) args.push('/F');
    return args;
  }

  // Runs.

  function runProgram(args, hooks, onModule) {
    return Promise.all([ready, settingsReady]).then(([[wasmModule, data]]) => {
      const lines = [];
      const page = Object.assign({
        present: () => {},
        nextKey: () => -1,
        displayMode: () => {},
        frame: () => {},
        traceDone: () => {},
        takeFrame: () => {},
        takeWords: () => {},
        takeTraceLine: () => {},
        runWanted: () => 0,
        whilePaused: () => Promise.resolve(),
        wentLive: () => {},
        audioAvailable: () => false,
        audioOpen: () => false,
        audioWanted: () => 0,
        audioPush: () => {},
        audioRestart: () => {},
        audioHold: () => {},
        audioClose: () => {},
      }, hooks);
      return new Promise((resolve) => {
        const settings = {
          arguments: args,
          page,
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
            if (onModule) onModule(this);
            if (hooks.prepareFiles) hooks.prepareFiles(this.FS);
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
    const config = configOf(savedChoices());
    if (config) putFile(FS, 'MIDAS.CFG', config);
    for (const {name, bytes} of dropped.values()) putFile(FS, name, bytes);
  }

  // The player: one run at a time, paused or playing, at a moment of the show.
  const player = {
    paused: true,
    ended: false,
    duration: 360,
    chapters: [{t: 0, title: 'Title'}],
    volume: 1,
    muted: false,
    captions: false,
    run: null,          // the run on screen
    startAt: 0,         // where the next run starts, in seconds
    seekingTo: null,    // the moment a seek is on its way to
    seekStarted: 0,
    words: {lyric: '', caption: ''},
  };
  const events = new EventTarget();
  const emit = (name) => events.dispatchEvent(new Event(name));
  let keys = [];  // codes for the running show's key buffer
  let runCount = 0;

  // Lets every hold of the run go on (a play, a drop, a stop).
  function release(run) {
    const waiting = run.resumers;
    run.resumers = [];
    for (const resolve of waiting) resolve();
  }

  // Drops the run on screen: it never goes on, and nothing of it reaches the page again.
  function dropRun() {
    const run = player.run;
    if (!run) return;
    run.dropped = true;
    release(run);
    if (stream && stream.id === run.id) {
      sendToOutput({type: 'close'});
      stream = null;
    }
    player.run = null;
  }

  // Starts a run at the moment player.startAt; a run already there is dropped first.
  async function startRun() {
    dropRun();
    const run = {id: ++runCount, dropped: false, resumers: [], module: null, live: false};
    player.run = run;
    player.ended = false;
    const startAt = Math.round(player.startAt * 100);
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
    showScreen('running');
    prepareAudio();
    runOutput();
    const args = (startAt > 0 ? ['--start-at', String(startAt)] : []).concat(commandLine());
    const live = (hooks) => (...a) => (run.dropped ? undefined : hooks(...a));
    const result = await runProgram(args, Object.assign({
      present: live(present),
      nextKey: () => (run.dropped ? -1 : keys.length ? keys.shift() : -1),
      displayMode: live((graphics) => { canvas.hidden = !graphics; }),
      frame: live((tick, showTime) => {
        stats.frames = tick + 1;
        stats.showTime = showTime;
        // With window.showProbe 'trace', every frame as capture's trace writes it.
        if (window.showProbe === 'trace') stats.trace.push(traceLine(run, tick, showTime));
      }),
      takeFrame: (frame) => { run.frame = frame; },
      takeWords: (lyric, caption) => { run.words = {lyric, caption}; },
      takeTraceLine: (line) => { run.traceText = line; },
      runWanted: () => (run.dropped ? 2 : run.stopping ? 3 : player.paused ? 1 : 0),
      whilePaused: () => new Promise((resolve) => {
        if (run.dropped || !player.paused) {
          resolve();
        } else {
          run.resumers.push(resolve);
          if (run.onHeld) run.onHeld();
        }
      }),
      wentLive: live(() => {
        run.live = true;
        if (player.seekingTo !== null) {
          stats.seeks.push(performance.now() - player.seekStarted);
          player.seekingTo = null;
          emit('seeked');
        }
      }),
      prepareFiles,
    }, makeAudioHooks(run)), (module) => { run.module = module; });
    if (run.dropped) return;
    player.run = null;
    run.module = null;
    stats.exitCode = result.code;
    stats.messages = result.lines;
    player.ended = true;
    player.paused = true;
    if (player.seekingTo !== null) {
      stats.seeks.push(performance.now() - player.seekStarted);
      player.seekingTo = null;
      emit('seeked');
    }
    $('messages').textContent = result.lines.join('\n');
    $('ended-title').textContent = result.code === -1 ? 'The show stopped on an error.'
                                                      : 'The show has ended.';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    showScreen('ended');
    updateBar();
    $('again').focus();
    emit('pause');
    emit('ended');
  }

  // The trace line of the frame just made, from the program's own CRC-32.
  function traceLine(run, tick, showTime) {
    if (!run.module) return '';
    run.module._PictureShowTraceLine(tick, showTime);
    return run.traceText;
  }

  // The show's clock in seconds: the moment a seek is on its way to, the end once ended.
  function currentTime() {
    if (player.seekingTo !== null) return player.seekingTo;
    if (player.ended) return player.duration;
    const run = player.run;
    if (!run || !run.module || !run.live && player.startAt > 0) return player.startAt;
    return run.module._PictureShowClock();
  }

  function play() {
    if (state === 'loading') {
      startWhenReady = true;
      return ready.then(() => {});
    }
    if (state === 'start' || state === 'ended') {
      if (state === 'ended' && player.ended) player.startAt = 0;
      player.paused = false;
      startRun();
      emit('play');
      return Promise.resolve();
    }
    if (!player.paused) return Promise.resolve();
    player.paused = false;
    $('notice').textContent = '';
    if (player.run) release(player.run);
    runOutput();
    updateBar();
    emit('play');
    return Promise.resolve();
  }

  // Resolves once the show's clock stands still.
  function pause() {
    if (player.paused || state !== 'running') {
      player.paused = true;
      return Promise.resolve();
    }
    player.paused = true;
    updateBar();
    emit('pause');
    const run = player.run;
    if (!run || !run.module) return Promise.resolve();
    return new Promise((resolve) => {
      run.onHeld = () => {
        run.onHeld = null;
        resolve();
      };
      setTimeout(resolve, 1000);  // a run busy in a long frame holds at its next hand-back
    });
  }

  function seek(seconds) {
    const to = Math.max(0, Math.min(player.duration, Number(seconds) || 0));
    player.startAt = to;
    if (state !== 'running' && state !== 'ended') {
      updateStartFrom();
      return;
    }
    player.seekingTo = to;
    player.seekStarted = performance.now();
    stats.showTime = Math.floor(to * 100);
    startRun();
    updateBar();
  }

  // Ends the show at once, as closing the window does: the waits end and the show ends in order.
  function stop() {
    if (state !== 'running' || !player.run) return;
    player.run.stopping = true;
    release(player.run);
  }

  // The control bar.

  const clock = (seconds) => {
    const whole = Math.max(0, Math.floor(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  };

  function chapterAt(seconds) {
    let name = '';
    for (const c of player.chapters) if (c.t <= seconds) name = c.title;
    return name;
  }

  // Writes to the page only what changed, so that a still bar costs nothing.
  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }
  function setAttribute(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  let seekDragging = false;
  function updateBar() {
    const now = currentTime();
    setText($('time'), `${clock(now)} / ${clock(player.duration)}`);
    if (!seekDragging && $('seek').value !== String(now)) $('seek').value = String(now);
    setAttribute($('seek'), 'aria-valuetext', `${clock(now)} of ${clock(player.duration)}`);
    setText($('chapter-name'), chapterAt(now));
    const playing = !player.paused && state === 'running';
    setText($('ctl-play'), playing ? '❚❚' : '▶');
    setAttribute($('ctl-play'), 'aria-label', playing ? 'Pause (K)' : 'Play (K)');
    setText($('ctl-mute'), player.muted ? 'Unmute' : 'Mute');
    setAttribute($('ctl-mute'), 'aria-label', player.muted ? 'Unmute (M)' : 'Mute (M)');
    const volume = String(player.muted ? 0 : player.volume);
    if ($('volume').value !== volume) $('volume').value = volume;
    setAttribute($('ctl-captions'), 'aria-pressed', String(player.captions));
  }

  function renderChapters() {
    const marks = $('chapters');
    const list = $('chapter-list');
    marks.textContent = '';
    list.textContent = '';
    for (const c of player.chapters) {
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.style.left = `${100 * c.t / player.duration}%`;
      mark.title = `${clock(c.t)} ${c.title}`;
      marks.appendChild(mark);
      list.appendChild(new Option(c.title, String(c.t)));
    }
  }

  // The words on screen, as text: a polite live region, and the caption line when it is on.
  function updateWords() {
    const run = player.run;
    if (!run || !run.module || !run.live && player.startAt > 0) return;
    run.module._PictureShowWords();
    const words = run.words || {lyric: '', caption: ''};
    if (words.lyric === player.words.lyric && words.caption === player.words.caption) return;
    player.words = words;
    const text = [words.caption, words.lyric].filter((t) => t).join('\n');
    $('live').textContent = text;
    $('caption-line').textContent = text;
  }

  function applyVolume() {
    if (gain) gain.gain.value = player.muted ? 0 : player.volume;
  }
  function setVolume(value) {
    player.volume = Math.max(0, Math.min(1, Number(value)));
    if (player.volume > 0) player.muted = false;
    applyVolume();
    updateBar();
    emit('volumechange');
  }
  function setMuted(on) {
    player.muted = !!on;
    applyVolume();
    updateBar();
    emit('volumechange');
  }
  function setCaptions(on) {
    player.captions = !!on;
    $('caption-line').hidden = !player.captions;
    updateBar();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if ($('stage').requestFullscreen) {
      $('stage').requestFullscreen().catch(() => {});
    }
  }

  function momentLink() {
    const url = new URL(location.href);
    url.hash = `t=${Math.floor(currentTime())}`;
    return url.href;
  }

  let controlsTimer = null;
  function revealControls() {
    if (state !== 'running') return;
    $('controls').classList.add('visible');
    $('stage').classList.add('pointer');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => {
      if ($('controls').contains(document.activeElement) || player.paused) return;
      $('controls').classList.remove('visible');
      $('stage').classList.remove('pointer');
    }, 2500);
  }
  document.addEventListener('mousemove', revealControls);
  document.addEventListener('touchstart', revealControls, {passive: true});
  $('controls').addEventListener('focusin', revealControls);

  $('ctl-play').addEventListener('click', () => (player.paused ? play() : pause()));
  $('ctl-stop').addEventListener('click', stop);
  $('ctl-fullscreen').addEventListener('click', toggleFullscreen);
  $('ctl-mute').addEventListener('click', () => setMuted(!player.muted));
  $('volume').addEventListener('input', (event) => setVolume(event.target.value));
  $('ctl-captions').addEventListener('click', () => setCaptions(!player.captions));
  $('ctl-keys').addEventListener('click', () => toggleKeys());
  $('keys-close').addEventListener('click', () => toggleKeys(false));
  $('ctl-link').addEventListener('click', () => {
    const link = momentLink();
    const done = () => { $('notice').textContent = `Link copied: ${link}`; };
    if (navigator.clipboard) {
      navigator.clipboard.writeText(link).then(done, () => { $('notice').textContent = link; });
    } else {
      $('notice').textContent = link;
    }
  });
  $('seek').addEventListener('input', () => {
    seekDragging = true;
    $('time').textContent = `${clock(Number($('seek').value))} / ${clock(player.duration)}`;
  });
  $('seek').addEventListener('change', () => {
    seekDragging = false;
    seek(Number($('seek').value));
  });

  // A click on the picture shows the controls; a double tap on either side seeks 10 s, and a
  // double click toggles fullscreen, as video players do.
  let lastTap = {time: 0, x: 0};
  $('picture').addEventListener('click', revealControls);
  $('picture').addEventListener('dblclick', (event) => {
    if (!lastTap.touch) toggleFullscreen();
    event.preventDefault();
  });
  $('picture').addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch') {
      lastTap = {time: 0, x: 0, touch: false};
      return;
    }
    const now = performance.now();
    const rect = canvas.getBoundingClientRect();
    const x = event.clientX - rect.left;
    if (now - lastTap.time < 350 && Math.abs(x - lastTap.x) < 60) {
      seek(currentTime() + (x < rect.width / 2 ? -10 : 10));
      lastTap = {time: 0, x: 0, touch: true};
    } else {
      lastTap = {time: now, x, touch: true};
    }
  });

  function toggleKeys(open) {
    const panel = $('keys');
    const show = open === undefined ? panel.hidden : open;
    panel.hidden = !show;
    if (show) $('keys-close').focus();
  }

  // The keys of common web video players while the show runs; Esc ends the show as in `show`,
  // and other keys go to the show's key buffer, which its waits empty.
  function playerKey(event) {
    const key = event.key;
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    const actions = {
      ' ': () => (player.paused ? play() : pause()),
      k: () => (player.paused ? play() : pause()),
      ArrowLeft: () => seek(currentTime() - 5),
      ArrowRight: () => seek(currentTime() + 5),
      j: () => seek(currentTime() - 10),
      l: () => seek(currentTime() + 10),
      Home: () => seek(0),
      End: () => seek(player.duration),
      m: () => setMuted(!player.muted),
      ArrowUp: () => setVolume(player.volume + 0.1),
      ArrowDown: () => setVolume(player.volume - 0.1),
      c: () => setCaptions(!player.captions),
      f: () => toggleFullscreen(),
      '?': () => toggleKeys(),
    };
    const name = key.length === 1 && key !== ' ' ? key.toLowerCase() : key;
    if (/^[0-9]$/.test(key)) {
      seek(player.duration * Number(key) / 10);
      return true;
    }
    if (!(name in actions)) return false;
    // The seek bar and the volume slider keep their own arrow keys.
    if (name.startsWith('Arrow') && event.target instanceof HTMLInputElement) return false;
    actions[name]();
    return true;
  }

  document.addEventListener('keydown', (event) => {
    const inField = event.target instanceof HTMLInputElement ||
                    event.target instanceof HTMLSelectElement ||
                    event.target instanceof HTMLButtonElement ||
                    event.target instanceof HTMLElement && event.target.closest('summary');
    if (event.key === 'Escape' && !$('settings').hidden) {
      closeSettings();
      return;
    }
    if (event.key === 'Escape' && !$('keys').hidden) {
      toggleKeys(false);
      return;
    }
    if (state === 'start' || state === 'loading') {
      if (inField || !$('settings').hidden) return;
      // Any key but the modifiers, Tab (it moves the focus) and Esc, which browsers do not take
      // as the gesture that lets sound start.
      if (!['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'Tab', 'Escape'].includes(event.key)) {
        event.preventDefault();
        play();
      }
      return;
    }
    if (state !== 'running') return;
    revealControls();
    if (event.key === 'Escape') {
      event.preventDefault();
      keys.push(27);
      if (player.paused) play();
      return;
    }
    if (event.key === ' ' && event.target instanceof HTMLButtonElement) return;
    if (playerKey(event)) {
      event.preventDefault();
    }
  });

  // A hidden page pauses itself: its timers come about once a second, too seldom to keep the
  // frames at their moments, and pictures nobody sees cost a core for nothing.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && state === 'running' && !player.paused) {
      pause();
      $('notice').textContent = 'Paused while the page was hidden';
      revealControls();
    }
  });

  // The bar and the words follow the show a few times a second while it runs.
  // While paused they stand still, and the page does nothing, but for a few looks after a seek
  // or the pause itself.
  let looksWhilePaused = 0;
  const lookAgain = () => { looksWhilePaused = 4; };
  events.addEventListener('seeked', lookAgain);
  events.addEventListener('pause', lookAgain);
  setInterval(() => {
    if (state !== 'running') return;
    if (player.paused) {
      if (looksWhilePaused === 0) return;
      --looksWhilePaused;
    }
    updateBar();
    updateWords();
    if (!player.paused) emit('timeupdate');
  }, 250);

  // The start screen.

  let startWhenReady = false;
  function updateStartFrom() {
    $('start-from').textContent = player.startAt > 0 ? `from ${clock(player.startAt)}` : '';
  }
  // A click or tap anywhere on the start screen outside its panels and options starts the show.
  $('stage').addEventListener('click', (event) => {
    if (state !== 'start' && state !== 'loading') return;
    if (event.target.closest('#options, #settings, #keys, a, input, select, label')) return;
    play();
  });
  $('again').addEventListener('click', (event) => {
    event.stopPropagation();
    if (state !== 'ended') return;
    player.startAt = 0;
    play();
  });

  // "#t=SECONDS" or "#t=MM:SS": the page opens ready to play from that moment.
  function momentFromHash() {
    const match = /(?:^#|&)t=([0-9:.]+)/.exec(location.hash);
    if (!match) return null;
    const parts = match[1].split(':').map(Number);
    if (parts.some((n) => !Number.isFinite(n))) return null;
    return parts.reduce((total, n) => total * 60 + n, 0);
  }
  window.addEventListener('hashchange', () => {
    const t = momentFromHash();
    if (t !== null) seek(t);
  });

  // window.pictureShow: the player as a media element.

  window.pictureShow = {
    play,
    pause,
    get paused() { return player.paused || state !== 'running'; },
    get ended() { return player.ended; },
    get currentTime() { return currentTime(); },
    set currentTime(seconds) { seek(seconds); },
    get duration() { return player.duration; },
    get volume() { return player.volume; },
    set volume(value) { setVolume(value); },
    get muted() { return player.muted; },
    set muted(on) { setMuted(on); },
    get chapters() { return player.chapters.map((c) => ({...c})); },
    // The frame on screen: its ShowTime in hundredths, the trace's two CRCs, the lyric line, and
    // the moment of the show that the sound now heard belongs to.
    frame() {
      const run = player.run;
      if (!run || !run.module) return null;
      run.module._PictureShowFrame();
      const music = !$('opt-m').checked && stream && stream.id === run.id;
      let songTime = null;
      if (music) songTime = player.paused ? currentTime() : songSeconds();
      return {...run.frame, songTime};
    },
    addEventListener: (...a) => events.addEventListener(...a),
    removeEventListener: (...a) => events.removeEventListener(...a),
  };

  // Trace mode.

  async function trace(frames) {
    const result = await runProgram(['--trace', String(frames)], {
      traceDone(text) {
        $('trace').textContent = text;
      },
    });
    stats.exitCode = result.code;
    stats.messages = result.lines;
    document.title = 'trace done';
  }

  // Start.

  ready.catch((error) => problem('The show could not be loaded: ' + error.message));
  // The settings form asks show.wasm for the setup rules: a second instance that never runs the
  // show. Saved settings are checked against the same rules.
  // The same instance gives the show's length and chapters for the seek bar.
  const settingsReady = ready.then(([wasmModule, data]) =>
    ShowSettings.start(createShow, wasmModule, data)).then((module) => {
    const facts = JSON.parse(module.ccall('PictureShowFacts', 'string', [], []));
    player.duration = facts.duration;
    player.chapters = facts.chapters;
    checkSavedSettings();
    describeSettings();
  });
  if (traceFrames >= 0) {
    $('prompt').textContent = 'Tracing…';
    trace(traceFrames);
    return;
  }
  const hashMoment = momentFromHash();
  if (hashMoment !== null) player.startAt = Math.max(0, Math.min(player.duration, hashMoment));
  updateStartFrom();
  const touch = window.matchMedia('(pointer: coarse)').matches;
  settingsReady.then(() => {
    stats.readyMs = performance.now();
    $('length').textContent = clock(player.duration);
    $('seek').max = String(player.duration);
    renderChapters();
    updateStartFrom();
    showScreen('start');
    $('prompt').textContent = touch ? 'Tap to start' : 'Click or press a key to start';
    if (autostart || startWhenReady) play();
  }, () => {});

  // Kept for offline use once loaded, where the browser can.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
})();
