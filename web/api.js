// The API page: lists the request codes of openapi.json by module, shows what each takes and
// answers, signs in and sends requests. Everything it knows of the codes comes from the document,
// so a new request row shows up here as soon as the document is built again.
//
// The session cookie is HttpOnly: the page never sees it, and learns whether a session is live from
// the answers (401: none, 403: the account lacks the code's right). The password is read from the
// form once, turned into its MD5 digest and sent; neither is kept anywhere.
'use strict';

const QUERY_LIMIT = 255; // characters of a GET query that the recorder keeps
const UPLOAD_INTAKES = ['upload', 'upload-temp', 'upload-raw', 'upload-stream'];

const $ = (id) => document.getElementById(id);
let codes = [];     // one entry per request code, in the document's order
const byCode = new Map();
let current = null; // the code shown

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}

// ---- the document --------------------------------------------------------------------------------

function codeOf(path, item) {
  const post = item.post || {};
  const get = item.get || {};
  const json = post.requestBody && post.requestBody.content && post.requestBody.content['application/json'];
  const schema = (json && json.schema) || {};
  const examples = (json && json.examples) || {};
  const required = new Set(schema.required || []);
  const members = schema.type === 'object'
    ? Object.entries(schema.properties || {}).map(([key, s]) => ({ key, schema: s, required: required.has(key) }))
    : [];
  return {
    path,
    code: path.slice(path.lastIndexOf('/cgi-bin/webcgi') + '/cgi-bin/webcgi'.length),
    module: (post.tags || get.tags || ['other'])[0],
    summary: post.summary || get.summary || '',
    right: post['x-right'] || '',
    intake: post['x-intake'] || 'none',
    answer: post['x-answer'] || '',
    handler: post['x-handler'] || '',
    description: post.description || '',
    getDescription: get.description || '',
    bodyDescription: (post.requestBody && post.requestBody.description) || '',
    responses: post.responses || {},
    members,
    examples,
  };
}

function searchText(c) {
  return [c.code, c.summary, c.module, c.right, c.intake, c.handler, ...c.members.map((m) => m.key)]
    .join(' ').toLowerCase();
}

async function loadDocument() {
  const answer = await fetch('openapi.json', { cache: 'no-cache' });
  if (!answer.ok) throw new Error(`openapi.json answered ${answer.status}`);
  const doc = await answer.json();
  codes = Object.entries(doc.paths || {}).map(([path, item]) => codeOf(path, item));
  byCode.clear();
  for (const c of codes) {
    c.text = searchText(c);
    byCode.set(c.code, c);
  }
  const modules = (doc.tags || []).map((t) => t.name);
  for (const c of codes) if (!modules.includes(c.module)) modules.push(c.module);

  const info = $('doc-info');
  info.textContent = `${codes.length} request codes in ${modules.length} modules · `;
  const link = element('a', 'openapi.json');
  link.href = 'openapi.json';
  info.append(link);

  const list = $('modules');
  list.replaceChildren();
  for (const name of modules) {
    const details = element('details', undefined, 'module');
    details.dataset.module = name;
    const summary = element('summary');
    const ul = element('ul');
    for (const c of codes.filter((x) => x.module === name)) {
      const li = element('li');
      li.dataset.code = c.code;
      const button = element('button');
      button.type = 'button';
      button.dataset.code = c.code;
      button.append(element('span', c.code, 'code'), c.summary);
      button.addEventListener('click', () => showCode(c));
      li.append(button);
      c.item = li;
      ul.append(li);
    }
    details.append(summary, ul);
    list.append(details);
  }
  filterCodes();
  const wanted = byCode.get(decodeURIComponent(location.hash.slice(1)));
  if (wanted) showCode(wanted);
}

function filterCodes() {
  const words = $('search').value.toLowerCase().split(/\s+/).filter(Boolean);
  let shown = 0;
  for (const details of document.querySelectorAll('details.module')) {
    let inModule = 0;
    for (const li of details.querySelectorAll('li')) {
      const c = byCode.get(li.dataset.code);
      const match = words.every((w) => c.text.includes(w));
      li.hidden = !match;
      if (match) inModule++;
    }
    const total = details.querySelectorAll('li').length;
    details.querySelector('summary').textContent =
      `${details.dataset.module} (${words.length ? `${inModule} of ${total}` : total})`;
    details.hidden = inModule === 0;
    if (words.length) details.open = inModule > 0;
    shown += inModule;
  }
  $('search-count').textContent = words.length ? `${shown} of ${codes.length} codes match` : '';
}

