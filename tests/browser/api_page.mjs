// The API page as a new user meets it, in headless Chromium against the demo's recorder (real
// webcgi, coresim in recorder mode, lighttpd with the demo's configuration): the page and its
// document come with their content types, the sign-in sends the password's MD5 digest and keeps
// neither, the disk list shows the recorder model's disks, a motion setting saved is read back,
// and after signing out a request is refused. Screenshots of the disk list and of the refusal are
// left in the artifacts folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { main } from './harness.mjs';

const ADMIN_DIGEST = '21232f297a57a5a743894a0e4a801fc3'; // MD5 of "admin"
let page;
const requests = []; // every request the page made

async function openCode(code) {
  await page.fill('#search', code.slice(1));
  await page.click(`#modules button[data-code="${code}"]`);
  await page.waitForSelector(`#code-name:text-is("${code}")`);
}

async function screenshot(opts, name) {
  fs.mkdirSync(opts.artifacts, { recursive: true });
  const file = path.join(opts.artifacts, name);
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10000, `${file} is nearly empty`);
  console.log(`screenshot: ${file}`);
}

async function send() {
  const answered = page.waitForResponse((r) => r.url().includes('/cgi-bin/webcgi/'));
  await page.click('#send');
  await answered;
  await page.waitForSelector('#response:not([hidden])');
  return { status: await page.textContent('#response-status'), body: await page.textContent('#response-body') };
}

await main([
  ['the page, its script, style and document are served with their content types', async ({ base, context, catalogue }) => {
    page = await context.newPage();
    page.on('request', (r) => requests.push(r));
    const types = {};
    page.on('response', (r) => { types[new URL(r.url()).pathname] = r.headers()['content-type']; });
    const answer = await page.goto(`${base}/`);
    assert.equal(answer.status(), 200);
    const codes = catalogue().length;
    await page.waitForSelector(`#doc-info:has-text("${codes} request codes")`);
    assert.match(types['/'], /^text\/html/);
    assert.match(types['/api.js'], /^text\/javascript/);
    assert.match(types['/md5.min.js'], /^text\/javascript/);
    assert.match(types['/api.css'], /^text\/css/);
    assert.equal(types['/openapi.json'], 'application/json');
    assert.equal(await page.locator('#modules li').count(), codes);
  }],

  ['signing in sends the MD5 digest of the password and keeps neither', async ({ context }) => {
    await page.fill('#user-name', 'admin');
    await page.fill('#password', 'admin');
    await page.click('#sign-in-button');
    await page.waitForSelector('#session:has-text("Signed in as admin (administrator)")');
    const signIn = requests.find((r) => r.url().endsWith('/cgi-bin/webcgi/1000'));
    assert.ok(signIn, 'no sign-in request');
    assert.deepEqual(JSON.parse(signIn.postData()), { userName: 'admin', md5: ADMIN_DIGEST });
    assert.equal(await page.inputValue('#password'), '');
    const stored = await page.evaluate(() => localStorage.length + sessionStorage.length);
    assert.equal(stored, 0);
    assert.ok(!(await page.content()).includes(ADMIN_DIGEST), 'the digest is in the page');
    const cookies = await context.cookies();
    const session = cookies.find((c) => c.name === 'sessionId');
    assert.ok(session && session.httpOnly, 'no HttpOnly session cookie');
  }],

  ['the storage module\'s disk list shows the disks of the recorder model', async ({ dump }, opts) => {
    await page.fill('#search', '');
    await page.click('details[data-module="storage"] > summary');
    await page.click('details[data-module="storage"] button[data-code="/6100"]');
    await page.waitForSelector('#code-name:text-is("/6100")');
    const { status, body } = await send();
    assert.match(status, /^200 /);
    const answer = JSON.parse(body); // pretty-printed JSON
    assert.ok(body.includes('\n  "HDD": ['), 'the answer is not pretty-printed');
    const disks = dump().storage.disks;
    assert.ok(disks.length > 0);
    for (const disk of disks)
      assert.ok(answer.HDD.some((d) => d.portId === disk.port && d.vendorName === disk.vendor),
        `disk ${disk.port} (${disk.vendor}) is not in the page's answer`);
    await screenshot(opts, 'api-page.png');
  }],

  ['a motion setting saved through the page is read back', async () => {
    await openCode('/6012');
    const prefilled = JSON.parse(await page.inputValue('#body'));
    assert.deepEqual(Object.keys(prefilled).sort(),
      ['camId', 'enable', 'enableMS', 'interval', 'motionTable', 'sensitivity', 'triAlarms', 'triChannels']);
    const setting = { ...prefilled, camId: 2, enable: 1, sensitivity: 6, triChannels: '1', interval: 5,
      motionTable: 'ffff0000ffff', enableMS: 1 };
    await page.fill('#body', JSON.stringify(setting, null, 2));
    let answer = await send();
    assert.match(answer.status, /^200 /);
    assert.equal(answer.body, 'OK');

    await openCode('/6010');
    await page.fill('#body', '{"chnid": 2}');
    answer = await send();
    const motion = JSON.parse(answer.body);
    for (const key of ['enable', 'sensitivity', 'triChannels', 'interval', 'motionTable', 'enableMS'])
      assert.equal(motion[key], setting[key], key);
  }],

  ['after signing out a request is refused and the page says why', async (_, opts) => {
    await page.click('#sign-out-button');
    await page.waitForSelector('#session:has-text("Signed out")');
    await openCode('/6100');
    const { status, body } = await send();
    assert.match(status, /^401 /);
    assert.equal(body, '(empty body)');
    await page.waitForSelector('#session:has-text("Not signed in: /6100 answered 401")');
    await screenshot(opts, 'api-page-signed-out.png');
  }],

  ['every request the page made went to the recorder itself', async ({ base }) => {
    const elsewhere = requests.map((r) => r.url()).filter((u) => !u.startsWith(`${base}/`));
    assert.deepEqual(elsewhere, []);
  }],
]);
