// The web build in headless Chromium against a local server, checked against the native programs
// of the same checkout: the trace mode frame by frame, the show as it starts with its music, and
// bad dropped files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {contentDir, copyContent, launchBrowser, nativeTrace, openPage, outputDir, runNative,
        serveSite, stats, waitFor} from './harness.mjs';

let site, browser;
before(async () => {
  fs.mkdirSync(outputDir, {recursive: true});
  site = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

test('trace mode gives the first 3000 frames of capture /M /F --trace, line for line', async () => {
  const expected = nativeTrace(contentDir, ['/M', '/F']).slice(0, 3000);
  assert.equal(expected.length, 3000);
  const {page, errors} = await openPage(browser);
  await page.goto(site.url + 'index.html?trace=3000');
  await page.waitForFunction(() => document.title === 'trace done', {timeout: 60000});
  const text = await page.$eval('#trace', (pre) => pre.textContent);
  assert.ok(text.endsWith('\n'), 'the trace ends with a line end');
  const lines = text.split('\n').slice(0, -1);
  assert.equal(lines.length, 3000);
  for (let i = 0; i < lines.length; ++i) assert.equal(lines[i], expected[i], `frame ${i}`);
  assert.deepEqual(errors, []);
  await page.close();
});

// The frames the native show makes around a ShowTime: a picture drawn at t matches one of them.
function framesNear(trace, showTime, slack) {
  return new Set(trace.map((line) => line.split(' '))
    .filter(([, t]) => Math.abs(Number(t) - showTime) <= slack)
    .map(([, , pageCrc, dacCrc]) => `${pageCrc} ${dacCrc}`));
}

test('autostart shows the title and the first lyric in time, with sound, and Esc ends it', async () => {
  const trace = nativeTrace(contentDir, ['/M'], ['--until', '1400']);
  const {page, errors} = await openPage(browser);
  await page.goto(site.url + 'index.html?autostart');

  for (const [name, showTime] of [['title', 300], ['first-lyric', 1200]]) {
    await waitFor(page, (s) => s.showTime >= showTime, 30000, name);
    await page.screenshot({path: path.join(outputDir, `autostart-${name}.png`)});
    const shown = await page.evaluate(() => window.pictureShow.frame());
    const hex = (n) => n.toString(16).padStart(8, '0');
    assert.ok(framesNear(trace, shown.showTime, 3).has(`${hex(shown.page0Crc)} ${hex(shown.dacCrc)}`),
              `${name}: the picture at ShowTime ${shown.showTime} is one the native show draws then`);
  }

  const playing = await stats(page);
  assert.equal(playing.audio.state, 'running');
  assert.ok(playing.audio.soundFrames > 0, 'the mixer produced sound');
  assert.equal(playing.audio.underruns, 0);
  assert.ok(playing.firstFrameMs !== null);

  // Other keys go into the key buffer and are dropped by the waits; only Esc ends the show.
  for (const key of ['a', 'Enter', 'ArrowUp', 'F1']) await page.keyboard.press(key);
  const before = (await stats(page)).frames;
  await waitFor(page, (s) => s.frames > before + 20, 5000, 'the show going on after other keys');
  assert.equal((await stats(page)).exitCode, null);

  await page.keyboard.press('Escape');
  const ended = await waitFor(page, (s) => s.exitCode !== null, 10000, 'the end after Esc');
  assert.equal(ended.exitCode, 0);
  assert.deepEqual(ended.messages, []);
  assert.equal(await page.$eval('#ended', (e) => e.hidden), false);
  assert.match(await page.$eval('#ended', (e) => e.textContent), /Play again/);

  // A second run in the same page starts from the title again.
  await page.click('#again');
  await waitFor(page, (s) => s.runs === 2 && s.presented > 0 && s.exitCode === null, 10000,
                'the second run');
  await page.keyboard.press('Escape');
  assert.equal((await waitFor(page, (s) => s.exitCode !== null, 10000, 'its end')).exitCode, 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a busy page keeps the audio fed', async () => {
  const {page, errors} = await openPage(browser);
  await page.goto(site.url + 'index.html?autostart');
  await waitFor(page, (s) => s.audio.soundFrames > 0, 20000, 'sound');
  // Other work on the page holds the thread for 150 ms out of every 250 for five seconds.
  await page.evaluate(() => {
    const busy = setInterval(() => {
      const until = performance.now() + 150;
      while (performance.now() < until) { /* busy */ }
    }, 250);
    setTimeout(() => clearInterval(busy), 5000);
  });
  await new Promise((r) => setTimeout(r, 6000));
  const after = await stats(page);
  assert.equal(after.audio.underruns, 0);
  assert.equal(after.exitCode, null);
  await page.keyboard.press('Escape');
  await waitFor(page, (s) => s.exitCode !== null, 10000, 'the end');
  assert.deepEqual(errors, []);
  await page.close();
});

test('saved sound settings reach the show: 11025 Hz 8-bit mono plays as such', async () => {
  const {page, errors} = await openPage(browser);
  await page.goto(site.url + 'index.html');
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  await page.click('#options summary');
  await page.click('#open-settings');
  const choose = async (menu, text) => {
    const value = await page.$eval(`#menu-${menu}`, (select, wanted) =>
      [...select.options].find((o) => o.text === wanted).value, text);
    await page.select(`#menu-${menu}`, value);
  };
  await choose('card', 'Sound Blaster 1.0 or clone (DSP v1.xx)');
  await choose('mixRate', '11025Hz');
  await choose('outputMode', '8-bit mono');
  await page.click('#settings-save');
  assert.match(await page.$eval('#settings-summary', (e) => e.textContent),
               /MIDAS\.CFG 03 00 01 00 20 02 05 00 01 00 11 2b 05 00/);

  // Remembered by the browser: a new visit plays with them.
  await page.reload();
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen again');
  await page.click('#play-start');
  const playing = await waitFor(page, (s) => s.audio.soundFrames > 0, 20000, 'sound');
  assert.deepEqual(playing.audio.format, {rate: 11025, channels: 1, bits: 8});
  await page.keyboard.press('Escape');
  await waitFor(page, (s) => s.exitCode !== null, 10000, 'the end');
  await page.evaluate(() => localStorage.clear());
  assert.deepEqual(errors, []);
  await page.close();
});

// A native run of `show` and a run of the page on the same damaged files end the same way.
describe('bad dropped files end as the native show ends', () => {
  const truncate = (name, bytes) => (dir) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, fs.readFileSync(file).subarray(0, bytes));
    return name;
  };
  const cases = [
    {what: 'a "MIDAS.CFG" of 13 bytes', damage: truncate('MIDAS.CFG', 13), switches: []},
    {what: 'a "KORVANE.MOD" without a module signature',
     damage: (dir) => {
       fs.writeFileSync(path.join(dir, 'KORVANE.MOD'), Buffer.alloc(4096, 0x41));
       return 'KORVANE.MOD';
     },
     dropAs: 'korvane.mod', switches: []},
    {what: 'a picture cut short', damage: truncate('earths.pcx', 900), switches: ['/M'],
     chosen: true, wholeShow: true},
  ];

  for (const {what, damage, dropAs, chosen, switches, wholeShow} of cases) {
    test(what, async () => {
      const dir = copyContent();
      const name = damage(dir);
      let expected;
      if (wholeShow) {
        // The show goes on to its end: capture gives its frames, and no line.
        expected = {code: 0, messages: [], trace: nativeTrace(dir, switches)};
      } else {
        const native = runNative('show', switches, dir);
        expected = {code: native.code,
                    messages: native.stderr.split('\n').filter((l) => l.startsWith('MIDAS'))};
        assert.ok(expected.messages.length > 0, `the native show reports ${what}`);
      }

      const {page, errors} = await openPage(browser);
      if (expected.trace) await page.evaluateOnNewDocument(() => { window.showProbe = 'trace'; });
      await page.goto(site.url + 'index.html' + (switches.includes('/M') ? '?m' : ''));
      await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
      if (chosen) {
        // Chosen with the file picker, as on a phone.
        const picker = await page.$('#choose');
        await picker.uploadFile(path.join(dir, name));
      } else {
        // Dropped as a viewer drops it, under the name it is given (matched ignoring case).
        const bytes = [...fs.readFileSync(path.join(dir, name))];
        await page.evaluate(({dropName, dropBytes}) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(dropBytes)], dropName));
          document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        }, {dropName: dropAs || name, dropBytes: bytes});
      }
      await page.waitForFunction((n) => document.getElementById('dropped').textContent.includes(n),
                                 {}, dropAs || name);
      let cdp = null;
      if (wholeShow) {
        // Six minutes of show on the browser's virtual clock, which runs as fast as it can.
        cdp = await page.createCDPSession();
        // A spent budget pauses the page; a new one keeps it answering.
        const grant = () => cdp.send('Emulation.setVirtualTimePolicy', {policy: 'advance', budget: 420000});
        cdp.on('Emulation.virtualTimeBudgetExpired', () => grant().catch(() => {}));
        await grant();
      }
      await page.click('#play-start');
      const ended = await waitFor(page, (s) => s.exitCode !== null, 120000, 'the end of the run');
      assert.equal(ended.exitCode, expected.code);
      assert.deepEqual(ended.messages, expected.messages);
      if (expected.trace) {
        // On the virtual clock the page's own backend makes every frame as capture does, and a
        // timer that fires a little late still gives the frame the ShowTime it was timed for.
        // Should the browser run a timer later still, that frame's ShowTime lies a hundredth or
        // two after capture's, and the next frame may already show what comes then (a lyric
        // line whose cue lies between): only that frame may differ, and such frames are rare.
        const trace = await page.evaluate(() => window.showStats.trace);
        assert.equal(trace.length, expected.trace.length);
        let late = 0;
        let previousLate = false;
        for (let i = 0; i < trace.length; ++i) {
          const [tick, showTime, pageCrc, dacCrc] = trace[i].split(' ');
          const [nativeTick, nativeTime, nativePage, nativeDac] = expected.trace[i].split(' ');
          assert.equal(tick, nativeTick, `frame ${i}`);
          if (!previousLate) assert.deepEqual([pageCrc, dacCrc], [nativePage, nativeDac], `frame ${i}`);
          const behind = Number(showTime) - Number(nativeTime);
          assert.ok(behind >= 0 && behind <= 2, `frame ${i}: ShowTime ${showTime}, capture's ${nativeTime}`);
          previousLate = behind > 0;
          if (previousLate) ++late;
        }
        if (late > 0) console.log(`# ${late} frames late on the browser's virtual clock`);
        assert.ok(late <= trace.length / 100, `${late} frames late on the browser's virtual clock`);
      }
      const shown = await page.$eval('#messages', (e) => e.textContent);
      assert.equal(shown, expected.messages.join('\n'), 'the lines are on the page');
      assert.deepEqual(errors, []);
      await page.close();
      fs.rmSync(dir, {recursive: true, force: true});
    });
  }
});