// ---- one code ------------------------------------------------------------------------------------

function rangeText(schema) {
  if (schema.format === 'int32') return 'any 32-bit integer';
  const low = schema.minimum, high = schema.maximum;
  if (low !== undefined && high !== undefined) return `${low} … ${high}`;
  if (low !== undefined) return `${low} or more`;
  if (high !== undefined) return `at most ${high}`;
  return '';
}

// The request text the form starts with: the document's example of the JSON members (the
// required ones, or every one), a number, or nothing.
function initialText(c) {
  if (c.intake === 'json') {
    const example = c.examples[$('optional-members').checked ? 'every' : 'required'];
    return JSON.stringify(example ? example.value : {}, null, 2);
  }
  if (c.intake === 'number') return '0';
  return '';
}

function fact(list, name, value) {
  list.append(element('dt', name), element('dd', value));
}

function showCode(c) {
  current = c;
  for (const b of document.querySelectorAll('#modules button[aria-current]')) b.removeAttribute('aria-current');
  const button = c.item.querySelector('button');
  button.setAttribute('aria-current', 'true');
  c.item.closest('details').open = true;
  if (location.hash !== `#${c.code}`) history.replaceState(null, '', `#${c.code}`);

  $('welcome').hidden = true;
  $('code').hidden = false;
  $('code-name').textContent = c.code;
  $('code-summary').textContent = c.summary;
  const facts = $('code-facts');
  facts.replaceChildren();
  fact(facts, 'Path', c.path);
  fact(facts, 'Module', c.module);
  fact(facts, 'Right', c.description.split('\n')[0].replace(/^Right: /, ''));
  fact(facts, 'Intake', c.intake + (c.bodyDescription ? `: ${c.bodyDescription}` : ''));
  const answer = (c.responses['200'] || c.responses['302'] || {}).description || c.answer;
  fact(facts, 'Answer', answer.replace(/^The answer: /, ''));
  fact(facts, 'Handler', c.handler);

  const notes = $('code-notes');
  notes.replaceChildren();
  const extra = [...c.description.split('\n\n').slice(1), ...c.getDescription.split('\n\n').slice(1)];
  for (const text of extra) notes.append(element('p', text));
  for (const status of ['500', '401', '403']) {
    const r = c.responses[status];
    if (r && r.description) notes.append(element('p', `${status}: ${r.description}`));
  }

  const tbody = $('members').querySelector('tbody');
  tbody.replaceChildren();
  for (const m of c.members) {
    const tr = element('tr');
    tr.append(element('td', m.key, 'code'), element('td', m.schema.type || ''), element('td', rangeText(m.schema)),
      element('td', m.required ? 'yes' : 'no'));
    tbody.append(tr);
  }
  $('members').hidden = c.members.length === 0;
  $('members-none').hidden = c.members.length > 0 || c.intake === 'json';
  $('members-none').textContent = c.intake === 'json' ? '' : `The request text is ${intakeWords(c.intake)}.`;

  const upload = UPLOAD_INTAKES.includes(c.intake);
  $('upload').hidden = !upload;
  $('file').value = '';
  $('upload-query').value = '';
  $('body').hidden = upload || c.intake === 'none';
  $('body-label').hidden = upload || c.intake === 'none';
  $('optional-label').hidden = !c.members.some((m) => !m.required);
  $('optional-members').checked = false;
  $('method').value = 'POST';
  $('method').disabled = upload;
  $('body').value = initialText(c);
  $('response').hidden = true;
  describeRequest();
}

function intakeWords(intake) {
  return {
    none: 'not read: the code takes nothing',
    number: 'one decimal number',
    text: 'a free text',
    upload: 'a multipart upload of the part "file"',
    'upload-temp': 'a multipart upload of the part "file"',
    'upload-raw': 'a multipart upload',
    'upload-stream': 'a multipart upload',
  }[intake] || intake;
}

// ---- sending -------------------------------------------------------------------------------------

