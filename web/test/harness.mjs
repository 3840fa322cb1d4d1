// What the browser tests share: the site served from a local port, Chromium driven through
// puppeteer-core, and the native programs that give the expected results.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
export const siteDir = path.resolve(process.env.SHOW_WEB_SITE || path.join(root, 'build-web', 'site'));
export const nativeDir = path.resolve(process.env.SHOW_NATIVE_BUILD || path.join(root, 'build'));
export const contentDir = path.join(nativeDir, 'content');
export const outputDir = path.resolve(process.env.SHOW_WEB_OUT || path.join(root, 'build-web', 'test-output'));

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// A plain static server: the site needs no special headers.
export function serveSite() {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      const file = path.join(siteDir, name === '/' ? 'index.html' : name);
      if (!file.startsWith(siteDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}

// Chromium from the CHROMIUM setting, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium found: set CHROMIUM to its path');
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'show-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    `--user-data-dir=${profile}`,
  ];
  // Chromium will not start as root inside its sandbox; nobody else needs it turned off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: ['--mute-audio'],
    defaultViewport: {width: 960, height: 720},
  });
  // Chromium may still be writing its profile as it goes: leave what will not go.
  browser.on('disconnected', () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
    } catch {
      // a temporary folder left behind
    }
  });
  return browser;
}

// A page that records every console error and uncaught exception.
export async function openPage(browser) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return {page, errors};
}

// The page's counters, without the frame trace that a probing run collects.
export const stats = (page) =>
  page.evaluate(() => JSON.parse(JSON.stringify({...window.showStats, trace: undefined})));

export async function waitFor(page, predicate, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await stats(page);
    if (predicate(value)) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Runs a native program of the build in dir; the show's lines go to standard error when there is
// no terminal, so it runs in a session of its own.
export function runNative(program, args, dir, extraEnv = {}) {
  const result = spawnSync(path.join(nativeDir, program), args, {
    cwd: dir, encoding: 'utf8', timeout: 120000, detached: true,
    env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', ...extraEnv},
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  if (result.error) throw result.error;
  return {code: result.status, stdout: result.stdout, stderr: result.stderr};
}

// capture's trace lines for the content in dir.
export function nativeTrace(dir, switches, extra = []) {
  const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'show-trace-'));
  const file = path.join(temporary, 'trace');
  try {
    const result = runNative('capture', [...switches, '--trace', file, '--quiet', ...extra], dir);
    if (result.code !== 0) throw new Error(`capture failed: ${result.stderr}`);
    return fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '');
  } finally {
    fs.rmSync(temporary, {recursive: true, force: true});
  }
}

// A copy of the generated content to damage.
export function copyContent() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'show-content-'));
  for (const name of fs.readdirSync(contentDir)) {
    const from = path.join(contentDir, name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(dir, name));
  }
  return dir;
}

