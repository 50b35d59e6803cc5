// The OpenAPI document of the request codes: the one the build wrote is what the generator makes of
// today's `webcgi --catalogue` (so a new row is in it after a build, with no list to edit), it has
// one path per code with what the row says, and @redocly/cli (pinned in web/package.json) finds
// it valid OpenAPI 3.1. A fixture catalogue brings the intake and answer forms that no row has yet
// (uploads, downloads, redirects, doubles), linted and checked the same way.
//
//   node openapi_document.mjs --source DIR --build DIR      (exit 77: the web tools are missing)
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { options, SKIP } from './harness.mjs';

const opts = options();
const here = path.join(opts.source, 'tests', 'browser');
const redocly = path.join(opts.source, 'web', 'node_modules', '.bin', 'redocly');
const generator = path.join(opts.source, 'tools', 'openapi', 'openapi.py');
const built = path.join(opts.build, 'api-page', 'openapi.json');
const INT32_MAX = 2147483647;

const [major, minor] = process.versions.node.split('.').map(Number);
if (major < 20 || (major === 20 && minor < 19)) {
  console.log(`SKIP: node ${process.versions.node} is older than the 20.19 that @redocly/cli needs`);
  process.exit(SKIP);
}
if (!fs.existsSync(redocly)) {
  console.log('SKIP: web/node_modules lacks @redocly/cli (scripts/deps.sh runs npm ci in web/)');
  process.exit(SKIP);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'nvr-openapi-'));
const generate = (catalogue) => {
  const source = path.join(scratch, 'catalogue.json');
  fs.writeFileSync(source, JSON.stringify(catalogue));
  const output = path.join(scratch, 'openapi.json');
  execFileSync('python3', [generator, source, output]);
  return JSON.parse(fs.readFileSync(output, 'utf8'));
};

function lint(file) {
  const r = spawnSync(redocly, ['lint', '--config', path.join(here, 'redocly.yaml'), '--format=stylish', file], {
    encoding: 'utf8',
    env: { ...process.env, REDOCLY_TELEMETRY: 'off', REDOCLY_SUPPRESS_UPDATE_NOTICE: 'true', NO_COLOR: '1' },
  });
  assert.equal(r.status, 0, `redocly lint ${file}:\n${r.stdout}\n${r.stderr}`);
}

const operationOf = (doc, code, method) => doc.paths[`/cgi-bin/webcgi${code}`][method];
const jsonSchema = (op) => op.requestBody.content['application/json'].schema;

// What every document must say of every row of its catalogue.
function checkRows(doc, catalogue) {
  assert.equal(doc.openapi, '3.1.0');
  assert.equal(Object.keys(doc.paths).length, catalogue.length);
  const ids = new Set();
  for (const row of catalogue) {
    const item = doc.paths[`/cgi-bin/webcgi${row.code}`];
    assert.ok(item, `${row.code} has no path`);
    assert.deepEqual(Object.keys(item).sort(), ['get', 'post'], row.code);
    for (const op of [item.get, item.post]) {
      assert.ok(!ids.has(op.operationId), `operationId ${op.operationId} twice`);
      ids.add(op.operationId);
      assert.deepEqual(op.tags, [row.module]);
      assert.equal(op.summary, row.description);
      assert.equal(op['x-right'], row.right);
      assert.equal(op['x-intake'], row.intake);
      assert.ok(op.description.startsWith(`Right: ${row.right}`), op.description);
      if (row.public) {
        assert.deepEqual(op.security, [], `${row.code} is public`);
        assert.equal(op.responses['401'], undefined);
      } else {
        assert.equal(op.security, undefined, `${row.code} needs the session`);
        assert.ok(op.responses['401'], `${row.code} lacks its 401`);
        assert.equal(!!op.responses['403'], row.right !== 'signed-in', `${row.code}: 403`);
      }
    }
    if (row.intake === 'json') {
      const schema = jsonSchema(item.post);
      assert.deepEqual(Object.keys(schema.properties), row.members.map((m) => m.key), row.code);
      assert.deepEqual(schema.required || [], row.members.filter((m) => m.required).map((m) => m.key), row.code);
      for (const m of row.members.filter((x) => x.type === 'int' && x.min > -2147483648))
        assert.equal(schema.properties[m.key].minimum, m.min, `${row.code} ${m.key}`);
      for (const m of row.members.filter((x) => x.type === 'int' && x.max < INT32_MAX))
        assert.equal(schema.properties[m.key].maximum, m.max, `${row.code} ${m.key}`);
      assert.match(item.get['x-query-example'], /^\{.*\}$/);
      assert.ok(!item.get['x-query-example'].includes('"'), 'a GET query writes quotes as %22');
    }
    const media = { json: 'application/json', text: 'text/plain', file: 'application/octet-stream' }[row.answer];
    if (media) assert.ok(item.post.responses['200'].content[media], `${row.code} answers ${media}`);
  }
  assert.deepEqual(doc.tags.map((t) => t.name), [...new Set(catalogue.map((r) => r.module))]);
  assert.deepEqual(doc.components.securitySchemes.session, {
    ...doc.components.securitySchemes.session, type: 'apiKey', in: 'cookie', name: 'sessionId',
  });
}

