// The API page with the request and answer forms that no row has yet: the page is served by the
// demo's lighttpd as in api_page.mjs, but its document is the one generated from the fixture
// catalogue, and the browser answers the fixture's codes itself with the recorder's header forms.
// So: an upload goes as multipart with its file and query, a download becomes a link named as
// the answer's header says, a GET query carries %22 and warns past 255 characters, the optional
// members join the body on request, and answers are shown pretty, as sent, or as refusals.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { main } from './harness.mjs';

let page;
const sent = []; // { method, url, headers, body } of every request to a fixture code
let nextAnswer = { status: 200, headers: { 'Content-Type': 'text/plain' }, body: 'OK' };

async function openCode(code) {
  await page.fill('#search', code.slice(1));
  await page.click(`#modules button[data-code="${code}"]`);
  await page.waitForSelector(`#code-name:text-is("${code}")`);
}

async function send(answer) {
  nextAnswer = answer;
  const before = sent.length;
  await page.click('#send');
  await page.waitForFunction(() => !document.getElementById('send').disabled);
  await page.waitForSelector('#response:not([hidden])');
  assert.equal(sent.length, before + 1, 'one request per send');
  return sent[sent.length - 1];
}

const text = (body) => ({ status: 200, headers: { 'Content-Type': 'text/plain' }, body });

