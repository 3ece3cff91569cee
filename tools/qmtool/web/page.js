'use strict';
(function () {
  const input = document.getElementById('call');
  const list = document.getElementById('suggestions');
  const answer = document.getElementById('answer');
  let active = -1;
  let typed = 0;
  let asked = 0;

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  // A server that cannot be reached answers as one that sent no JSON.
  async function getJson(url) {
    try {
      const response = await fetch(url, {headers: {Accept: 'application/json'}});
      let body = null;
      try { body = await response.json(); } catch (e) { body = null; }
      return {status: response.status, body: body};
    } catch (e) {
      return {status: 0, body: null};
    }
  }

  // Suggestions as the call is typed.
  function closeSuggestions() {
    list.hidden = true;
    list.textContent = '';
    input.setAttribute('aria-expanded', 'false');
    input.removeAttribute('aria-activedescendant');
    active = -1;
  }

  function highlight(index) {
    const options = list.querySelectorAll('[role=option]');
    options.forEach((option, i) => option.setAttribute('aria-selected', String(i === index)));
    active = index;
    if (index >= 0) input.setAttribute('aria-activedescendant', options[index].id);
    else input.removeAttribute('aria-activedescendant');
  }

  async function suggest() {
    const prefix = input.value.trim();
    const mine = ++typed;
    if (!prefix) { closeSuggestions(); return; }
    const result = await getJson('/api/v1/complete?limit=10&prefix=' + encodeURIComponent(prefix));
    if (mine !== typed) return;
    closeSuggestions();
    if (result.status !== 200 || !result.body || result.body.keys.length === 0) return;
    result.body.keys.forEach((key, i) => {
      const option = el('li', 'suggestion', key);
      option.id = 'suggestion-' + i;
      option.setAttribute('role', 'option');
      option.addEventListener('mousedown', (event) => {
        event.preventDefault();
        input.value = key;
        closeSuggestions();
        show(key, true);
      });
      list.appendChild(option);
    });
    list.hidden = false;
    input.setAttribute('aria-expanded', 'true');
  }

  input.addEventListener('input', suggest);
  input.addEventListener('keydown', (event) => {
    const options = list.querySelectorAll('[role=option]');
    if (event.key === 'Escape') {
      closeSuggestions();
    } else if (event.key === 'ArrowDown' && options.length) {
      event.preventDefault();
      highlight((active + 1) % options.length);
    } else if (event.key === 'ArrowUp' && options.length) {
      event.preventDefault();
      highlight(active <= 0 ? options.length - 1 : active - 1);
    } else if (event.key === 'Enter' && active >= 0 && options[active]) {
      input.value = options[active].textContent;
    }
  });
  input.addEventListener('blur', () => setTimeout(closeSuggestions, 0));

  // The answer, rendered from the description the server gives (the same one it renders into
  // the HTML of a shared link): a string is text, an object one element of a fixed few, its
  // attributes set in the order the server writes them.
  const TAGS = new Set(['section', 'h2', 'h3', 'h4', 'p', 'ul', 'li', 'span', 'strong', 'a',
                        'pre', 'div']);

  function render(node) {
    if (typeof node === 'string') return document.createTextNode(node);
    const element = document.createElement(TAGS.has(node.tag) ? node.tag : 'span');
    if (node.class) element.setAttribute('class', node.class);
    if ('call' in node) {
      element.setAttribute('href', '/?call=' + encodeURIComponent(node.call));
      element.setAttribute('data-call', node.call);
    }
    if ('label' in node) {
      element.setAttribute('tabindex', '0');
      element.setAttribute('aria-label', node.label);
    }
    (node.children || []).forEach((child) => element.appendChild(render(child)));
    return element;
  }

  async function show(call, push) {
    call = call.trim().toUpperCase();
    if (!call) return;
    if (push) history.pushState({call: call}, '', '/?call=' + encodeURIComponent(call));
    input.value = call;
    closeSuggestions();
    const mine = ++asked;
    const result = await getJson('/page/answer?call=' + encodeURIComponent(call));
    // Only the answer to the last question is shown, whatever order the answers come in.
    if (mine !== asked) return;
    answer.textContent = '';
    if (result.body && Array.isArray(result.body.answer)) {
      document.title = result.body.title;
      result.body.answer.forEach((node) => answer.appendChild(render(node)));
    } else {
      const why = (result.body && result.body.error) || 'The lookup failed.';
      answer.appendChild(render({tag: 'p', class: 'error', children: [why]}));
    }
  }

  document.getElementById('search').addEventListener('submit', (event) => {
    event.preventDefault();
    show(input.value, true);
  });
  document.addEventListener('click', (event) => {
    const link = event.target.closest('a[data-call]');
    if (!link || event.ctrlKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    show(link.dataset.call, true);
  });
  window.addEventListener('popstate', () => {
    const call = new URLSearchParams(location.search).get('call');
    if (call) show(call, false);
    else { answer.textContent = ''; input.value = ''; document.title = 'QSL routes'; }
  });

  // The server has rendered the answer to the call of the address already.
  input.focus();
})();
