// Small helpers of the views: elements, entry boxes, pictures, value names and colours.

export function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (v !== null && v !== undefined && v !== false) e.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children.flat()) {
    if (c === null || c === undefined) continue;
    e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return e;
}

// An entry box of a text the model holds (a name, a description): Enter commits, Escape puts
// back what the box showed, and leaving the box commits what was typed, so that a click on
// another button loses nothing. commit(text) runs only when the text differs from what the box
// showed. The box's own button calls box.commitEntry().
export function entry(box, commit) {
  box.dataset.entry = "";
  const run = () => {
    if (box.value === box.defaultValue) return;
    const text = box.value;
    box.defaultValue = text;
    commit(text);
  };
  box.commitEntry = run;
  box.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      run();
    } else if (e.key === "Escape") {
      e.preventDefault();
      box.value = box.defaultValue;
      box.blur();
    }
  });
  // A box the views replace leaves the page and loses the focus too: that is not the user
  // leaving it, so only a box still on the page commits.
  box.addEventListener("blur", () => queueMicrotask(() => { if (box.isConnected) run(); }));
  return box;
}

export function showError(msg) {
  const box = document.getElementById("error");
  box.textContent = msg;
  box.hidden = !msg;
}

// An SVG document from the server as an element of this page (inline, so that it scales and
// its parts can be styled and clicked).
export function inlineSvg(text, id) {
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const svg = document.importNode(doc.documentElement, true);
  if (svg.tagName.toLowerCase() !== "svg") throw new Error("The server sent no picture");
  // The pictures carry model texts: nothing in them may run, whatever a name holds (the page's
  // content policy forbids it too).
  for (const bad of svg.querySelectorAll("script, foreignObject")) bad.remove();
  for (const node of [svg, ...svg.querySelectorAll("*")]) {
    for (const a of [...node.attributes]) {
      const name = a.name.toLowerCase();
      if (name.startsWith("on") || (name.endsWith("href") && /^\s*javascript:/i.test(a.value))) {
        node.removeAttribute(a.name);
      }
    }
  }
  svg.id = id;
  svg.classList.add("drawing");
  return svg;
}
export function valueName(scale, v) { return scale && scale.values[v] ? scale.values[v].name : "#" + v; }
export function intervalText(scale, low, high) {
  return low === high ? valueName(scale, low) : valueName(scale, low) + " … " + valueName(scale, high);
}
// Background colour from bad (0, red) to good (1, green).
export function shade(t) {
  if (t === null || t === undefined) return "";
  return `hsl(${Math.round(t * 120)}, 65%, 82%)`;
}
export function valueT(scale, v) {
  const n = scale.values.length;
  if (scale.order === "none" || n < 2) return null;
  const t = v / (n - 1);
  return scale.order === "descending" ? 1 - t : t;
}
export function groupClass(g) { return g ? "group-" + g : ""; }

export function cellView(c) {
  const kind = c.text === "" ? " undefined" : c.values.length > 1 && c.text !== "*" ? " set" : "";
  return el("span", { class: "cell " + groupClass(c.group) + kind, style: `background:${shade(c.t)}`,
    title: c.text === "" ? "undefined" : c.values.length > 1 && c.text !== "*" ? "a set of values" : null },
    c.text === "" ? "(undefined)" : c.text);
}
