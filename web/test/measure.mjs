// Measures the web build in headless Chromium and prints the figures:
//   node test/measure.mjs          sizes, load to start screen, click to first title frame
//   node test/measure.mjs --whole  also plays the whole show in real time (six minutes) and gives
//                                  ShowTime at the last frame and the audio counters
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, openPage, serveSite, siteDir, stats, waitFor} from './harness.mjs';

const whole = process.argv.includes('--whole');

// Everything the page loads, compressed as a web server would send it.
let total = 0;
for (const name of fs.readdirSync(siteDir)) {
  const bytes = fs.readFileSync(path.join(siteDir, name));
  const gzipped = zlib.gzipSync(bytes, {level: 9}).length;
  total += gzipped;
  console.log(`${name.padEnd(12)} ${String(bytes.length).padStart(9)} bytes, ${String(gzipped).padStart(9)} gzipped`);
}
console.log(`all files: ${(total / 1048576).toFixed(2)} MiB gzipped`);

const site = await serveSite();
const browser = await launchBrowser();
const loads = [], clicks = [];
for (let i = 0; i < 5; ++i) {
  const {page} = await openPage(browser);
  await page.goto(site.url + 'index.html');
  const ready = await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  loads.push(ready.readyMs);
  await page.click('#prompt');
  const shown = await waitFor(page, (s) => s.firstFrameMs !== null, 20000, 'the first frame');
  clicks.push(shown.firstFrameMs);
  await page.close();
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`page load to start screen: median ${median(loads).toFixed(0)} ms (${loads.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`click to first title frame: median ${median(clicks).toFixed(0)} ms (${clicks.map((v) => v.toFixed(0)).join(', ')})`);

if (whole) {
  const {page, errors} = await openPage(browser);
  await page.goto(site.url + 'index.html');
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  await page.click('#prompt');
  const end = await waitFor(page, (s) => s.exitCode !== null, 420000, 'the end of the show');
  console.log(`whole show: exit code ${end.exitCode}, ${end.frames} frame ticks, ShowTime at the last frame ${end.showTime}`);
  console.log(`audio: ${JSON.stringify(end.audio)}`);
  console.log(`console errors: ${errors.length}`);
}
await browser.close();
site.server.close();
