// The page as a player, in headless Chromium against a local server: seeks against capture's
// trace, pause, a frozen page, links to a moment, the words as text, offline use, and the page's
// own safety checks. The figures (seek times, the song's distance from the pictures) are printed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {contentDir, launchBrowser, nativeTrace, openPage, runNative, serveSite, siteDir, stats,
        waitFor} from './harness.mjs';

let site, browser;
before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

// The trace line on screen at ShowTime t: the last frame whose ShowTime is at or before it.
function lineAt(trace, t) {
  let found = null;
  for (const line of trace) {
    const [tick, showTime, page0Crc, dacCrc] = line.split(' ');
    if (Number(showTime) > t) break;
    found = {tick: Number(tick), showTime: Number(showTime), page0Crc: parseInt(page0Crc, 16),
             dacCrc: parseInt(dacCrc, 16)};
  }
  return found;
}

async function openPlayer(query = '', hash = '') {
  const {page, errors} = await openPage(browser);
  await page.goto(`${site.url}index.html${query}${hash}`);
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  return {page, errors};
}

// Sets currentTime and resolves with the milliseconds until the frame there was on screen.
const seekTo = (page, seconds) => page.evaluate((to) => new Promise((resolve) => {
  const started = performance.now();
  window.pictureShow.addEventListener('seeked', () => resolve(performance.now() - started),
                                      {once: true});
  window.pictureShow.currentTime = to;
}), seconds);

const frame = (page) => page.evaluate(() => window.pictureShow.frame());
const currentTime = (page) => page.evaluate(() => window.pictureShow.currentTime);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

