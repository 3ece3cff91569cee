/*
 * Holds the browser side of the lookup as three string literals: the page, its script and its
 * style. The HTML gives an empty frame; the script fills it from the JSON API with the facts of
 * the list, suggestions and lookup results, and the style dresses both. Names alone tie the three
 * together: the script finds elements by id, and the style matches ids and the classes that the
 * script assigns, so a renamed one has to change in all the places that use it. The returned views
 * point to literals and stay valid for the whole run of the program.
 */
#include "web/web_page.h"

namespace qm::tool {

// The page refers to /page.css and /page.js because the content policy sent with it blocks inline
// style and script. The script tag stands in the head, so it needs defer: run at once, it would
// find none of the elements that it looks up first. The form and the links lead to /?call=CALL, an
// address that also works in a new tab or as a bookmark: the server returns this same page, and
// the script reads the call from the query.
std::string_view PageHtml() {
  // The raw string ends at a closing parenthesis followed by html and a quote, so the markup may
  // hold quotes freely. The script depends on the ids list-info, search, call, suggestions and
  // answer; without one of them getElementById gives null and the code using it throws. The
  // maxlength of 64 equals the longest key that the API takes. The suggestion list starts hidden,
  // in step with aria-expanded, and aria-live lets a screen reader announce a new answer although
  // the focus stays where it is.
  return R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>QSL routes</title>
<link rel="stylesheet" href="/page.css">
<script src="/page.js" defer></script>
</head>
<body>
<header>
<h1>QSL routes</h1>
<p id="list-info"></p>
</header>
<main>
<form id="search" action="/" method="get" role="search">
<label for="call">Callsign</label>
<div class="combo">
<input id="call" name="call" type="text" autocomplete="off" autocapitalize="characters"
 spellcheck="false" maxlength="64" role="combobox" aria-autocomplete="list"
 aria-expanded="false" aria-controls="suggestions">
<ul id="suggestions" role="listbox" aria-label="Matching calls" hidden></ul>
</div>
<button type="submit">Look up</button>
</form>
<nav aria-label="Texts of the list">
<a href="/?call=HELP" data-call="HELP">Help</a>
<a href="/?call=KIP" data-call="KIP">Columns (KIP)</a>
<a href="/?call=DOR" data-call="DOR">Columns (DOR)</a>
</nav>
<div id="answer" aria-live="polite"></div>
</main>
</body>
</html>
)html";
}