// The query a GET sends for a request text: a JSON document compacted, each double quote written
// %22 (the only escape the recorder decodes); what the browser would escape further is escaped
// here, so the note shows the query exactly as it goes.
function queryFor(text) {
  let query = text.trim();
  try {
    query = JSON.stringify(JSON.parse(query));
  } catch {
    // not JSON: sent as typed
  }
  query = query.replaceAll('"', '%22').replaceAll('#', '%23');
  return new URL(`?${query}`, location.href).search.slice(1);
}

function describeRequest() {
  const note = $('request-note');
  note.classList.remove('warn');
  const c = current;
  if (!c) return;
  if (UPLOAD_INTAKES.includes(c.intake)) {
    note.textContent = 'Sent as a multipart/form-data POST with the chosen file as the part "file".';
    return;
  }
  if ($('method').value === 'GET') {
    const query = c.intake === 'none' ? '' : queryFor($('body').value);
    const lines = [`Query sent (${query.length} characters): ${query ? `?${query}` : '(none)'}`];
    if (query.length > QUERY_LIMIT) {
      lines.push(`The recorder keeps only the first ${QUERY_LIMIT} characters of a query: send this one as POST.`);
      note.classList.add('warn');
    }
    if (/%(?!22)[0-9A-Fa-f]{2}/.test(query)) {
      lines.push('Escapes other than %22 reach the code as sent (a blank arrives as %20).');
      note.classList.add('warn');
    }
    note.textContent = lines.join('\n');
    return;
  }
  if (c.intake === 'none') note.textContent = 'Sent as a POST without a body (the code reads none).';
  else if (c.intake === 'text') note.textContent = 'Sent as a POST body of type application/x-www-form-urlencoded, as typed.';
  else note.textContent = 'Sent as a POST body of type application/json, as typed.';
}

function requestOf(c) {
  if (UPLOAD_INTAKES.includes(c.intake)) {
    const form = new FormData();
    const file = $('file').files[0];
    if (file) form.append('file', file, file.name);
    const query = $('upload-query').value.trim();
    return { url: query ? `${c.path}?${queryFor(query)}` : c.path, init: { method: 'POST', body: form } };
  }
  if ($('method').value === 'GET') {
    const query = c.intake === 'none' ? '' : queryFor($('body').value);
    return { url: query ? `${c.path}?${query}` : c.path, init: { method: 'GET' } };
  }
  const type = c.intake === 'text' ? 'application/x-www-form-urlencoded' : 'application/json';
  return { url: c.path, init: { method: 'POST', headers: { 'Content-Type': type }, body: c.intake === 'none' ? '' : $('body').value } };
}

// The file name of a download answer: the header form is "attachment; filename= name" (one blank,
// no quotes), quoted names are taken too; only the last path component is kept.
function downloadName(disposition) {
  const match = /filename\*?\s*=\s*("([^"]*)"|[^;]*)/i.exec(disposition || '');
  if (!match) return '';
  const name = (match[2] !== undefined ? match[2] : match[1]).trim();
  return name.split(/[\\/]/).pop();
}

let downloadUrl = null;

async function showAnswer(c, answer) {
  $('response').hidden = false;
  const status = $('response-status');
  status.textContent = `${answer.status} ${answer.statusText}` +
    (answer.redirected ? ` (after the redirect to ${answer.url})` : '');
  status.className = answer.ok ? 'ok' : 'refused';
  $('response-headers').textContent = [...answer.headers].map(([k, v]) => `${k}: ${v}`).join('\n');

  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  const disposition = answer.headers.get('content-disposition') || '';
  const body = $('response-body');
  if (/attachment/i.test(disposition)) {
    const blob = await answer.blob();
    downloadUrl = URL.createObjectURL(blob);
    const name = downloadName(disposition) || 'download';
    const link = $('download-link');
    link.href = downloadUrl;
    link.download = name;
    link.textContent = `${name} (${blob.size} bytes)`;
    $('response-download').hidden = false;
    body.textContent = '';
    body.hidden = true;
  } else {
    $('response-download').hidden = true;
    body.hidden = false;
    const text = await answer.text();
    const type = answer.headers.get('content-type') || '';
    if (/application\/json/i.test(type) && text) {
      try {
        body.textContent = JSON.stringify(JSON.parse(text), null, 2);
      } catch {
        body.textContent = `${text}\n\n(not strict JSON: shown as sent)`;
      }
    } else {
      body.textContent = text === '' ? '(empty body)' : text;
    }
  }
  noteSession(c, answer.status);
}