await main([
  ['the page shows the fixture\'s document', async ({ base, context }, opts) => {
    const fixture = path.join(opts.source, 'tests', 'browser', 'fixture-catalogue.json');
    const doc = execFileSync('python3', [path.join(opts.source, 'tools', 'openapi', 'openapi.py'), fixture, '-']);
    const rows = JSON.parse(fs.readFileSync(fixture, 'utf8'));
    const modules = [...new Set(rows.map((r) => r.module))];
    const codes = modules.flatMap((m) => rows.filter((r) => r.module === m).map((r) => r.code)); // by module
    page = await context.newPage();
    await page.route('**/openapi.json', (route) => route.fulfill({ contentType: 'application/json', body: doc }));
    await page.route('**/cgi-bin/webcgi/**', async (route) => {
      const r = route.request();
      sent.push({ method: r.method(), url: r.url(), headers: await r.allHeaders(), body: r.postDataBuffer() });
      await route.fulfill(nextAnswer);
    });
    await page.goto(`${base}/`);
    await page.waitForSelector(`#doc-info:has-text("${codes.length} request codes in ${modules.length} modules")`);
    assert.deepEqual(await page.locator('#modules li').evaluateAll((items) => items.map((li) => li.dataset.code)), codes);
  }],

  ['the search box finds codes by member and by right, and says how many match', async () => {
    await page.fill('#search', 'gain');
    assert.deepEqual(await page.locator('#modules li:not([hidden])').evaluateAll((l) => l.map((x) => x.dataset.code)), ['/3101']);
    assert.equal(await page.textContent('#search-count'), '1 of 12 codes match');
    await page.fill('#search', 'upload admin');
    assert.deepEqual(await page.locator('#modules li:not([hidden])').evaluateAll((l) => l.map((x) => x.dataset.code)),
      ['/1019', '/1010']);
    assert.equal(await page.locator('details.module:not([hidden])').count(), 1);
  }],

  ['a code shows its members, and the body takes the optional ones on request', async () => {
    await openCode('/3101');
    const rows = await page.locator('#members tbody tr').evaluateAll((trs) => trs.map((tr) => tr.innerText.split('\t')));
    assert.deepEqual(rows[0], ['chnid', 'integer', '0 … 63', 'yes']);
    assert.deepEqual(rows[3], ['gain', 'number', '-10 … 10', 'no']);
    assert.deepEqual(JSON.parse(await page.inputValue('#body')), { chnid: 0, name: '', ratio: 0 });
    await page.check('#optional-members');
    assert.deepEqual(JSON.parse(await page.inputValue('#body')),
      { chnid: 0, name: '', ratio: 0, gain: 0, points: [], extra: {}, level: 0 });
    assert.match(await page.textContent('#code-facts'), /a session whose account holds the right remoteEvent/);
  }],

  ['a POST sends the body as typed; JSON answers are pretty, the generic error as sent', async () => {
    await page.fill('#body', '{"chnid": 3, "name": "gate", "ratio": 1.5}');
    let request = await send({ status: 200, headers: { 'Content-Type': 'application/json' }, body: '{"status":0,"list":[1,2]}' });
    assert.equal(request.method, 'POST');
    assert.equal(request.headers['content-type'], 'application/json');
    assert.equal(request.body.toString(), '{"chnid": 3, "name": "gate", "ratio": 1.5}');
    assert.equal(await page.textContent('#response-body'), '{\n  "status": 0,\n  "list": [\n    1,\n    2\n  ]\n}');

    await send({ status: 200, headers: { 'Content-Type': 'application/json' }, body: '{status:"CGI ERROR"}' });
    assert.equal(await page.textContent('#response-body'), '{status:"CGI ERROR"}\n\n(not strict JSON: shown as sent)');
    await send(text('{ "type": 0 }'));
    assert.equal(await page.textContent('#response-body'), '{ "type": 0 }', 'a text answer is shown as it is');
  }],

  ['a GET sends the query with %22, and warns of what the recorder does not keep', async () => {
    await page.selectOption('#method', 'GET');
    await page.fill('#body', '{"chnid": 3, "name": "gate"}');
    assert.match(await page.textContent('#request-note'), /Query sent \(37 characters\): \?\{%22chnid%22:3,%22name%22:%22gate%22\}/);
    const request = await send(text('OK'));
    assert.equal(request.method, 'GET');
    assert.equal(new URL(request.url).search, '?{%22chnid%22:3,%22name%22:%22gate%22}');

    await page.fill('#body', `{"chnid": 3, "name": "${'x'.repeat(250)}"}`);
    assert.match(await page.textContent('#request-note'), /keeps only the first 255 characters/);
    await page.fill('#body', '{"chnid": 3, "name": "north gate"}');
    assert.match(await page.textContent('#request-note'), /a blank arrives as %20/);
    assert.equal(await page.getAttribute('#request-note', 'class'), 'warn');
    await page.selectOption('#method', 'POST');
  }],

  ['an upload sends its file as the part "file" with the query', async () => {
    await openCode('/1019');
    assert.ok(await page.isHidden('#body'));
    assert.ok(await page.isVisible('#file'));
    const content = Buffer.from('lang=fr\n\u0000\u00ff binary tail');
    await page.setInputFiles('#file', { name: 'fr.lang', mimeType: 'application/octet-stream', buffer: content });
    await page.fill('#upload-query', 'param:2');
    const request = await send(text('OK'));
    assert.equal(request.method, 'POST');
    assert.equal(new URL(request.url).search, '?param:2');
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(request.headers['content-type'])[1];
    const body = request.body.toString('latin1');
    assert.ok(body.startsWith(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="fr.lang"\r\n`), body);
    assert.ok(request.body.includes(content), 'the file\'s bytes are not in the body');
  }],

  ['a download becomes a link named as the answer\'s header says', async () => {
    await openCode('/1013');
    const bytes = Buffer.from([0x1f, 0x8b, 0, 1, 2, 3, 255]);
    await send({ status: 200, headers: { 'Content-Type': 'application/octet-stream',
      'Content-Disposition': 'attachment; filename= config_20260501.tar' }, body: bytes });
    const link = page.locator('#download-link');
    assert.equal(await link.getAttribute('download'), 'config_20260501.tar');
    assert.equal(await link.textContent(), 'config_20260501.tar (7 bytes)');
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), 'config_20260501.tar');
    assert.deepEqual(fs.readFileSync(await download.path()), bytes);
  }],

  ['a 403 tells which right the account lacks', async () => {
    await openCode('/3103');
    await send({ status: 403, headers: { 'Content-Type': 'text/plain' }, body: '' });
    assert.equal(await page.textContent('#session'),
      'Signed in, but the account lacks the right "settings" that /3103 needs (403).');
    assert.equal(sent[sent.length - 1].headers['content-type'], 'application/x-www-form-urlencoded');
  }],
]);