const checks = [
  ['the built document is the generator\'s text of today\'s catalogue', () => {
    const printed = execFileSync(path.join(opts.build, 'bin', 'webcgi'), ['--catalogue'], { maxBuffer: 64 << 20 });
    const catalogue = JSON.parse(printed);
    assert.deepEqual(JSON.parse(fs.readFileSync(built, 'utf8')), generate(catalogue));
    checkRows(JSON.parse(fs.readFileSync(built, 'utf8')), catalogue);
  }],
  ['@redocly/cli finds the built document valid', () => lint(built)],

  ['the fixture\'s intake and answer forms', () => {
    const catalogue = JSON.parse(fs.readFileSync(path.join(here, 'fixture-catalogue.json'), 'utf8'));
    const doc = generate(catalogue);
    checkRows(doc, catalogue);

    const zone = jsonSchema(operationOf(doc, '/3101', 'post')).properties;
    assert.deepEqual(zone.ratio, { type: 'number', minimum: 0 }, 'a double up to INT32_MAX has no upper bound');
    assert.deepEqual(zone.gain, { type: 'number', minimum: -10, maximum: 10 });
    assert.deepEqual(zone.level, { type: 'integer', format: 'int32' });
    assert.deepEqual([zone.name.type, zone.points.type, zone.extra.type], ['string', 'array', 'object']);
    const zoneOk = operationOf(doc, '/3101', 'post').responses['200'];
    assert.ok(zoneOk.content['application/json'].examples.error.value === '{status:"CGI ERROR"}');
    assert.ok(zoneOk.content['text/plain'], 'the refusal answers the text CGI ERROR');
    assert.match(zoneOk.description, /On a body that does not parse or no answer of the core daemon in time: the JSON-typed/);
    assert.equal(operationOf(doc, '/3101', 'get')['x-query-example'], '{%22chnid%22:0,%22name%22:%22%22,%22ratio%22:0}');
    const examples = operationOf(doc, '/3101', 'post').requestBody.content['application/json'].examples;
    assert.deepEqual(examples.required.value, { chnid: 0, name: '', ratio: 0 });
    assert.deepEqual(examples.every.value, { chnid: 0, name: '', ratio: 0, gain: 0, points: [], extra: {}, level: 0 });

    assert.deepEqual(operationOf(doc, '/3102', 'post').requestBody.content['application/json'].schema, { type: 'integer' });
    assert.ok(operationOf(doc, '/3103', 'post').requestBody.content['application/x-www-form-urlencoded']);
    assert.ok(operationOf(doc, '/3103', 'post').responses['500'], 'a code without an answer gets the server\'s 500');

    for (const [code, fileRequired] of [['/7090', true], ['/1019', true], ['/2079', false], ['/1010', false]]) {
      const schema = operationOf(doc, code, 'post').requestBody.content['multipart/form-data'].schema;
      assert.equal(schema.properties.file.contentMediaType, 'application/octet-stream', code);
      assert.equal((schema.required || []).includes('file'), fileRequired, code);
    }
    const download = operationOf(doc, '/1013', 'get').responses['200'];
    assert.ok(download.content['application/octet-stream']);
    assert.match(download.headers['Content-Disposition'].description, /^attachment; filename= <name>/);
    assert.equal(operationOf(doc, '/1013', 'post').requestBody, undefined, 'a code that reads nothing takes no body');

    const mail = operationOf(doc, '/1018', 'get').responses;
    assert.ok(mail['302'].headers.Location);
    assert.equal(mail['200'].content['text/plain'].examples.error.value, 'CGI ERROR');
    assert.equal(operationOf(doc, '/vb.htm', 'get').operationId, 'get_vb_htm');
    fs.writeFileSync(path.join(scratch, 'fixture-openapi.json'), JSON.stringify(doc));
  }],
  ['@redocly/cli finds the fixture\'s document valid', () => lint(path.join(scratch, 'fixture-openapi.json'))],

  ['a catalogue that lists a code twice is refused, not half written', () => {
    const row = JSON.parse(fs.readFileSync(path.join(here, 'fixture-catalogue.json'), 'utf8'))[0];
    const source = path.join(scratch, 'twice.json');
    fs.writeFileSync(source, JSON.stringify([row, row]));
    const output = path.join(scratch, 'twice-openapi.json');
    const r = spawnSync('python3', [generator, source, output], { encoding: 'utf8' });
    assert.notEqual(r.status, 0);
    assert.match(r.stderr, /listed twice/);
    assert.ok(!fs.existsSync(output));
  }],
];

let failed = 0;
for (const [name, check] of checks) {
  try {
    check();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed++;
    console.error(`not ok - ${name}\n${error.stack || error}`);
  }
}
fs.rmSync(scratch, { recursive: true, force: true });
console.log(`${checks.length - failed} passed, ${failed} failed`);
process.exitCode = failed ? 1 : 0;