// The form, a suggestion, a link, the back button and the first load all end in show, which
// upper-cases the call, fetches it and rebuilds the answer. Its push argument adds a history entry
// for lookups the user starts; it is false for popstate and the first load, where the address
// already names the call and another entry would get in the way of going back. A 404 whose body
// has calls becomes the card with the nearest keys; other failures show the API's error text.
std::string_view PageScript() {
  // Answers can arrive out of order, so suggest and show each take a number from a counter, typed
  // or asked, and drop an answer whose number is no longer the latest. Typing V and then P takes 1
  // and 2, and a late answer to V is ignored. A suggestion reacts to mousedown and cancels its
  // default so that the input keeps the focus; blur would close the list. Text from the list
  // enters through text nodes, so markup in a route appears as characters. The arrow keys wrap:
  // with three options, Down from index 2 gives (2 + 1) % 3 = 0.
  return R"js('use strict';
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

  function callLink(call, text) {
    const link = el('a', 'call-link', text || call);
    link.href = '/?call=' + encodeURIComponent(call);
    link.dataset.call = call;
    return link;
  }

  async function getJson(url) {
    const response = await fetch(url, {headers: {Accept: 'application/json'}});
    let body = null;
    try { body = await response.json(); } catch (e) { body = null; }
    return {status: response.status, body: body};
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

  // The answer, as cards.
  function routeLine(route) {
    const item = el('li', 'route route-' + route.meaning);
    const what = el('span', 'what');
    switch (route.meaning) {
      case 'via':
        what.append('via ');
        if (route.call && route.text === route.call) what.appendChild(callLink(route.call));
        else what.appendChild(el('span', 'text address', route.text));
        break;
      case 'not-via':
        what.appendChild(el('strong', 'warning-label', 'NOT via'));
        what.append(' ');
        what.appendChild(el('span', 'text', route.call || route.text));
        break;
      case 'home-call':
        what.append('to the home call ');
        what.appendChild(route.call ? callLink(route.call) : el('span', 'text', route.text));
        break;
      case 'pirate':
        what.appendChild(el('strong', 'warning-label', 'Pirate'));
        what.append(' ');
        what.appendChild(el('span', 'text', route.text));
        break;
      case 'callbook':
        what.append('callbook address');
        if (route.callbook_year) what.append(' (edition ' + route.callbook_year + ')');
        what.append(': ');
        what.appendChild(el('span', 'text', route.text));
        break;
      case 'text-file':
        what.append('text file ');
        what.appendChild(el('span', 'text', route.text));
        break;
      default:
        what.appendChild(el('span', 'text address', route.text));
    }
    item.appendChild(what);
    const meta = el('span', 'meta', 'issue ' + route.issue + ', ' + route.date.trim() + ', ' +
                    (route.current ? 'current' : 'older issue'));
    if (!route.current) item.classList.add('older');
    item.appendChild(meta);
    return item;
  }

  function routesList(routes) {
    const ul = el('ul', 'routes');
    routes.forEach((route) => ul.appendChild(routeLine(route)));
    return ul;
  }

  async function textFile(key, into) {
    const result = await getJson('/api/v1/text/' + encodeURIComponent(key));
    if (result.status === 200 && result.body) {
      const pre = el('pre', 'text-file', result.body.text);
      pre.tabIndex = 0;
      pre.setAttribute('aria-label', result.body.name);
      into.appendChild(pre);
    } else {
      into.appendChild(el('p', 'error', 'The text file cannot be shown.'));
    }
  }

  function card(call) {
    const section = el('section', 'card');
    section.appendChild(el('h2', null, call.call));
    section.appendChild(routesList(call.routes));
    call.routes.filter((r) => r.meaning === 'text-file').forEach(() => textFile(call.call, section));
    if (call.follow_ups.length) {
      const follow = el('div', 'follow-ups');
      follow.appendChild(el('h3', null, 'Routes the entries above refer to'));
      call.follow_ups.forEach((f) => {
        const nested = el('section', 'card nested');
        const heading = el('h4');
        heading.appendChild(callLink(f.reference, f.reference));
        nested.appendChild(heading);
        if (f.found) nested.appendChild(routesList(f.routes));
        else nested.appendChild(el('p', 'missing', 'Not in the list.'));
        follow.appendChild(nested);
      });
      section.appendChild(follow);
    }
    return section;
  }

  function notFound(call, nearest) {
    const section = el('section', 'card not-found');
    section.appendChild(el('h2', null, call));
    section.appendChild(el('p', null, call + ' is not in the list.'));
    if (nearest && nearest.length) {
      const p = el('p', null, 'Nearest calls: ');
      nearest.forEach((key, i) => {
        if (i) p.append(', ');
        p.appendChild(callLink(key));
      });
      section.appendChild(p);
    }
    return section;
  }

  async function show(call, push) {
    call = call.trim().toUpperCase();
    if (!call) return;
    if (push) history.pushState({call: call}, '', '/?call=' + encodeURIComponent(call));
    input.value = call;
    closeSuggestions();
    document.title = call + ' - QSL routes';
    const mine = ++asked;
    const result = await getJson('/api/v1/lookup/' + encodeURIComponent(call));
    // Only the answer to the last question is shown, whatever order the answers come in.
    if (mine !== asked) return;
    answer.textContent = '';
    if (result.status === 200 && result.body) {
      result.body.calls.forEach((c) => answer.appendChild(card(c)));
    } else if (result.status === 404 && result.body && result.body.calls) {
      answer.appendChild(notFound(call, result.body.nearest));
    } else {
      answer.appendChild(el('p', 'error', (result.body && result.body.error) || 'The lookup failed.'));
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
    else { answer.textContent = ''; input.value = ''; }
  });

  getJson('/api/v1/list').then((result) => {
    if (result.status !== 200 || !result.body) return;
    const h = result.body.header;
    document.getElementById('list-info').textContent =
        [h[0], h[2], 'Issue ' + result.body.issue, result.body.date.trim()].filter(Boolean).join(', ');
  });
  const first = new URLSearchParams(location.search).get('call');
  if (first) show(first, false);
})();
)js";
}

