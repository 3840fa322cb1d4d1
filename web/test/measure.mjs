// Measures the web build in headless Chromium and prints the figures:
//   node test/measure.mjs          sizes, load to start screen, click to first title frame
//   node test/measure.mjs --whole  also plays the whole show in real time (six minutes) and gives
//                                  ShowTime at the last frame and the audio counters
//   node test/measure.mjs --cpu    also the CPU share of all of Chromium's processes, from /proc,
//                                  over 30 s of the show with its music at 1280x720, and over
//                                  30 s of the same page paused, each with the share of the
//                                  busiest threads (process type: thread name)
//   node test/measure.mjs --floor  also what bare pages cost at 1280x720 for comparison: a still
//                                  page, a 320x200 canvas scaled as the show's and given a new
//                                  picture on every other refresh (the show changes its picture
//                                  on about 33 of its 70 frames a second), and that canvas with a
//                                  quiet tone playing
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, openPage, serveSite, siteDir, stats, waitFor} from './harness.mjs';

const whole = process.argv.includes('--whole');
const cpu = process.argv.includes('--cpu');
const floor = process.argv.includes('--floor');

// User and system time of each process under the given one, in clock ticks, by process id.
function treeTicks(rootPid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const tree = new Map();
  for (const [pid, value] of ticks) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === rootPid) {
        tree.set(pid, value);
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return tree;
}
// The time of each thread of those processes, in clock ticks, by "pid/tid", with its name as
// "process type: thread name" (the browser process has no --type).
function threadTicks(pids) {
  const threads = new Map();
  for (const pid of pids) {
    try {
      const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads.set(`${pid}/${tid}`, {name: `${type ? type[1] : 'browser'}: ${name}`,
                                      ticks: Number(fields[11]) + Number(fields[12])});
      }
    } catch {
      // ended meanwhile
    }
  }
  return threads;
}
// Chromium's share of one core over seconds, in per cent, and the busiest threads' shares.
async function cpuShare(browser, seconds) {
  const pid = browser.process().pid;
  const start = treeTicks(pid), startThreads = threadTicks(start.keys()), startMs = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const end = treeTicks(pid), endThreads = threadTicks(end.keys());
  const perCent = (ticks) => 100 * (ticks / 100) / ((Date.now() - startMs) / 1000);  // USER_HZ 100
  // A process that ended meanwhile took its time with it; one that began counts from its start.
  let used = 0;
  for (const [child, ticks] of end) used += ticks - (start.get(child) || 0);
  const byName = new Map();
  for (const [id, {name, ticks}] of endThreads) {
    byName.set(name, (byName.get(name) || 0) + ticks - (startThreads.get(id)?.ticks || 0));
  }
  const threads = [...byName].filter(([, ticks]) => ticks > 0).sort((a, b) => b[1] - a[1]).slice(0, 8)
    .map(([name, ticks]) => `${name} ${perCent(ticks).toFixed(1)}%`).join(', ');
  return {total: perCent(used), threads};
}
const share = ({total, threads}) => `${total.toFixed(1)}% of one core\n  threads: ${threads}`;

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
  await page.click('#play-start');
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
  await page.click('#play-start');
  const end = await waitFor(page, (s) => s.exitCode !== null, 420000, 'the end of the show');
  console.log(`whole show: exit code ${end.exitCode}, ${end.frames} frame ticks, ShowTime at the last frame ${end.showTime}`);
  console.log(`audio: ${JSON.stringify(end.audio)}`);
  console.log(`console errors: ${errors.length}`);
}
if (cpu) {
  const {page} = await openPage(browser);
  await page.setViewport({width: 1280, height: 720});
  await page.goto(site.url + 'index.html');
  await waitFor(page, (s) => s.readyMs !== null, 20000, 'the start screen');
  console.log(`start screen, idle: ${share(await cpuShare(browser, 10))}`);
  await page.click('#play-start');
  await waitFor(page, (s) => s.showTime > 500, 20000, 'the show');
  const playing = await cpuShare(browser, 30);
  const {audio} = await stats(page);
  console.log(`playing with music, 30 s (audio ${audio.state}, ${audio.underruns} underruns): ${share(playing)}`);
  if (await page.evaluate(() => !!window.pictureShow)) {
    await page.evaluate(() => window.pictureShow.pause());
    console.log(`paused, 30 s: ${share(await cpuShare(browser, 30))}`);
  }
  await page.close();
}
if (floor) {
  const bare = (draw, tone) => `<body style="margin:0;background:#000">
    <canvas id="c" width="320" height="200" style="width:960px;height:720px;image-rendering:pixelated"></canvas>
    <script>
      const context = document.getElementById('c').getContext('2d');
      const image = context.createImageData(320, 200);
      const pixels = new Uint32Array(image.data.buffer);
      let refresh = 0;
      function draw() {
        if (++refresh % 2 === 0) {
          for (let i = 0; i < 64000; ++i) pixels[i] = 0xFF000000 | (refresh * 40503 + i) & 0xFFFFFF;
          context.putImageData(image, 0, 0);
        }
        requestAnimationFrame(draw);
      }
      if (${draw}) requestAnimationFrame(draw);
      if (${tone}) {
        const audio = new AudioContext();
        const oscillator = audio.createOscillator();
        const gain = audio.createGain();
        gain.gain.value = 0.01;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
      }
    </script></body>`;
  for (const [name, draw, tone] of [['a still page', false, false],
                                     ['a canvas, a new picture every other refresh', true, false],
                                     ['the same with a tone playing', true, true]]) {
    const {page} = await openPage(browser);
    await page.setViewport({width: 1280, height: 720});
    await page.setContent(bare(draw, tone));
    await new Promise((r) => setTimeout(r, 3000));
    console.log(`${name}, 30 s: ${share(await cpuShare(browser, 30))}`);
    await page.close();
  }
}
await browser.close();
site.server.close();