describe('a seek while paused shows the frame capture has on screen at that moment', () => {
  const moments = [5, 153, 200, 350, 359.99];
  // The page's switches, and capture's for the same frames (the music changes none of them).
  const cases = [
    {what: 'paced by "fixtime.dat"', query: '', capture: ['/M']},
    {what: 'with /F', query: '?f', capture: ['/M', '/F']},
    {what: 'with /M', query: '?m', capture: ['/M']},
  ];
  const times = [];
  after(() => {
    if (times.length) {
      console.log(`seek times: median ${median(times).toFixed(0)} ms, worst ${Math.max(...times).toFixed(0)} ms over ${times.length} seeks`);
    }
  });

  for (const {what, query, capture} of cases) {
    test(what, async () => {
      const trace = nativeTrace(contentDir, capture);
      const {page, errors} = await openPlayer(query);
      await page.evaluate(() => window.pictureShow.play());
      await waitFor(page, (s) => s.showTime > 200, 20000, 'the show');
      await page.evaluate(() => window.pictureShow.pause());
      for (const seconds of moments) {
        const ms = await seekTo(page, seconds);
        times.push(ms);
        const shown = await frame(page);
        const expected = lineAt(trace, Math.round(seconds * 100));
        console.log(`${what}: seek to ${seconds} s took ${ms.toFixed(0)} ms; frame ${expected.tick} at ShowTime ${shown.showTime}`);
        assert.deepEqual({showTime: shown.showTime, page0Crc: shown.page0Crc, dacCrc: shown.dacCrc},
                         {showTime: expected.showTime, page0Crc: expected.page0Crc,
                          dacCrc: expected.dacCrc}, `${what}, ${seconds} s`);
        assert.ok(Math.abs(await currentTime(page) - seconds) < 0.02);
        if (query === '?m') assert.equal(shown.songTime, null);
        else assert.ok(Math.abs(shown.songTime - seconds) < 0.02, `songTime ${shown.songTime}`);
        assert.ok(ms < 1000, `a seek takes under a second (${ms} ms)`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('pause holds currentTime and the song; play goes on from the same moment', async () => {
  const {page, errors} = await openPlayer();
  await page.evaluate(() => window.pictureShow.play());
  await waitFor(page, (s) => s.showTime > 400, 20000, 'the show');
  await page.evaluate(() => window.pictureShow.pause());
  const held = await currentTime(page);
  const heldFrame = await frame(page);
  await sleep(1500);
  assert.equal(await currentTime(page), held, 'no time passes while paused');
  assert.deepEqual(await frame(page), heldFrame);
  assert.equal(await page.evaluate(() => window.pictureShow.paused), true);
  await page.evaluate(() => window.pictureShow.play());
  await sleep(1500);
  const moved = await currentTime(page) - held;
  console.log(`paused at ${held.toFixed(2)} s; 1.5 s after play: +${moved.toFixed(2)} s`);
  assert.ok(moved > 1.2 && moved < 1.8, `currentTime moves again (${moved})`);
  const {songTime} = await frame(page);
  assert.ok(Math.abs(songTime - await currentTime(page)) < 0.1, `song at ${songTime}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the song and the pictures stay together through a 10 s freeze of the page', async () => {
  const {page, errors} = await openPlayer();
  await page.evaluate(() => window.pictureShow.play());
  await waitFor(page, (s) => s.showTime > 500 && s.audio.soundFrames > 0, 20000, 'the show');
  const cdp = await page.createCDPSession();
  const before = await currentTime(page);
  // The page's thread stops for ten seconds; the audio thread plays on meanwhile.
  await cdp.send('Debugger.enable');
  await cdp.send('Debugger.pause');
  await sleep(10000);
  await cdp.send('Debugger.resume');
  await sleep(2000);
  const now = await currentTime(page);
  const {songTime} = await frame(page);
  console.log(`freeze: currentTime ${before.toFixed(2)} s before, ${now.toFixed(2)} s 2 s after; songTime ${songTime.toFixed(3)} s`);
  assert.ok(now - before < 4, `no jump over the frozen time (${before} -> ${now})`);
  assert.ok(Math.abs(songTime - now) < 0.1, `songTime ${songTime} against currentTime ${now}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('#t=200 opens ready to play from 200 s, and a link to the moment can be copied', async () => {
  const {page, errors} = await openPlayer('', '#t=3:20');
  assert.match(await page.$eval('#start-from', (e) => e.textContent), /3:20/);
  assert.equal(await currentTime(page), 200);
  await page.click('#play-start');
  await waitFor(page, (s) => s.presented > 0, 20000, 'the first picture');
  const {showTime} = await frame(page);
  assert.ok(showTime >= 19990 && showTime < 20200, `opens at ShowTime ${showTime}`);
  await page.evaluate(() => window.pictureShow.pause());
  await page.mouse.move(200, 200);
  await page.click('#ctl-link');
  await page.waitForFunction(() => document.getElementById('notice').textContent.includes('#t='));
  assert.match(await page.$eval('#notice', (e) => e.textContent), /#t=20[0-2]\b/);
  await page.keyboard.press('End');
  await waitFor(page, (s) => s.exitCode !== null, 10000, 'the end');
  assert.equal(await page.evaluate(() => window.pictureShow.ended), true);
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone in portrait the picture fills the width, the controls sit below, and a double tap seeks', async () => {
  const {page, errors} = await openPage(browser);
  await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true});
  await page.goto(site.url + 'index.html?m');
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  assert.equal(await page.$eval('#prompt', (e) => e.textContent), 'Tap to start');
  await page.tap('#start-title');
  await waitFor(page, (s) => s.presented > 0, 20000, 'the show');
  await page.evaluate(() => window.pictureShow.pause());
  const layout = await page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const controls = document.getElementById('controls').getBoundingClientRect();
    const small = [...document.querySelectorAll('#controls button')]
      .filter((b) => b.getBoundingClientRect().height < 44 || b.getBoundingClientRect().width < 44)
      .map((b) => b.id);
    return {width: picture.width, height: picture.height, bottom: picture.bottom,
            controlsTop: controls.top, small};
  });
  assert.equal(layout.width, 390);
  assert.equal(layout.height, Math.floor(390 * 3 / 4));
  assert.ok(layout.controlsTop >= layout.bottom, 'the controls lie below the picture');
  assert.deepEqual(layout.small, [], 'touch targets of at least 44 px');
  const before = await currentTime(page);
  const box = await page.$eval('#screen', (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.right - 40, y: r.top + r.height / 2};
  });
  await page.touchscreen.tap(box.x, box.y);
  await page.touchscreen.tap(box.x, box.y);
  await waitFor(page, (s) => s.seeks.length > 0, 5000, 'the seek');
  const after = await currentTime(page);
  assert.ok(Math.abs(after - before - 10) < 0.05, `a double tap on the right: ${before} -> ${after}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the caption line and the live region carry the words capture has on screen', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'show-words-'));
  const vtt = path.join(dir, 'words.vtt');
  const result = runNative('capture', ['/M', '--quiet', '--subtitles', vtt], contentDir);
  assert.equal(result.code, 0, result.stderr);
  const cues = fs.readFileSync(vtt, 'utf8').split('\n\n').map((block) => block.split('\n'))
    .filter((lines) => lines.some((l) => l.includes('-->')))
    .map((lines) => {
      const at = lines.findIndex((l) => l.includes('-->'));
      const [from, to] = lines[at].split(' --> ').map((stamp) => {
        const [h, m, s] = stamp.trim().split(':');
        return Number(h) * 3600 + Number(m) * 60 + Number(s);
      });
      return {from, to, text: lines.slice(at + 1).join('\n')};
    });
  fs.rmSync(dir, {recursive: true, force: true});

  const {page, errors} = await openPlayer('?m');
  await page.evaluate(() => window.pictureShow.play());
  await waitFor(page, (s) => s.showTime > 100, 20000, 'the show');
  await page.keyboard.press('c');
  for (const seconds of [40, 153, 280]) {
    await page.evaluate(() => window.pictureShow.pause());
    await seekTo(page, seconds);
    await sleep(400);  // the words follow a few times a second
    const cue = cues.find((c) => c.from <= seconds && seconds < c.to);
    const caption = await page.$eval('#caption-line', (e) => e.textContent);
    const live = await page.$eval('#live', (e) => e.textContent);
    const {lyric} = await frame(page);
    console.log(`${seconds} s: "${caption.replace(/\n/g, ' / ')}"`);
    assert.equal(caption, cue ? cue.text : '', `the caption line at ${seconds} s`);
    assert.equal(live, caption);
    assert.ok(caption.endsWith(lyric), `the lyric ${lyric} is on the caption line`);
  }
  assert.equal(await page.$eval('#caption-line', (e) => e.hidden), false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('once loaded, the page reloads and plays without a network', async () => {
  const {page, errors} = await openPlayer();
  await page.waitForFunction(() => navigator.serviceWorker.controller ||
    navigator.serviceWorker.ready.then(() => true), {timeout: 20000});
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  await page.reload();
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen offline');
  await page.evaluate(() => window.pictureShow.play());
  await waitFor(page, (s) => s.showTime > 300 && s.presented > 0, 20000, 'the show offline');
  await page.evaluate(() => { window.pictureShow.currentTime = 340; });
  await waitFor(page, (s) => s.showTime > 34000, 20000, 'a late picture offline');
  await page.setOfflineMode(false);
  assert.deepEqual(errors.filter((e) => !e.includes('net::ERR_INTERNET_DISCONNECTED')), []);
  await page.close();
});

describe('safety', () => {
  test('Stop ends the show at once inside a frame a huge "fixtime.dat" value holds', async () => {
    const {page, errors} = await openPlayer('?m');
    const held = [...new Uint8Array([0, 0, 0, 0, 0xFF, 0xFF])];
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'fixtime.dat'));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    }, held);
    await page.waitForFunction(() => document.getElementById('dropped').textContent.includes('fixtime'));
    await page.evaluate(() => window.pictureShow.play());
    await waitFor(page, (s) => s.frames >= 2, 20000, 'the held frame');
    await sleep(500);
    const started = Date.now();
    await page.mouse.move(100, 100);
    await page.click('#ctl-stop');
    const ended = await waitFor(page, (s) => s.exitCode !== null, 5000, 'the end after Stop');
    console.log(`Stop inside a held frame: ended in ${Date.now() - started} ms`);
    assert.equal(ended.exitCode, 0);
    assert.ok(Date.now() - started < 1000);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('saved settings that make no valid configuration are reset with one line', async () => {
    const {page, errors} = await openPlayer();
    await page.evaluate(() => localStorage.setItem('show.soundSettings', '{"card":999}'));
    await page.reload();
    await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
    await page.waitForFunction(() => document.getElementById('settings-note').textContent !== '');
    assert.equal(await page.$eval('#settings-note', (e) => e.textContent),
                 'Saved sound settings were not valid and were reset');
    assert.equal(await page.evaluate(() => localStorage.getItem('show.soundSettings')), null);
    await page.evaluate(() => window.pictureShow.play());
    await waitFor(page, (s) => s.presented > 0, 20000, 'the show with the bundled settings');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a damaged or missing file is named, and nothing runs', async () => {
    for (const [name, damage, said] of [
      ['show.data', (body) => body.subarray(0, body.length >> 1), /show\.data is damaged/],
      ['show.wasm', (body) => Buffer.concat([body.subarray(0, 100), Buffer.from([1]), body.subarray(101)]),
       /show\.wasm is damaged/],
      ['show.js', null, /show\.js is missing/],
      ['page.js', null, /page\.js is missing/],
      ['style.css', null, /style\.css is missing/],
    ]) {
      // A context of its own: no service worker of the other tests answers for the server.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (!request.url().endsWith('/' + name)) return request.continue();
        if (!damage) return request.respond({status: 404, body: ''});
        const body = fs.readFileSync(path.join(siteDir, name));
        return request.respond({status: 200, body: damage(body)});
      });
      await page.goto(site.url + 'index.html');
      await page.waitForFunction(() => /could not be loaded/.test(document.getElementById('prompt').textContent),
                                 {timeout: 20000});
      const prompt = await page.$eval('#prompt', (e) => e.textContent);
      console.log(`${name}: "${prompt}"`);
      assert.match(prompt, said);
      assert.equal(await page.evaluate(() => window.showStats?.runs ?? 0), 0);
      await context.close();
    }
  });

  test('"Play again" starts one run, however it is clicked', async () => {
    const {page, errors} = await openPlayer('?m');
    await page.evaluate(() => window.pictureShow.play());
    await waitFor(page, (s) => s.presented > 0, 20000, 'the show');
    await page.keyboard.press('Escape');
    await waitFor(page, (s) => s.exitCode !== null, 10000, 'the end');
    await page.evaluate(() => {
      const again = document.getElementById('again');
      again.click();
      again.click();
      document.getElementById('stage').click();
    });
    await waitFor(page, (s) => s.presented > 0 && s.exitCode === null, 10000, 'the second run');
    await sleep(500);
    assert.equal((await stats(page)).runs, 2);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
