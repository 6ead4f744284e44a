// The patch on the page: kept in the address's fragment (#p=, a compact
// form of the .zvp text) after every edit, so a reload, a bookmark or a sent
// link opens it; the controls below the screen (Undo, Redo, Share, Save,
// Open) and a file dropped on the page. The program reads and checks the
// text itself (frontends/web/web_main.cpp); this file only changes its form.

(function () {
  'use strict';
  const kMaxFileBytes = 65536;

  // --- The compact form ----------------------------------------------------------
  //
  // "zelvatro-patch 1" becomes "1", each module line its kind's letter and
  // its values in the written order joined by ".", each link "L" and its
  // three numbers; the items are joined by "_". Every character is one a
  // fragment keeps as it is. Anything that does not fit goes back as a line
  // the program's reader refuses with its own message.
  const kinds = { Speaker: 'S', Oscillator: 'O', Noise: 'N', Microphone: 'I', Volume: 'V', Adder: 'A',
                  Multiplier: 'M' };
  const kindKeys = { S: ['zoom'], O: ['frequency', 'phase', 'waveform'], N: [], I: [], V: ['level'], A: [],
                     M: [] };
  const kindNames = Object.fromEntries(Object.entries(kinds).map(([name, letter]) => [letter, name]));
  const waves = { sine: 's', square: 'q', triangle: 't' };
  const waveNames = { s: 'sine', q: 'square', t: 'triangle' };

  function encode(text) {
    const items = [];
    for (const line of text.split('\n')) {
      const words = line.split(' ');
      if (words[0] === 'zelvatro-patch') items.push(words[1]);
      else if (words[0] === 'module' && kinds[words[2]])
        items.push(kinds[words[2]] + words.slice(3).map((w) => {
          const value = w.slice(w.indexOf('=') + 1);
          return waves[value] || value;
        }).join('.'));
      else if (words[0] === 'link') items.push('L' + words.slice(1).join('.'));
    }
    return items.join('_');
  }

  function decode(code) {
    const items = code.split('_');
    const lines = [`zelvatro-patch ${items.shift()}`];
    let index = 0;
    for (const item of items) {
      const letter = item[0];
      const values = item.slice(1).split('.');
      if (letter === 'L') {
        lines.push(`link ${values.join(' ')}`);
      } else if (kindNames[letter]) {
        const keys = ['x', 'y', ...kindKeys[letter]];
        const pairs = values.map((v, i) => `${keys[i] || 'extra'}=${keys[i] === 'waveform' ? waveNames[v] || v : v}`);
        lines.push(`module ${index++} ${kindNames[letter]} ${pairs.join(' ')}`);
      } else {
        lines.push(`entry-${item}`);  // refused as an unknown entry
      }
    }
    return lines.join('\n') + '\n';
  }

  function linkText() {
    const hash = location.hash;
    if (!hash.startsWith('#p=')) return '';
    let code = hash.slice(3);
    try { code = decodeURIComponent(code); } catch (error) { /* kept as it came */ }
    return decode(code);
  }

  // --- Between the page and the program ------------------------------------------------

  const page = window.ZelvatroPage;
  let opened = { bytes: new Uint8Array(0), name: '' };

  function patchText() {
    if (!window.Module || !Module._ZelvatroPatchText) return '';
    return Module.UTF8ToString(Module._ZelvatroPatchText());
  }

  function link() {
    return location.href.split('#')[0] + '#p=' + encode(patchText());
  }

  window.ZelvatroPatch = {
    startText: linkText,
    refused(message) { page.note(`The link's patch was not opened (${message}); this is the default patch.`); },
    // After every change: the address holds the patch, without a history entry.
    changed(text) { history.replaceState(history.state, '', '#p=' + encode(text)); },
    opened: () => opened,
    encode,
    decode,
  };

  // --- The controls ------------------------------------------------------------------

  // Ctrl+Z and Ctrl+Y as the program knows them (its key events).
  const keyZ = 'Z'.charCodeAt(0);
  const keyY = 'Y'.charCodeAt(0);
  const kCtrl = 1;

  function fileName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `Zelvatro ${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
           `${two(d.getHours())}.${two(d.getMinutes())}.${two(d.getSeconds())}.zvp`;
  }

  function save() {
    const text = patchText();
    if (!text) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    a.download = fileName();
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  async function share() {
    const url = link();
    if (navigator.share) {
      try {
        await navigator.share({ title: 'Zelvatro patch', url });
        return;
      } catch (error) {
        if (error && error.name === 'AbortError') return;  // the user closed the sheet
      }
    }
    try {
      await navigator.clipboard.writeText(url);
      page.note('The link to this patch is copied.');
    } catch (error) {
      page.note(`The link to this patch: ${url}`);
    }
  }

  // The program opens the bytes as they are (it checks they are UTF-8).
  async function openFile(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.slice(0, kMaxFileBytes + 1).arrayBuffer());
    opened = { bytes, name: file.name || 'file' };
    page.queue(['open']);
  }

  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.zvp,text/plain';
  picker.hidden = true;
  picker.addEventListener('change', () => {
    openFile(picker.files[0]);
    picker.value = '';
  });
  document.body.appendChild(picker);

  const controls = document.getElementById('controls');
  const buttons = [
    ['Undo', () => page.queue(['key', 0, keyZ, kCtrl])],
    ['Redo', () => page.queue(['key', 0, keyY, kCtrl])],
    ['Share', share],
    ['Save', save],
    ['Open', () => picker.click()],
  ];
  // Once the first frame is on screen; the bar keeps their height meanwhile.
  page.later(() => {
    for (const [label, action] of buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.id = `patch-${label.toLowerCase()}`;
      button.addEventListener('click', action);
      controls.appendChild(button);
    }
  });

  // Ctrl+S downloads the patch here, rather than the browser saving the page.
  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey && !event.altKey && !event.shiftKey && event.code === 'KeyS') {
      event.preventDefault();
      event.stopImmediatePropagation();
      save();
    }
  }, true);

  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) openFile(file);
  });
})();
