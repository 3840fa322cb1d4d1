// The page's sound settings write the bytes that `setup`, driven in a terminal, writes for the
// same choices: the page asks show.wasm for the rules, and this checks them against the native
// program.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser, openPage, serveSite} from './harness.mjs';
import {TerminalSetup, tmuxInstalled} from './terminal.mjs';

let site, browser, page, errors;
before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
  ({page, errors} = await openPage(browser));
  await page.goto(site.url + 'index.html');
  await page.waitForFunction(() => ShowSettings.ready(), {timeout: 60000});
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');
const pageMenus = (audio, card) =>
  page.evaluate((a, c) => ShowSettings.menus(a, c === null ? undefined : c), audio, card ?? null);

// The page's choices, from names: the card by name, each later menu's entry by its text ("Other"
// with the text typed into its box); a menu not named keeps its preselection.
async function choicesFor(audio, wanted) {
  const cards = (await pageMenus(audio)).menus[0];
  const choices = {};
  if (wanted.card) choices.card = cards.items.indexOf(wanted.card);
  const {menus} = await pageMenus(audio, choices.card);
  for (const menu of menus.slice(1)) {
    const entry = wanted[menu.key];
    if (entry === undefined) continue;
    const [item, text] = Array.isArray(entry) ? entry : [entry, ''];
    const index = menu.items.indexOf(item);
    assert.notEqual(index, -1, `${menu.title} offers ${item}`);
    choices[menu.key] = {index, text};
  }
  return {choices, menus};
}

// The same choices typed into setup: arrows from each menu's preselection, Enter, and the typed
// text for "Other".
async function nativeBytes(audio, choices, menus) {
  const terminal = new TerminalSetup({SDL_AUDIODRIVER: audio ? 'dummy' : 'no-such-driver'});
  try {
    for (const menu of menus) {
      await terminal.waitFor(menu.title);
      const choice = menu.key === 'card' ? {index: choices.card} : choices[menu.key];
      const index = choice?.index ?? menu.initial;
      const step = index > menu.initial ? 'Down' : 'Up';
      terminal.keys(...Array(Math.abs(index - menu.initial)).fill(step), 'Enter');
      if (menu.box && index === menu.items.length - 1) {
        await terminal.waitFor(menu.box.prompt);
        if (choice.text) terminal.keys('-l', choice.text);
        terminal.keys('Enter');
      }
    }
    await terminal.waitFor('exit=0');
    assert.match(terminal.screen(), /Configuration written to MIDAS.CFG/);
    return terminal.saved();
  } finally {
    terminal.stop();
  }
}

test('the page and setup write the same 14 bytes for the same choices', {skip: !tmuxInstalled()},
     async () => {
  const cases = [
    {what: 'every preselection, with sound', audio: true, wanted: {}},
    {what: 'every preselection, without sound', audio: false, wanted: {}},
    {what: 'No Sound', audio: true, wanted: {card: 'No Sound'}},
    {what: 'Sound Blaster Pro at 220h, IRQ 7, DMA 1, 8-bit stereo', audio: true,
     wanted: {card: 'Sound Blaster Pro (DSP v3.xx)', port: '220h', irq: '7', dma: '1',
              mixRate: '44100Hz', outputMode: '8-bit stereo'}},
    {what: 'the UltraSound, port and mode only', audio: true,
     wanted: {card: 'Gravis UltraSound (GF1 hardware mixing)', outputMode: '16-bit stereo'}},
    {what: 'an undetected card opens on its own initial values', audio: true,
     wanted: {card: 'Pro Audio Spectrum'}},
    {what: 'typed port and rate', audio: true,
     wanted: {card: 'Windows Sound System (Crystal/Analog CODEC)', port: ['Other', 'e8c'],
              mixRate: ['Other', '12345']}},
    {what: 'an empty port entry reads as 0', audio: false,
     wanted: {card: 'Sound Blaster 16 (DSP v4.00+)', port: ['Other', '']}},
  ];
  for (const {what, audio, wanted} of cases) {
    const {choices, menus} = await choicesFor(audio, wanted);
    const bytes = await page.evaluate((a, c) => Array.from(ShowSettings.bytesFor(a, c)), audio,
                                      choices);
    assert.equal(bytes.length, 14, what);
    const native = await nativeBytes(audio, choices, menus);
    assert.equal(hex(bytes), hex(native), what);
  }
  assert.deepEqual(errors, []);
});

test('typed entries that setup would ask for again are refused, naming the menu', async () => {
  const {choices} = await choicesFor(true, {card: 'Sound Blaster 16 (DSP v4.00+)'});
  for (const [key, text] of [['port', '2G0'], ['port', '1000'], ['mixRate', '0'],
                             ['mixRate', ''], ['mixRate', '65536'], ['mixRate', '4x']]) {
    const {menus} = await pageMenus(true, choices.card);
    const menu = menus.find((m) => m.key === key);
    const message = await page.evaluate((c) => {
      try {
        ShowSettings.bytesFor(true, c);
        return null;
      } catch (error) {
        return error.message;
      }
    }, {...choices, [key]: {index: menu.items.length - 1, text}});
    assert.equal(message, menu.title, `${key} "${text}"`);
  }
});
