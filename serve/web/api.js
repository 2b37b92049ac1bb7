// The client of the server's JSON API. Every request carries the page's token; every change
// carries the revision this page last saw, so a change made on an old view is refused (409)
// and the page then shows the model as it is now. A long poll (wait) tells the page of changes
// made in other windows.

import { store, redraw } from "./store.js";
import { showError } from "./dom.js";

const token = document.querySelector('meta[name="zolm-token"]').content;

export async function api(method, path, body) {
  const init = { method, headers: { "X-Zolm-Token": token } };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const res = await fetch("/api/" + path, init);
  const text = await res.text();
  let data = null;
  try { data = JSON.parse(text); } catch (e) { data = null; }
  if (!res.ok) {
    const err = new Error((data && data.error) || (res.status + " " + res.statusText));
    err.status = res.status;
    throw err;
  }
  return data === null ? text : data;
}

// Changes run one after another: a name committed as its box loses focus is applied before
// the change of the button that took the focus. A change carries the revision of the view it
// was made on, moved on by this page's own changes applied meanwhile (ownNext: revision before
// such a change -> revision after it); a change of another window in between makes it stale.
let queue = Promise.resolve();
const ownNext = new Map();
// Changes sent and not yet drawn (body[data-pending] shows it, for tests and the long poll).
let pending = 0;

// A change: POST, then redraw everything from the new state. Errors are shown and the model
// on the server stays as it was. True when the change was applied.
export function change(path, body) {
  const seen = store.state.revision;
  document.body.dataset.pending = String(++pending);
  const run = queue.then(() => apply(path, body, seen));
  queue = run.catch(() => false).finally(() => { document.body.dataset.pending = String(--pending); });
  return run;
}

async function apply(path, body, seen) {
  let revision = seen;
  while (ownNext.has(revision)) revision = ownNext.get(revision);
  let ok = false;
  try {
    store.state = await api("POST", path, { ...(body || {}), revision });
    if (store.state.revision !== revision) ownNext.set(revision, store.state.revision);
    showError("");
    ok = true;
  } catch (e) {
    if (e instanceof TypeError || e.status === 503) {
      stopped();
      return false;
    } else if (e.status === 409) {
      // Another window changed the model: show it as it is now; nothing was applied.
      store.state = await api("GET", "state");
      showError("The model was changed in another window; the change was not applied.");
    } else {
      showError(e.message);
    }
  }
  await redraw();
  return ok;
}

const sleep = (ms) => new Promise(r => setTimeout(r, ms));

// Waits for changes made elsewhere (another window, a script) and redraws; the server answers
// at once when the model changed since `changes`, else within 20 seconds.
export async function watch() {
  for (;;) {
    try {
      const w = await api("GET", "wait?changes=" + store.state.changes);
      if (w.stopping) {
        stopped();
        return;
      }
      if (w.changes !== store.state.changes && pending) {
        // This page's own change: its answer brings the new state.
        await queue;
      } else if (w.changes !== store.state.changes) {
        store.state = await api("GET", "state");
        await redraw();
      } else if (w.busy) {
        await sleep(1000);
      }
    } catch (e) {
      if (e instanceof TypeError) {
        // No answer: the editor is gone unless it still answers other requests.
        try {
          await api("GET", "state");
        } catch (e2) {
          stopped();
          return;
        }
      }
      await sleep(1000);
    }
  }
}

// The editor has stopped: say so in words, and take no more changes.
export function stopped() {
  showError("The editor has stopped: changes can no longer be made here. Unsaved changes were written to a recovery file beside the model (the terminal names it).");
  for (const b of document.querySelectorAll("button, input, select")) b.disabled = true;
}


// Text of an SVG the server draws (the toolkit's pictures), or another non-JSON answer.
export async function svgText(path) {
  const res = await fetch("/api/" + path, { headers: { "X-Zolm-Token": token } });
  const text = await res.text();
  if (!res.ok) {
    let msg = res.status + " " + res.statusText;
    try { msg = JSON.parse(text).error || msg; } catch (e) { /* not JSON */ }
    throw new Error(msg);
  }
  return text;
}


// A download of an API answer: the response itself.
export function fetchRaw(path) {
  return fetch("/api/" + path, { headers: { "X-Zolm-Token": token } });
}
