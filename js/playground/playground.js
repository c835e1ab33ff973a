// The playground: an editor with highlighting, the inputs of a run, and its
// result, logs and errors. korrin runs in this page; nothing leaves it.
import { Korrin, KorrinError } from '../dist/index.mjs';
import { examples } from './examples.js';

const $ = (id) => document.getElementById(id);
const source = $('source');
const highlight = $('highlight');
const gutter = $('gutter');
const language = $('language');
const runButton = $('run');
const status = $('status');

const KORSCRIPT_KEYWORDS = /^(\s*)(given|when|then|and|if|endif|foreach|endforeach|rule|scenario)\b/i;
const LUA_KEYWORDS = new Set(['and', 'break', 'do', 'else', 'elseif', 'end', 'false', 'for', 'function',
    'goto', 'if', 'in', 'local', 'nil', 'not', 'or', 'repeat', 'return', 'then', 'true', 'until', 'while']);

let errorLine = null;

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const span = (kind, text) => `<span class="${kind}">${escapeHtml(text)}</span>`;

// One Korscript line: the section keyword at its start, every quoted argument, comments.
function korscriptLine(line) {
    if (/^\s*#/.test(line)) return span('c', line);
    let html = '';
    let rest = line;
    const keyword = KORSCRIPT_KEYWORDS.exec(rest);
    if (keyword) {
        html += escapeHtml(keyword[1]) + span('kw', keyword[2]);
        rest = rest.slice(keyword[0].length);
    }
    const quoted = /'[^']*'?/g;
    let at = 0;
    for (let m; (m = quoted.exec(rest));) {
        html += escapeHtml(rest.slice(at, m.index)) + span('q', m[0]);
        at = m.index + m[0].length;
    }
    return html + escapeHtml(rest.slice(at));
}

// One Lua line: keywords, strings and comments (a comment ends the line).
function luaLine(line) {
    const token = /--.*$|"(?:[^"\\]|\\.)*"?|'(?:[^'\\]|\\.)*'?|[A-Za-z_][A-Za-z0-9_]*/g;
    let html = '';
    let at = 0;
    for (let m; (m = token.exec(line));) {
        const text = m[0];
        let kind = null;
        if (text.startsWith('--')) kind = 'c';
        else if (text[0] === '"' || text[0] === "'") kind = 'q';
        else if (LUA_KEYWORDS.has(text)) kind = 'kw';
        if (!kind) continue;
        html += escapeHtml(line.slice(at, m.index)) + span(kind, text);
        at = m.index + text.length;
    }
    return html + escapeHtml(line.slice(at));
}

function render() {
    const lines = source.value.split('\n');
    const paint = language.value === 'lua' ? luaLine : korscriptLine;
    highlight.innerHTML = lines
        .map((line, i) => {
            const html = paint(line) || ' ';
            return i + 1 === errorLine ? `<span class="err">${html}</span>` : html;
        })
        .join('\n') + '\n';
    gutter.innerHTML = lines
        .map((_, i) => (i + 1 === errorLine ? `<span class="error-line">${i + 1}</span>` : String(i + 1)))
        .join('\n') + '\n';
    syncScroll();
}

function syncScroll() {
    highlight.scrollTop = source.scrollTop;
    highlight.scrollLeft = source.scrollLeft;
    gutter.scrollTop = source.scrollTop;
}

function showError(message, line) {
    const box = $('error');
    box.hidden = false;
    // The line is shown apart, so the chunk's "korscript:N: " in front of the message goes.
    box.textContent = line ? `Line ${line}: ${message.replace(/^[^:\s]+:\d+: /, '')}` : message;
    errorLine = line;
    render();
}

function clearOutcome() {
    $('error').hidden = true;
    $('error').textContent = '';
    $('result').textContent = '';
    $('logs').textContent = '';
    errorLine = null;
    render();
}

function pretty(result, output) {
    if (result === null) return '';
    return typeof result === 'string' ? output : JSON.stringify(result, null, 2);
}

function loadExample(id) {
    const example = examples.find((e) => e.id === id);
    if (!example) return;
    source.value = example.program;
    language.value = example.language;
    $('data').value = example.data;
    $('keys').value = example.keys;
    $('conf').value = example.conf ?? '';
    clearOutcome();
}

function run(korrin) {
    clearOutcome();
    const options = { data: $('data').value || null, keys: $('keys').value || null, conf: $('conf').value };
    const started = performance.now();
    try {
        const outcome = language.value === 'lua' ? korrin.lua(source.value, options) : korrin.korscript(source.value, options);
        $('result').textContent = pretty(outcome.result, outcome.output);
        $('logs').textContent = outcome.logs.join('\n');
        status.textContent = `Ran in ${Math.round(performance.now() - started)} ms, exit code ${outcome.exitCode}`;
    } catch (e) {
        if (!(e instanceof KorrinError)) throw e;
        $('logs').textContent = e.logs.join('\n');
        showError(e.message, e.line);
        status.textContent = `Failed (${e.status})`;
    }
}

function setUp(korrin) {
    const menu = $('example');
    for (const example of examples) menu.add(new Option(example.title, example.id));
    menu.addEventListener('change', () => loadExample(menu.value));
    language.addEventListener('change', render);
    source.addEventListener('input', () => {
        errorLine = null;
        render();
    });
    source.addEventListener('scroll', syncScroll);
    source.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            run(korrin);
        }
    });
    runButton.addEventListener('click', () => run(korrin));
    loadExample(examples[0].id);
    runButton.disabled = false;
    status.textContent = `Ready: korrin ${korrin.version} (Ctrl+Enter runs)`;
    document.body.dataset.ready = 'true';
}

Korrin.create().then(setUp, (e) => {
    status.textContent = `korrin could not be loaded: ${e.message}`;
});