async function send(event) {
  event.preventDefault();
  const c = current;
  if (!c) return;
  const { url, init } = requestOf(c);
  $('send').disabled = true;
  try {
    await showAnswer(c, await fetch(url, { ...init, credentials: 'same-origin', cache: 'no-store' }));
  } catch (error) {
    $('response').hidden = false;
    $('response-status').textContent = `The request failed: ${error.message}`;
    $('response-status').className = 'refused';
    $('response-headers').textContent = '';
    $('response-body').textContent = '';
  } finally {
    $('send').disabled = false;
  }
}

// ---- the session ---------------------------------------------------------------------------------

function setSession(text, state) {
  const line = $('session');
  line.textContent = text;
  line.className = state || '';
}

function noteSession(c, status) {
  if (status === 401) setSession(`Not signed in: ${c.code} answered 401 (no live session).`, 'refused');
  else if (status === 403) setSession(`Signed in, but the account lacks the right "${c.right}" that ${c.code} needs (403).`, 'refused');
  else if (status < 400 && c.right !== 'public' && c.code !== '/1014' && !$('session').classList.contains('signed-in'))
    setSession('Signed in (the recorder served a code that needs a session).', 'signed-in');
}

async function signIn(event) {
  event.preventDefault();
  if (typeof window.md5 !== 'function') {
    setSession('This page was built without its MD5 code: run scripts/deps.sh, then build again.', 'refused');
    return;
  }
  const userName = $('user-name').value;
  const passwordField = $('password');
  const request = JSON.stringify({ userName, md5: window.md5(passwordField.value) });
  passwordField.value = '';
  try {
    const answer = await fetch('/cgi-bin/webcgi/1000', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: request,
      credentials: 'same-origin', cache: 'no-store',
    });
    const text = await answer.text();
    let type = null;
    try {
      type = JSON.parse(text).type;
    } catch {
      // not the sign-in answer
    }
    if (answer.ok && typeof type === 'number' && type >= 0)
      setSession(`Signed in as ${userName} (${type === 0 ? 'administrator' : `user type ${type}`}).`, 'signed-in');
    else if (type === -2)
      setSession(`Sign-in refused: the account ${userName} may not use the web interface.`, 'refused');
    else if (type === -1)
      setSession('Sign-in refused: wrong user name or password, or too many failed sign-ins from this address.', 'refused');
    else
      setSession(`Sign-in failed: the recorder answered ${answer.status} ${text.slice(0, 80)}`, 'refused');
  } catch (error) {
    setSession(`Sign-in failed: ${error.message}`, 'refused');
  }
}

async function signOut() {
  try {
    const answer = await fetch('/cgi-bin/webcgi/1014', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '',
      credentials: 'same-origin', cache: 'no-store',
    });
    if (answer.status === 401) setSession('Not signed in: there was no live session to end.', 'refused');
    else if (answer.ok) setSession('Signed out: the session has ended.');
    else setSession(`Sign-out failed: the recorder answered ${answer.status}.`, 'refused');
  } catch (error) {
    setSession(`Sign-out failed: ${error.message}`, 'refused');
  }
}

// ---- start ---------------------------------------------------------------------------------------

$('sign-in').addEventListener('submit', signIn);
$('sign-out-button').addEventListener('click', signOut);
$('search').addEventListener('input', filterCodes);
$('request').addEventListener('submit', send);
$('method').addEventListener('change', describeRequest);
$('body').addEventListener('input', describeRequest);
$('optional-members').addEventListener('change', () => {
  $('body').value = initialText(current);
  describeRequest();
});
$('reset-body').addEventListener('click', () => {
  $('body').value = initialText(current);
  describeRequest();
});
window.addEventListener('hashchange', () => {
  const c = byCode.get(decodeURIComponent(location.hash.slice(1)));
  if (c && c !== current) showCode(c);
});
if (typeof window.md5 !== 'function')
  setSession('This page was built without its MD5 code: run scripts/deps.sh, then build again.', 'refused');
loadDocument().catch((error) => {
  $('doc-info').textContent = `The API description could not be loaded: ${error.message}`;
});
