// The sound settings of `setup` for the page: the same device table, menus, preselections and
// automatic entries, and the 14 bytes of "MIDAS.CFG" that `setup` writes for the same choices.
'use strict';

const ShowSettings = (() => {
  const kPortStep = 1, kIrqStep = 2, kDmaStep = 4, kRateStep = 8, kModeStep = 16;
  const kMono = 1, kStereo = 2, k8Bit = 4, k16Bit = 8;
  const kAllSteps = kPortStep | kIrqStep | kDmaStep | kRateStep | kModeStep;
  const kAllModes = kMono | kStereo | k8Bit | k16Bit;
  const kSoundBlaster = 3, kNoSound = 4;

  // The sound system's five devices, in table order, with their initial current values.
  const kDevices = [
    {cards: ['Gravis UltraSound (GF1 hardware mixing)'], steps: kPortStep | kModeStep,
     ports: [0x210, 0x220, 0x230, 0x240, 0x250, 0x260], modes: kMono | kStereo | k16Bit,
     port: 0x220, irq: 0, dma: 0, cardType: 1},
    {cards: ['Pro Audio Spectrum', 'Pro Audio Spectrum plus', 'Pro Audio Spectrum 16'],
     steps: kAllSteps, ports: [0x388, 0x384, 0x38C, 0x288], modes: kAllModes,
     port: 0x388, irq: 15, dma: 5, cardType: 0},
    {cards: ['Windows Sound System (Crystal/Analog CODEC)'], steps: kAllSteps,
     ports: [0x530, 0x604, 0xE80, 0xF40], modes: kAllModes, port: 0x530, irq: 9, dma: 3,
     cardType: 1},
    {cards: ['Sound Blaster 1.0 or clone (DSP v1.xx)', 'Sound Blaster 1.5 (DSP v2.00)',
             'Sound Blaster 2.0 (DSP v2.01)', 'Sound Blaster Pro (DSP v3.xx)',
             'Sound Blaster 16 (DSP v4.00+)'],
     steps: kAllSteps, ports: [0x210, 0x220, 0x230, 0x240, 0x250, 0x260], modes: kAllModes,
     port: 0x220, irq: 5, dma: 1, cardType: 0},
    {cards: ['No Sound'], steps: 0, ports: [], modes: 0, port: 0, irq: 0, dma: 0, cardType: 1},
  ];
  const kIrqs = [2, 3, 4, 5, 7, 9, 10, 11, 12, 15];
  const kDmas = [0, 1, 3, 5, 6, 7];
  const kRates = [8000, 11025, 16000, 22050, 32000, 38000, 44100];
  const kModes = [[5, '8-bit mono'], [6, '8-bit stereo'], [9, '16-bit mono'], [10, '16-bit stereo']];

  // What the sound system's detection finds here: the page's audio output stands for a Sound
  // Blaster 16 at its usual settings, as the native build's host audio does without BLASTER; the
  // other cards report themselves absent and keep their initial values.
  function detect(audioAvailable) {
    const devices = kDevices.map((d) => ({...d}));
    if (audioAvailable) {
      Object.assign(devices[kSoundBlaster], {port: 0x220, irq: 5, dma: 1, cardType: 5});
      return {devices, detected: kSoundBlaster};
    }
    return {devices, detected: kNoSound};
  }

  // The card menu's entries: one per card name of each device, in table order.
  function cardEntries() {
    const entries = [];
    kDevices.forEach((device, index) => {
      device.cards.forEach((name, t) => entries.push({name, device: index, cardType: t + 1}));
    });
    return entries;
  }

  const hex3 = (value) => (value & 0xFFF).toString(16).toUpperCase().padStart(3, '0') + 'h';

  // The menus that the chosen card asks for, each with its entries and preselected index, as
  // setup opens them. choice.card is an index into cardEntries().
  function menus(audioAvailable, cardIndex) {
    const {devices, detected} = detect(audioAvailable);
    const entries = cardEntries();
    const detectedDevice = devices[detected];
    let initialCard = 0;
    entries.forEach((e, i) => {
      if (e.device === detected && e.cardType === detectedDevice.cardType) initialCard = i;
    });
    const list = [{key: 'card', title: 'Select Sound Card',
                   items: entries.map((e) => e.name), initial: initialCard}];
    const card = entries[cardIndex === undefined ? initialCard : cardIndex];
    // A card of another device than the detected one runs that device's detection, which finds
    // nothing here, so its initial values serve as the preselections.
    const device = devices[card.device];
    if (device.steps & kPortStep) {
      const at = device.ports.indexOf(device.port);
      list.push({key: 'port', title: 'Select Sound Card I/O Port Address',
                 items: device.ports.map(hex3).concat(['Other']), initial: at < 0 ? 0 : at,
                 values: device.ports, other: 'hex'});
    }
    if (device.steps & kIrqStep) {
      const at = kIrqs.indexOf(device.irq);
      list.push({key: 'irq', title: 'Select Sound Card IRQ Number', items: kIrqs.map(String),
                 initial: at < 0 ? 0 : at, values: kIrqs});
    }
    if (device.steps & kDmaStep) {
      const at = kDmas.indexOf(device.dma);
      list.push({key: 'dma', title: 'Select Sound Card DMA Channel Number',
                 items: kDmas.map(String), initial: at < 0 ? 0 : at, values: kDmas});
    }
    if (device.steps & kRateStep) {
      list.push({key: 'mixRate', title: 'Select mixing rate',
                 items: kRates.map((r) => r + 'Hz').concat(['Other']), initial: 6, values: kRates,
                 other: 'decimal'});
    }
    if (device.steps & kModeStep) {
      const offered = kModes.filter(([value]) => (value & device.modes) === value);
      let initial = 0;
      offered.forEach(([value], i) => { if (value & kMono) initial = i; });
      list.push({key: 'outputMode', title: 'Select output mode', items: offered.map((m) => m[1]),
                 initial, values: offered.map((m) => m[0])});
    }
    return {menus: list, card};
  }

  // A typed entry as setup's entry box reads it: null when setup would open the box again.
  function parseOther(kind, text) {
    if (kind === 'hex') {
      if (text.length > 3 || !/^[0-9A-Fa-f]*$/.test(text)) return null;
      return text === '' ? 0 : parseInt(text, 16);
    }
    if (text.length > 5 || !/^[0-9]*$/.test(text)) return null;
    const value = text === '' ? 0 : parseInt(text, 10);
    return value >= 1 && value <= 65535 ? value : null;  // a rate of 0 is refused like bad text
  }

  // The configuration for the choices: {card, port, irq, ...} of menu indexes, with otherText for
  // an "Other" entry. Throws an Error naming the menu when a typed entry is not valid.
  function configFor(audioAvailable, choices) {
    const {menus: list, card} = menus(audioAvailable, choices.card);
    const config = {deviceNumber: card.device, cardType: card.cardType, port: -1, irq: -1,
                    dma: -1, mixRate: 44100, outputMode: 0};
    for (const menu of list.slice(1)) {
      const choice = choices[menu.key] || {index: menu.initial};
      const index = choice.index === undefined ? menu.initial : choice.index;
      if (menu.other && index === menu.values.length) {
        const value = parseOther(menu.other, choice.text || '');
        if (value === null) throw new Error(menu.title);
        config[menu.key] = menu.key === 'port' ? value & 0xFFFF : value;
      } else {
        config[menu.key] = menu.values[Math.min(index, menu.values.length - 1)];
      }
    }
    return config;
  }

  // The 14 bytes: seven little-endian 16-bit fields, the card type second.
  function configBytes(config) {
    const bytes = new Uint8Array(14);
    const view = new DataView(bytes.buffer);
    ['deviceNumber', 'cardType', 'port', 'irq', 'dma', 'mixRate', 'outputMode'].forEach((k, i) => {
      view.setUint16(i * 2, config[k] & 0xFFFF, true);
    });
    return bytes;
  }

  return {menus, configFor, configBytes, parseOther, cardEntries};
})();

if (typeof module === 'object') module.exports = ShowSettings;
