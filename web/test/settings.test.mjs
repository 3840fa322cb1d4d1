// The page's sound settings write the bytes `setup` writes for the same choices.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {test} from 'node:test';
import vm from 'node:vm';

const file = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'site', 'settings.js');
const context = {module: {}};
vm.runInNewContext(fs.readFileSync(file, 'utf8'), context);
const settings = context.module.exports;

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
const card = (name) => settings.cardEntries().findIndex((e) => e.name === name);

test('the choices give the 14 bytes setup writes for them', () => {
  const cases = [
    {what: 'every preselection, with sound', audio: true, choices: {},
     bytes: '03 00 05 00 20 02 05 00 01 00 44 ac 09 00'},
    {what: 'every preselection, without sound', audio: false, choices: {},
     bytes: '04 00 01 00 ff ff ff ff ff ff 44 ac 00 00'},
    {what: 'No Sound', audio: true, choices: {card: card('No Sound')},
     bytes: '04 00 01 00 ff ff ff ff ff ff 44 ac 00 00'},
    {what: 'Sound Blaster Pro at 220h, IRQ 7, DMA 1, 44100 Hz, 8-bit stereo', audio: true,
     choices: {card: card('Sound Blaster Pro (DSP v3.xx)'), port: {index: 1}, irq: {index: 4},
               dma: {index: 1}, mixRate: {index: 6}, outputMode: {index: 1}},
     bytes: '03 00 04 00 20 02 07 00 01 00 44 ac 06 00'},
    {what: 'the UltraSound asks only for port and mode', audio: true,
     choices: {card: card('Gravis UltraSound (GF1 hardware mixing)')},
     bytes: '00 00 01 00 20 02 ff ff ff ff 44 ac 09 00'},
    {what: 'an undetected card preselects its own initial values', audio: true,
     choices: {card: card('Pro Audio Spectrum')},
     bytes: '01 00 01 00 88 03 0f 00 05 00 44 ac 09 00'},
    {what: 'typed port and rate', audio: true,
     choices: {card: card('Windows Sound System (Crystal/Analog CODEC)'),
               port: {index: 4, text: 'e8c'}, mixRate: {index: 7, text: '12345'}},
     bytes: '02 00 01 00 8c 0e 09 00 03 00 39 30 09 00'},
    {what: 'an empty port entry reads as 0', audio: true,
     choices: {card: card('Sound Blaster 16 (DSP v4.00+)'), port: {index: 6, text: ''}},
     bytes: '03 00 05 00 00 00 05 00 01 00 44 ac 09 00'},
  ];
  for (const {what, audio, choices, bytes} of cases) {
    assert.equal(hex(settings.configBytes(settings.configFor(audio, choices))), bytes, what);
  }
});

test('entries setup would ask for again are refused', () => {
  const sb16 = card('Sound Blaster 16 (DSP v4.00+)');
  for (const [key, index, text] of [['port', 6, '2G0'], ['port', 6, '1000'],
                                    ['mixRate', 7, '0'], ['mixRate', 7, ''],
                                    ['mixRate', 7, '65536'], ['mixRate', 7, '4x']]) {
    assert.throws(() => settings.configFor(true, {card: sb16, [key]: {index, text}}),
                  `${key} "${text}"`);
  }
});

test('the output modes offered follow the device', () => {
  const modes = (name) => settings.menus(true, card(name)).menus.find((m) => m.key === 'outputMode');
  const gus = modes('Gravis UltraSound (GF1 hardware mixing)');
  assert.deepEqual(Array.from(gus.items), ['16-bit mono', '16-bit stereo']);
  assert.equal(gus.initial, 0);
  assert.equal(modes('Sound Blaster 16 (DSP v4.00+)').items.length, 4);
  assert.equal(settings.menus(true, card('No Sound')).menus.length, 1);
});
