// `setup` of the native build in a real terminal: tmux runs it in an 80x25 pane of a server of its
// own, send-keys types, capture-pane reads the screen.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {nativeDir} from './harness.mjs';

let servers = 0;

export const tmuxInstalled = () => spawnSync('tmux', ['-V']).status === 0;

export class TerminalSetup {
  // Starts setup in a fresh folder; env adds settings to its environment (BLASTER and ULTRASND
  // are always taken away, so that detection sees only what env gives it).
  constructor(env) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'show-setup-'));
    this.socket = `show_settings_${process.pid}_${++servers}`;
    const settings = Object.entries(env).map(([k, v]) => `${k}='${v}'`).join(' ');
    const script = path.join(this.dir, 'run.sh');
    // The shell's traps keep a typed Ctrl-C from ending it before it says the exit code.
    fs.writeFileSync(script, `trap : INT QUIT\nenv -u ULTRASND -u BLASTER ${settings} ` +
                             `'${path.join(nativeDir, 'setup')}'\necho exit=$?\nsleep 60\n`);
    this.tmux(['new-session', '-d', '-x', '80', '-y', '25', '-c', this.dir, `sh '${script}'`]);
  }

  tmux(args) {
    const result = spawnSync('tmux', ['-u', '-f', '/dev/null', '-L', this.socket, ...args],
                             {encoding: 'utf8', env: {...process.env, LANG: 'C.UTF-8'}});
    if (result.status !== 0) throw new Error(`tmux ${args[0]}: ${result.stderr}`);
    return result.stdout;
  }

  screen() { return this.tmux(['capture-pane', '-p']); }
  keys(...keys) { if (keys.length > 0) this.tmux(['send-keys', ...keys]); }

  async waitFor(text, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs;
    while (!this.screen().includes(text)) {
      if (Date.now() > deadline) throw new Error(`no "${text}" on the screen:\n${this.screen()}`);
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
  }

  // The file setup saved, null when there is none.
  saved() {
    const file = path.join(this.dir, 'MIDAS.CFG');
    return fs.existsSync(file) ? new Uint8Array(fs.readFileSync(file)) : null;
  }

  stop() {
    spawnSync('tmux', ['-L', this.socket, 'kill-server'], {stdio: 'ignore'});
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}
