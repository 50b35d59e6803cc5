// The browser tests' recorder: a fresh sandbox, coresim in recorder mode, and lighttpd on a free
// loopback port with the demo's own configuration (scripts/lighttpd-conf.sh) serving the built API
// page and the real webcgi; and headless Debian Chromium driven through playwright-core. Every
// process it starts it stops again, by its pid, and the scratch directory goes with them.
//
//   node TEST.mjs --source DIR --build DIR [--artifacts DIR]
// Exit status 77 (ctest's SKIP_RETURN_CODE) when a tool the test needs is not installed.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const SKIP = 77;

export function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  const build = path.resolve(value('--build', 'build'));
  return {
    source: path.resolve(value('--source', '.')),
    build,
    artifacts: path.resolve(value('--artifacts', path.join(build, 'test-artifacts'))),
  };
}

function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(SKIP);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// What the test needs and where it is; exits with SKIP when a tool is not installed at all.
export function tools(opts) {
  const chromium = process.env.NVR_CHROMIUM || '/usr/bin/chromium';
  const lighttpd = ['/usr/sbin/lighttpd', '/usr/bin/lighttpd'].find((p) => fs.existsSync(p));
  const [major, minor] = process.versions.node.split('.').map(Number);
  if (major < 20 || (major === 20 && minor < 19)) skip(`node ${process.versions.node} is older than the 20.19 the web tools need`);
  if (!fs.existsSync(chromium)) skip(`${chromium} is not installed (Debian package chromium: scripts/deps.sh)`);
  if (!lighttpd) skip('lighttpd is not installed');
  const webPackage = path.join(opts.source, 'web', 'package.json');
  const require = createRequire(webPackage);
  let playwright;
  try {
    playwright = require('playwright-core');
  } catch {
    skip('web/node_modules lacks playwright-core (scripts/deps.sh runs npm ci in web/)');
  }
  const page = path.join(opts.build, 'api-page');
  for (const file of ['index.html', 'api.js', 'api.css', 'md5.min.js', 'openapi.json'])
    if (!fs.existsSync(path.join(page, file))) throw new Error(`${page}/${file} is missing: build the target api-page`);
  const standIn = fs.readFileSync(path.join(opts.source, 'web', 'md5-missing.js'), 'utf8');
  if (fs.readFileSync(path.join(page, 'md5.min.js'), 'utf8') === standIn)
    throw new Error('the page was built before js-md5 was installed: build again');
  return { chromium, lighttpd, playwright, page };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

async function waitFor(what, check, child, ms = 20000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (await check()) return;
    if (child.exitCode !== null || child.signalCode !== null) throw new Error(`${what} ended at start`);
    await sleep(25);
  }
  throw new Error(`${what} did not start within ${ms} ms`);
}

async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await ended;
  clearTimeout(timer);
}

// Starts the recorder and the browser; `run(recorder)` does the test. Everything stops afterwards,
// whatever happened, and also when ctest ends the test at its time limit.
export async function withRecorder(opts, run) {
  const t = tools(opts);
  const bin = path.join(opts.build, 'bin');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'nvr-browser-'));
  const root = path.join(scratch, 'root');
  const children = [];
  let context = null;
  const cleanUp = async () => {
    if (context) await context.close().catch(() => {});
    context = null;
    for (const child of children.reverse()) await stop(child);
    children.length = 0;
    fs.rmSync(scratch, { recursive: true, force: true });
  };
  const onSignal = () => cleanUp().finally(() => process.exit(1));
  process.once('SIGTERM', onSignal);
  process.once('SIGINT', onSignal);
  try {
    execFileSync(path.join(bin, 'nvr-sandbox'), [root], { stdio: ['ignore', 'ignore', 'inherit'] });
    const coresim = spawn(path.join(bin, 'coresim'), ['--root', root], { stdio: ['ignore', 'ignore', 'inherit'] });
    children.push(coresim);
    const socket = path.join(root, 'var/run/vksocket');
    await waitFor('coresim', () => fs.existsSync(socket) && fs.statSync(socket).isSocket(), coresim);

    let port = 0;
    for (let attempt = 0; attempt < 5 && !port; ++attempt) {
      const candidate = await freePort();
      const conf = path.join(root, 'etc', 'lighttpd.conf');
      fs.writeFileSync(conf, execFileSync(path.join(opts.source, 'scripts', 'lighttpd-conf.sh'),
        [root, String(candidate), path.join(bin, 'webcgi'), t.page]));
      const server = spawn(t.lighttpd, ['-D', '-f', conf], { stdio: ['ignore', 'ignore', 'inherit'] });
      children.push(server);
      try {
        await waitFor('lighttpd', () => accepts(candidate), server);
        port = candidate;
      } catch {
        await stop(server); // the port was taken meanwhile: another one
        children.pop();
      }
    }
    if (!port) throw new Error('lighttpd did not start');

    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    context = await t.playwright.chromium.launchPersistentContext(path.join(scratch, 'profile'), {
      executablePath: t.chromium, headless: true, args, viewport: { width: 1280, height: 900 },
    });
    context.setDefaultTimeout(15000);
    await run({
      base: `http://127.0.0.1:${port}`, root, bin, context, page: t.page,
      dump: () => JSON.parse(execFileSync(path.join(bin, 'coresim'), ['--root', root, '--dump'])),
      catalogue: () => JSON.parse(execFileSync(path.join(bin, 'webcgi'), ['--catalogue'])),
    });
  } finally {
    await cleanUp();
    process.removeListener('SIGTERM', onSignal);
    process.removeListener('SIGINT', onSignal);
  }
}

// Runs the test's steps, each printed as it passes; the exit status says how it went.
export async function main(steps) {
  const opts = options();
  try {
    await withRecorder(opts, async (recorder) => {
      for (const [name, step] of steps) {
        await step(recorder, opts);
        console.log(`ok - ${name}`);
      }
    });
    console.log(`${steps.length} passed, 0 failed`);
  } catch (error) {
    console.error(`not ok - ${error.stack || error}`);
    process.exitCode = 1;
  }
}