// routeLine forms a class from "route-" and the meaning that the API reports, so the warning
// colours depend on the exact values not-via and pirate, while older marks a route that is not
// current. highlight sets aria-selected, which the suggestion rule reads, so the keyboard and the
// pointer mark an option in the same colours. text-transform alters only how typed letters look
// and not the value of the input, so show still has to upper-case the call itself.
std::string_view PageStyle() {
  // .combo is positioned so that the suggestion list, absolute with top at 100%, hangs right below
  // the input and covers what follows instead of pushing it down. The list has no display rule,
  // since one would override the hidden attribute with which the script closes it. The warning
  // rule has the same specificity as .route and must come after it for its side padding to win.
  // .text-file keeps blanks and scrolls sideways, because wrapped lines would break the columns;
  // .address keeps blanks but wraps.
  return R"css(:root { color-scheme: light; }
body { font-family: system-ui, sans-serif; margin: 0; color: #1a1a1a; background: #fff;
       line-height: 1.45; }
header, main { max-width: 46rem; margin: 0 auto; padding: 0 1rem; }
h1 { font-size: 1.6rem; margin: 1rem 0 0.25rem; }
#list-info { color: #444; margin: 0 0 1rem; }
form { display: flex; flex-wrap: wrap; gap: 0.5rem; align-items: flex-end; }
label { width: 100%; font-weight: 600; }
.combo { position: relative; flex: 1 1 12rem; }
input { width: 100%; box-sizing: border-box; font-size: 1.1rem; padding: 0.5rem;
        border: 2px solid #555; border-radius: 4px; text-transform: uppercase; }
button { font-size: 1.1rem; padding: 0.5rem 1rem; border: 2px solid #0b4f8a; background: #0b4f8a;
         color: #fff; border-radius: 4px; cursor: pointer; }
:focus-visible { outline: 3px solid #c25e00; outline-offset: 2px; }
#suggestions { position: absolute; left: 0; right: 0; top: 100%; z-index: 1; margin: 0;
               padding: 0; list-style: none; background: #fff; border: 2px solid #555;
               border-top: none; max-height: 16rem; overflow-y: auto; }
.suggestion { padding: 0.4rem 0.5rem; cursor: pointer; }
.suggestion[aria-selected=true], .suggestion:hover { background: #0b4f8a; color: #fff; }
nav { margin: 0.75rem 0; display: flex; flex-wrap: wrap; gap: 1rem; }
a { color: #0b4f8a; }
.card { border: 1px solid #888; border-radius: 6px; padding: 0.5rem 1rem; margin: 1rem 0; }
.card.nested { margin: 0.5rem 0 0.5rem 1rem; border-color: #aaa; }
.card h2 { margin: 0.25rem 0; font-size: 1.3rem; }
.card h3 { font-size: 1rem; margin: 0.75rem 0 0.25rem; }
.card h4 { margin: 0.25rem 0; font-size: 1rem; }
.routes { list-style: none; padding: 0; margin: 0; }
.route { padding: 0.35rem 0; border-top: 1px solid #ddd; display: flex; flex-wrap: wrap;
         gap: 0.25rem 1rem; justify-content: space-between; }
.route:first-child { border-top: none; }
.route .meta { color: #444; font-size: 0.9rem; }
.route.older .what { color: #333; }
.route-not-via, .route-pirate { background: #fdecea; color: #7a1010; padding: 0.35rem 0.5rem;
                                border-left: 4px solid #a31515; }
.warning-label { color: #7a1010; }
.address { white-space: pre-wrap; }
.text-file { background: #f4f4f4; padding: 0.5rem; overflow-x: auto; white-space: pre;
             font-family: ui-monospace, monospace; }
.not-found p, .missing { color: #333; }
.error { color: #7a1010; }
)css";
}

}  // namespace qm::tool
