// The model editor: one page over the server's JSON API. Every change is a POST answered with
// the new state; the views are then drawn again from fresh reads. Attributes, values and
// options are named by their ids, which stay while other things change, and every change
// carries the revision this page last saw: a change made on an old view is refused (409), and
// the page then shows the model as it is now. A long poll (wait) tells the page of changes
// made in other windows.
"use strict";

const token = document.querySelector('meta[name="zolm-token"]').content;
const ui = { tab: "attribute", att: 0, whatifOption: 0, proj: null, rules: { att: -1, offset: 0 },
  chartAtts: null, drawingOption: -1 };
// Rules shown per page of a large rule table.
const RULE_PAGE = 500;
let state = null;

// ---- API ----

async function api(method, path, body) {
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

function showError(msg) {
  const box = document.getElementById("error");
  box.textContent = msg;
  box.hidden = !msg;
}

// A change: POST, then redraw everything from the new state. Errors are shown and the model
// on the server stays as it was. True when the change was applied.
async function change(path, body) {
  let ok = false;
  try {
    state = await api("POST", path, { ...(body || {}), revision: state.revision });
    showError("");
    ok = true;
  } catch (e) {
    if (e instanceof TypeError || e.status === 503) {
      stopped();
      return false;
    } else if (e.status === 409) {
      // Another window changed the model: show it as it is now; nothing was applied.
      state = await api("GET", "state");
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
async function watch() {
  for (;;) {
    try {
      const w = await api("GET", "wait?changes=" + state.changes);
      if (w.stopping) {
        stopped();
        return;
      }
      if (w.changes !== state.changes) {
        state = await api("GET", "state");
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
function stopped() {
  showError("The editor has stopped: changes can no longer be made here. Unsaved changes were written to a recovery file beside the model (the terminal names it).");
  for (const b of document.querySelectorAll("button, input, select")) b.disabled = true;
}

async function load() {
  state = await api("GET", "state");
  if (state.tree.length) ui.att = state.tree[0].id;
  await redraw();
  watch();
}

// ---- Helpers ----

function el(tag, attrs, ...children) {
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

function att(id) { return state.tree.find(a => a.id === id); }

// An SVG document from the server as an element of this page (inline, so that it scales and
// its parts can be styled and clicked).
function inlineSvg(text, id) {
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
function valueName(scale, v) { return scale && scale.values[v] ? scale.values[v].name : "#" + v; }
function intervalText(scale, low, high) {
  return low === high ? valueName(scale, low) : valueName(scale, low) + " … " + valueName(scale, high);
}
// Background colour from bad (0, red) to good (1, green).
function shade(t) {
  if (t === null || t === undefined) return "";
  return `hsl(${Math.round(t * 120)}, 65%, 82%)`;
}
function valueT(scale, v) {
  const n = scale.values.length;
  if (scale.order === "none" || n < 2) return null;
  const t = v / (n - 1);
  return scale.order === "descending" ? 1 - t : t;
}
function groupClass(g) { return g ? "group-" + g : ""; }

// ---- Header and tree ----

function drawHeader() {
  document.getElementById("model-name").textContent = state.name || "Model editor";
  document.title = (state.dirty ? "● " : "") + (state.name || "Model editor");
  document.getElementById("dirty").hidden = !state.dirty;
  document.getElementById("files").textContent =
    [state.modelFile, state.dataFile].filter(Boolean).join(" · ");
  const warn = document.getElementById("warnings");
  warn.textContent = state.warnings.length ? "Note: " + state.warnings.join(" · ") : "";
  warn.hidden = !state.warnings.length;
  document.getElementById("linking").checked = state.linking;
  // The history has a memory budget: the buttons say how many steps are left.
  const undo = document.getElementById("undo"), redo = document.getElementById("redo");
  undo.disabled = !state.canUndo;
  redo.disabled = !state.canRedo;
  undo.textContent = state.undoSteps ? `Undo (${state.undoSteps})` : "Undo";
  redo.textContent = state.redoSteps ? `Redo (${state.redoSteps})` : "Redo";
  undo.title = `Undo the last change (Ctrl+Z); ${state.undoSteps} step(s) kept`;
  redo.title = `Redo (Ctrl+Y); ${state.redoSteps} step(s) kept`;
}

function drawTree() {
  const list = document.getElementById("tree");
  list.replaceChildren();
  if (!att(ui.att) && state.tree.length) ui.att = state.tree[0].id;
  for (const a of state.tree) {
    const kind = a.function ? ` ${a.function.status}` : a.link >= 0 ? " linked" : "";
    const li = el("li", {
      class: [a.id === ui.att ? "selected" : "", a.duplicate ? "duplicate" : ""].join(" "),
      title: a.duplicate ? "Another attribute has this name" : null,
      style: `padding-left:${0.3 + a.depth * 1.1}rem`,
      "data-att": a.id,
      onclick: () => { ui.att = a.id; redraw(); },
    }, a.name, el("span", { class: "kind" }, a.inputs.length ? `(${a.inputs.length})` : "", kind));
    list.append(li);
  }
  const moveTo = document.getElementById("move-to");
  moveTo.replaceChildren(el("option", { value: -1 }, "(top)"),
    ...state.tree.map(a => el("option", { value: a.id }, "\u00a0".repeat(a.depth * 2) + a.name)));
}

// ---- Attribute and scale ----

function drawAttribute() {
  const tab = document.getElementById("tab-attribute");
  tab.replaceChildren();
  const a = att(ui.att);
  if (!a) { tab.append(el("p", {}, "The model has no attributes yet: add one.")); return; }
  const name = el("input", { id: "att-name", value: a.name, size: 30 });
  const desc = el("input", { id: "att-description", value: a.description, size: 60 });
  tab.append(el("div", { class: "panel" },
    el("h2", {}, "Attribute"),
    el("div", { class: "row" }, el("label", {}, "Name ", name),
      el("button", { onclick: () => change("attribute/update", { att: a.id, name: name.value }) }, "Rename")),
    el("div", { class: "row" }, el("label", {}, "Description ", desc),
      el("button", { onclick: () => change("attribute/update", { att: a.id, description: desc.value }) }, "Set")),
    a.link >= 0 ? el("p", { class: "muted" }, `Linked to ${att(a.link).name}: takes its values.`) : null,
  ));
  const s = a.scale;
  if (!s) { tab.append(el("p", {}, "No scale.")); return; }
  const order = el("select", { id: "scale-order", onchange: () => change("scale/order", { att: a.id, order: order.value }) },
    ...["ascending", "descending", "none"].map(o => el("option", { value: o, selected: s.order === o }, o)));
  const rows = s.values.map((v, i) => {
    const vn = el("input", { value: v.name, size: 16, "aria-label": "value name" });
    const vd = el("input", { value: v.description, size: 36, "aria-label": "value description" });
    const group = el("select", { "aria-label": "group", onchange: () => {
      const groups = s.values.map(x => x.group);
      groups[i] = group.value;
      change("scale/groups", { att: a.id, groups });
    } }, ...[["", "—"], ["bad", "bad"], ["good", "good"]].map(([val, label]) =>
      el("option", { value: val, selected: v.group === val }, label)));
    return el("tr", { class: groupClass(v.group) + (v.duplicate ? " duplicate" : ""), title: v.duplicate ? "Another value of this scale has this name" : null },
      el("td", { class: "num" }, i), el("td", {}, vn), el("td", {}, vd), el("td", {}, group),
      el("td", {},
        el("button", { onclick: () => change("value/update", { att: a.id, value: v.id, name: vn.value, description: vd.value }) }, "Set"),
        el("button", { title: "Move this value up (one place towards the first)", "data-move-up": i, disabled: i === 0,
          onclick: () => change("value/move", { att: a.id, value: v.id, offset: -1 }) }, "↑"),
        el("button", { title: "Move this value down (one place towards the last)", "data-move-down": i, disabled: i === s.values.length - 1,
          onclick: () => change("value/move", { att: a.id, value: v.id, offset: 1 }) }, "↓"),
        el("button", { title: "Insert a value before this one", onclick: () => change("value/insert", { att: a.id, before: v.id }) }, "Insert"),
        el("button", { class: "danger", onclick: () => change("value/delete", { att: a.id, value: v.id }) }, "Delete")));
  });
  tab.append(el("div", { class: "panel" },
    el("h2", {}, "Scale"),
    el("div", { class: "row" }, el("label", {}, "Order ", order),
      el("button", { onclick: () => change("scale/reverse", { att: a.id }) }, "Reverse values"),
      el("button", { id: "add-value", onclick: () => change("value/insert", { att: a.id }) }, "Add value")),
    el("table", { id: "scale-table" },
      el("tr", {}, el("th", {}, "#"), el("th", {}, "Value"), el("th", {}, "Description"), el("th", {}, "Group"), el("th", {}, "")),
      rows),
    el("p", { class: "legend" }, "Inserting, deleting and moving values carries the rule tables and the options' values along; the bad and good groups keep their places on the scale.")));
}

// ---- Rules ----

async function drawRules() {
  const tab = document.getElementById("tab-rules");
  const a = att(ui.att);
  if (!a || !a.function) {
    tab.replaceChildren(el("p", {}, "Select an aggregate attribute (one with inputs) to see its rules."));
    return;
  }
  if (ui.rules.att !== a.id) ui.rules = { att: a.id, offset: 0 };
  let f;
  try {
    f = await api("GET", `function?att=${a.id}&offset=${ui.rules.offset}&limit=${RULE_PAGE}`);
  } catch (e) {
    // A page beyond a table that shrank: back to the first one.
    if (ui.rules.offset > 0) { ui.rules.offset = 0; return drawRules(); }
    tab.replaceChildren(el("p", { class: "error" }, e.message));
    return;
  }
  const s = f.scale;
  const choices = [];
  for (let lo = 0; lo < s.values.length; ++lo)
    for (let hi = lo; hi < s.values.length; ++hi) choices.push([lo, hi]);
  const head = el("tr", {}, el("th", {}, "#"), ...f.inputs.map(i => el("th", {}, i.name)), el("th", {}, a.name), el("th", {}, "Set"));
  const rows = f.rules.map((r) => {
    const k = r.index;
    const pick = el("select", { "data-rule": k, "aria-label": "rule value", onchange: () => {
      if (pick.value === "") return change("rule", { att: a.id, rule: k, clear: true });
      const [lo, hi] = pick.value.split(":").map(Number);
      change("rule", { att: a.id, rule: k, low: lo, high: hi });
    } },
      el("option", { value: "", selected: !r.entered }, "(derived)"),
      ...choices.map(([lo, hi]) => el("option", { value: lo + ":" + hi, selected: r.entered && lo === r.low && hi === r.high },
        intervalText(s, lo, hi))));
    const cls = [r.entered ? "entered" : "derived", r.consistent ? "" : "inconsistent"].join(" ");
    return el("tr", { class: cls, "data-rule": k },
      el("td", { class: "num" }, k + 1),
      ...r.args.map((v, j) => el("td", { class: groupClass(f.inputs[j].scale.values[v].group) }, valueName(f.inputs[j].scale, v))),
      el("td", { class: "value", style: `background:${shade(r.low === r.high ? valueT(s, r.low) : null)}` }, intervalText(s, r.low, r.high)),
      el("td", {}, pick));
  });
  const weights = f.inputs.map((i, j) => {
    const w = el("input", { type: "number", min: 0, step: "any", value: (+f.requiredWeights[j]).toFixed(1), size: 6, "data-weight": j });
    return { i, w, row: el("tr", {}, el("td", {}, i.name), el("td", {}, w),
      el("td", { class: "num" }, (+f.actualWeights[j] || 0).toFixed(1)),
      el("td", { class: "num" }, (+f.normActualWeights[j] || 0).toFixed(1))) };
  });
  const useW = el("input", { type: "checkbox", id: "use-weights", checked: f.useWeights, disabled: !f.canUseWeights });
  const useC = el("input", { type: "checkbox", id: "use-consist", checked: f.useConsist });
  const fdesc = el("input", { id: "function-description", value: f.description, size: 60 });
  tab.replaceChildren(
    el("div", { class: "panel" },
      el("h2", {}, `Rules of ${a.name}`),
      el("div", { class: "row" }, el("label", {}, "Description of the function ", fdesc),
        el("button", { id: "set-function-description", onclick: () => change("function", { att: a.id, description: fdesc.value }) }, "Set")),
      el("p", { class: "legend" }, f.summary, " · entered rules in bold, derived ones in grey italics, inconsistent ones marked red."),
      rulePager(f),
      el("table", { id: "rules-table" }, head, rows)),
    el("div", { class: "panel" },
      el("h2", {}, "Weights"),
      el("table", { id: "weights-table" },
        el("tr", {}, el("th", {}, "Input"), el("th", {}, "Required %"), el("th", {}, "Actual %"), el("th", {}, "Normalised %")),
        weights.map(x => x.row)),
      el("div", { class: "row" },
        el("label", {}, useW, " derive open rules from the weights"),
        el("label", {}, useC, " derive open rules by consistency"),
        el("button", { id: "apply-weights", onclick: () => change("function", {
          att: a.id, useWeights: useW.checked, useConsist: useC.checked,
          requiredWeights: weights.map(x => Number(x.w.value)) }) }, "Apply"),
        el("button", { title: "Mark every single-valued derived rule as entered", onclick: () => change("function", { att: a.id, enterAll: true }) }, "Enter derived"))),
    el("div", { class: "panel" }, el("h2", {}, "Status"),
      f.report.length ? el("ul", { class: "report" }, f.report.map(l => el("li", {}, l))) : el("p", {}, "Consistent and fully determined.")),
    await projectionPanel(a, f));
}

// Paging through a rule table larger than one page: previous, next, and a jump to a rule.
function rulePager(f) {
  if (f.total <= RULE_PAGE && f.offset === 0) return null;
  const go = (offset) => {
    ui.rules.offset = Math.max(0, Math.min(offset, Math.floor((f.total - 1) / RULE_PAGE) * RULE_PAGE));
    drawRules().then(() => { document.body.dataset.ready = String(Date.now()); });
  };
  const to = el("input", { id: "rule-goto", type: "number", min: 1, max: f.total, size: 7, "aria-label": "rule number" });
  const last = f.offset + f.rules.length;
  return el("div", { class: "row", id: "rule-pager" },
    el("button", { id: "rules-prev", disabled: f.offset === 0, onclick: () => go(f.offset - RULE_PAGE) }, "← Previous"),
    el("span", { id: "rules-range" }, `Rules ${f.offset + 1}–${last} of ${f.total}`),
    el("button", { id: "rules-next", disabled: last >= f.total, onclick: () => go(f.offset + RULE_PAGE) }, "Next →"),
    el("label", {}, "Go to rule ", to),
    el("button", { id: "rules-goto", onclick: () => go(Math.floor((Number(to.value) - 1) / RULE_PAGE) * RULE_PAGE) }, "Go"));
}

async function projectionPanel(a, f) {
  const panel = el("div", { class: "panel", id: "projection" }, el("h2", {}, "Projection"));
  if (f.inputs.length < 2) return panel;
  if (!ui.proj || ui.proj.att !== a.id) ui.proj = { att: a.id, row: 0, col: 1, fix: f.inputs.map(() => 0) };
  const p = ui.proj;
  const pickInput = (key) => el("select", { onchange: (e) => { p[key] = Number(e.target.value); drawRules(); } },
    ...f.inputs.map((i, j) => el("option", { value: j, selected: p[key] === j }, i.name)));
  const fixes = f.inputs.map((i, j) => (j === p.row || j === p.col) ? null :
    el("label", {}, i.name + " = ", el("select", { onchange: (e) => { p.fix[j] = Number(e.target.value); drawRules(); } },
      ...i.scale.values.map((v, k) => el("option", { value: k, selected: p.fix[j] === k }, v.name)))));
  panel.append(el("div", { class: "row" }, "Rows ", pickInput("row"), " columns ", pickInput("col"), ...fixes));
  if (p.row === p.col) return panel;
  try {
    const g = await api("GET", `projection?att=${a.id}&row=${p.row}&col=${p.col}&fix=${p.fix.join(",")}`);
    panel.append(el("table", { id: "projection-grid" },
      el("tr", {}, el("th", {}, `${g.rowName} \\ ${g.colName}`), ...g.col.values.map(v => el("th", {}, v.name))),
      g.grid.map((line, r) => el("tr", {}, el("th", {}, g.row.values[r].name),
        line.map(c => el("td", { style: `background:${shade(c.low === c.high ? valueT(g.scale, c.low) : null)}`, class: c.entered ? "" : "muted" },
          intervalText(g.scale, c.low, c.high)))))));
  } catch (e) {
    panel.append(el("p", { class: "error" }, e.message));
  }
  return panel;
}

// ---- Options ----

function cellView(c) {
  const kind = c.text === "" ? " undefined" : c.values.length > 1 && c.text !== "*" ? " set" : "";
  return el("span", { class: "cell " + groupClass(c.group) + kind, style: `background:${shade(c.t)}`,
    title: c.text === "" ? "undefined" : c.values.length > 1 && c.text !== "*" ? "a set of values" : null },
    c.text === "" ? "(undefined)" : c.text);
}

// The editor of a value set: one box per value of the scale; none ticked is undefined.
function setEditor(a, k, c) {
  // k is the option's id.
  const boxes = a.scale.values.map((v, i) => el("input", { type: "checkbox", value: i, "data-set-value": i,
    checked: c.raw === "*" || c.values.includes(i) }));
  const box = el("div", { class: "set-editor", "data-att": a.id, "data-option": k },
    ...a.scale.values.map((v, i) => el("label", {}, boxes[i], " " + v.name)),
    el("button", { class: "set-apply", onclick: () => change("option/value",
      { option: k, att: a.id, values: boxes.filter(b => b.checked).map(b => Number(b.value)) }) }, "OK"),
    el("button", { onclick: () => box.remove() }, "Cancel"));
  return box;
}

async function drawOptions() {
  const tab = document.getElementById("tab-options");
  const o = await api("GET", "options");
  const newName = el("input", { id: "new-option", placeholder: "New option name" });
  const head = el("tr", {}, el("th", {}, "Attribute"), o.options.map((opt, k) => {
    const name = el("input", { value: opt.name, size: 14, "aria-label": "option name", "data-option": opt.id });
    name.addEventListener("change", () => change("option/update", { option: opt.id, name: name.value }));
    return el("th", {}, name, el("button", { class: "danger", title: "Delete this option", onclick: () => change("option/delete", { option: opt.id }) }, "×"));
  }));
  const rows = o.attributes.map((a, i) => el("tr", {},
    el("td", { class: "att " + (a.basic ? "" : "aggregate"), style: `padding-left:${0.4 + a.depth}rem` }, a.name),
    o.options.map((opt) => {
      const k = opt.id;
      const c = opt.values[i];
      if (!a.basic || a.linked || !a.scale) return el("td", { "data-att": a.id, "data-option": k }, cellView(c));
      const single = c.values.length === 1 && c.raw !== "" && c.raw !== "*" ? String(c.values[0]) : null;
      const sel = el("select", { "data-att": a.id, "data-option": k, "aria-label": `${a.name} of ${opt.name}`,
        style: `background:${shade(c.t)}`, onchange: () => {
          if (sel.value === "*") change("option/value", { option: k, att: a.id, all: true });
          else if (sel.value === "") change("option/value", { option: k, att: a.id, values: [] });
          else if (sel.value !== "set") change("option/value", { option: k, att: a.id, values: [Number(sel.value)] });
        } },
        el("option", { value: "", selected: c.raw === "" }, "(undefined)"),
        el("option", { value: "*", selected: c.raw === "*" }, "* any"),
        single === null && c.raw !== "" && c.raw !== "*" ? el("option", { value: "set", selected: true }, c.text) : null,
        ...a.scale.values.map((v, k2) => el("option", { value: k2, selected: single === String(k2) }, v.name)));
      if (c.raw === "") sel.classList.add("undefined");
      if (single === null && c.raw !== "" && c.raw !== "*") sel.classList.add("set");
      const td = el("td", {}, sel);
      td.append(el("button", { class: "set-open", title: "Several values (a set)", "data-att": a.id, "data-option": k,
        onclick: () => { if (!td.querySelector(".set-editor")) td.append(setEditor(a, k, c)); } }, "…"));
      return td;
    })));
  tab.replaceChildren(el("div", { class: "panel" },
    el("h2", {}, "Options"),
    el("div", { class: "row" }, newName, el("button", { id: "add-option", onclick: () => change("option/add", { name: newName.value }) }, "Add option")),
    el("p", { class: "legend" }, "Values are coloured from bad (red) to good (green); evaluated attributes in bold follow at once. \"…\" enters a set of values; an undefined value is in grey italics."),
    el("table", { class: "options-table", id: "options-table" }, head, rows)));
}

// Text of an SVG the server draws (the toolkit's pictures).
async function svgText(path) {
  const res = await fetch("/api/" + path, { headers: { "X-Zolm-Token": token } });
  const text = await res.text();
  if (!res.ok) {
    let msg = res.status + " " + res.statusText;
    try { msg = JSON.parse(text).error || msg; } catch (e) { /* not JSON */ }
    throw new Error(msg);
  }
  return text;
}

// The options side by side, drawn by the toolkit as in `zolm chart`: by default the first top
// attribute and its inputs; the boxes choose other columns.
async function drawChart() {
  const tab = document.getElementById("tab-chart");
  const first = state.tree.find(a => a.parent < 0);
  const standard = first ? [first.id, ...first.inputs] : [];
  if (ui.chartAtts && ui.chartAtts.some(id => !att(id))) ui.chartAtts = null;
  const chosen = ui.chartAtts || standard;
  const query = ui.chartAtts ? "chart?atts=" + ui.chartAtts.join(",") : "chart";
  const svg = inlineSvg(await svgText(query), "chart-svg");
  const boxes = state.tree.map(a => {
    const box = el("input", { type: "checkbox", "data-chart-att": a.id, checked: chosen.includes(a.id), onchange: () => {
      const now = state.tree.filter(x => document.querySelector(`input[data-chart-att="${x.id}"]`).checked).map(x => x.id);
      ui.chartAtts = now.length ? now : null;
      redraw();
    } });
    return el("label", { class: "chart-choice" }, box, " " + a.name);
  });
  tab.replaceChildren(el("h2", {}, "Options compared"),
    el("p", { class: "legend" }, "Each value on a colour from red (worst) over yellow to green (best); point at a cell for its value."),
    el("details", { id: "chart-columns" }, el("summary", {}, "Columns"),
      el("div", { class: "row" }, ...boxes,
        el("button", { onclick: () => { ui.chartAtts = null; redraw(); } }, "Standard columns"))),
    el("div", { class: "picture" }, svg));
}

// The toolkit's what-if analysis of one option, as `zolm whatif` reports it.
async function drawWhatIf() {
  const tab = document.getElementById("tab-whatif");
  if (!state.options.length) { tab.replaceChildren(el("p", {}, "No options.")); return; }
  if (!state.optionIds.includes(ui.whatifOption)) ui.whatifOption = state.optionIds[0];
  const pick = el("select", { id: "whatif-option", onchange: () => { ui.whatifOption = Number(pick.value); redraw(); } },
    ...state.options.map((n, k) => el("option", { value: state.optionIds[k], selected: state.optionIds[k] === ui.whatifOption }, n)));
  const w = await api("GET", "whatif?option=" + ui.whatifOption);
  const effectClass = { better: "effect-better", worse: "effect-worse", mixed: "effect-mixed", same: "muted" };
  tab.replaceChildren(el("h2", {}, "What if"),
    el("div", { class: "row" }, el("label", {}, "Option ", pick)),
    el("p", { class: "legend" }, "Each basic attribute moved one value down and one value up: the values on the way to the top, and whether the top attribute improves or spoils."),
    el("div", { id: "whatif-heading" },
      el("div", {}, w.heading),
      ...w.tops.map(t => el("div", { class: "whatif-top" }, `${t.name} = `, cellView({ ...t.value, text: t.text })))),
    el("table", { id: "whatif-table" },
      el("tr", {}, ...w.columns.map(c => el("th", {}, c))),
      w.lines.map(l => el("tr", { "data-att": l.att, class: l.cells[0] ? "first" : "" },
        ...l.cells.map((c, j) => el("td", { class: j === 4 && l.effect ? effectClass[l.effect] : "" }, c))))),
    el("details", {}, el("summary", {}, "As text"), el("pre", { id: "whatif-report" }, w.report)));
}

async function drawStatus() {
  const tab = document.getElementById("tab-status");
  const s = await api("GET", "status");
  tab.replaceChildren(el("h2", {}, "Status of the functions"),
    el("table", { id: "status-table" },
      el("tr", {}, el("th", {}, "Attribute"), el("th", {}, "Status"), el("th", {}, "Rules"), el("th", {}, "Findings")),
      s.functions.map(f => el("tr", { class: f.inconsistent ? "inconsistent" : "" },
        el("td", {}, el("a", { href: "#", onclick: (e) => { e.preventDefault(); ui.att = f.id; selectTab("rules"); } }, f.name)),
        el("td", {}, f.status), el("td", {}, f.summary),
        el("td", {}, f.report.length ? el("ul", { class: "report" }, f.report.map(l => el("li", {}, l))) : "—")))));
}

// ---- Tree drawing ----

// The tree drawn by Graphviz as in `zolm render`; a click on an attribute's box selects it.
// Graphviz titles the boxes n1, n2, ... in pre-order, the order of state.tree.
async function drawDrawing() {
  const tab = document.getElementById("tab-drawing");
  if (!state.optionIds.includes(ui.drawingOption)) ui.drawingOption = -1;
  const pick = el("select", { id: "drawing-option", onchange: () => { ui.drawingOption = Number(pick.value); redraw(); } },
    el("option", { value: -1, selected: ui.drawingOption < 0 }, "(the scales)"),
    ...state.options.map((n, k) => el("option", { value: state.optionIds[k], selected: state.optionIds[k] === ui.drawingOption }, n)));
  const svg = inlineSvg(await svgText(ui.drawingOption < 0 ? "render" : "render?option=" + ui.drawingOption), "tree-svg");
  for (const g of svg.querySelectorAll("g.node")) {
    const m = /^n(\d+)$/.exec((g.querySelector("title") || {}).textContent || "");
    if (!m) continue;
    const node = state.tree[Number(m[1]) - 1];
    if (!node) continue;
    const id = node.id;
    g.dataset.att = id;
    if (id === ui.att) g.classList.add("selected");
    g.addEventListener("click", () => { ui.att = id; redraw(); });
  }
  tab.replaceChildren(el("h2", {}, "Attribute tree"),
    el("div", { class: "row" }, el("label", {}, "Show ", pick)),
    el("p", { class: "legend" }, "Bad values red, good values green; linked attributes dashed. Click an attribute to select it."),
    el("div", { class: "picture" }, svg));
}

// ---- Frame ----

const drawers = { attribute: drawAttribute, rules: drawRules, options: drawOptions, chart: drawChart,
  whatif: drawWhatIf, status: drawStatus, drawing: drawDrawing };

function selectTab(name) {
  ui.tab = name;
  for (const b of document.querySelectorAll(".tabs button")) b.classList.toggle("active", b.dataset.tab === name);
  for (const t of document.querySelectorAll(".tab")) t.hidden = t.id !== "tab-" + name;
  redraw();
}

async function redraw() {
  drawHeader();
  drawTree();
  try {
    await drawers[ui.tab]();
  } catch (e) {
    showError(e.message);
  }
  document.body.dataset.ready = String(Date.now());
}

async function download() {
  const format = document.getElementById("export-format").value;
  let blob, name;
  if (format === "svg") {
    try {
      blob = new Blob([await svgText("render")], { type: "image/svg+xml" });
    } catch (e) { showError(e.message); return; }
    name = (state.name || "model") + ".svg";
  } else {
    const res = await fetch("/api/export?format=" + format, { headers: { "X-Zolm-Token": token } });
    if (!res.ok) { showError((await res.json()).error); return; }
    blob = await res.blob();
    const m = /filename="([^"]+)"/.exec(res.headers.get("Content-Disposition") || "");
    name = m ? m[1] : "model." + format;
  }
  const a = el("a", { href: URL.createObjectURL(blob), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// The report of `zolm report`, saved as a page that opens in any browser.
async function report() {
  let blob;
  try {
    blob = new Blob([await svgText("report")], { type: "text/html" });
  } catch (e) { showError(e.message); return; }
  const a = el("a", { href: URL.createObjectURL(blob), download: (state.name || "model") + " report.html" });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function wire() {
  for (const b of document.querySelectorAll(".tabs button")) b.addEventListener("click", () => selectTab(b.dataset.tab));
  document.getElementById("new-model").addEventListener("click", () => {
    if (confirm("Start an empty model? Undo brings the present one back; Save writes over the model file.")) change("new");
  });
  document.getElementById("undo").addEventListener("click", () => change("undo"));
  document.getElementById("redo").addEventListener("click", () => change("redo"));
  document.getElementById("save").addEventListener("click", () => change("save"));
  document.getElementById("export").addEventListener("click", download);
  document.getElementById("report").addEventListener("click", report);
  document.getElementById("import").addEventListener("change", async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    const format = file.name.split(".").pop().toLowerCase();
    await change("import", { format, text: await file.text() });
    e.target.value = "";
  });
  // The name box empties once the attribute is added, so a second click cannot add it twice.
  const box = document.getElementById("new-attribute");
  const add = async (parent) => { if (await change("attribute/add", { parent, name: box.value })) box.value = ""; };
  document.getElementById("add-input").addEventListener("click", () => add(ui.att));
  document.getElementById("add-top").addEventListener("click", () => add(-1));
  document.getElementById("move-up").addEventListener("click", () => change("attribute/move", { att: ui.att, offset: -1 }));
  document.getElementById("move-down").addEventListener("click", () => change("attribute/move", { att: ui.att, offset: 1 }));
  document.getElementById("move-under").addEventListener("click", () =>
    change("attribute/move", { att: ui.att, parent: Number(document.getElementById("move-to").value) }));
  document.getElementById("delete-attribute").addEventListener("click", () => {
    const a = att(ui.att);
    if (a && confirm(`Delete "${a.name}" and everything below it?`)) change("attribute/delete", { att: ui.att });
  });
  document.getElementById("linking").addEventListener("change", (e) => change("settings", { linking: e.target.checked }));
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.target.tagName === "INPUT") return;
    if (e.key === "z") { e.preventDefault(); change("undo"); }
    if (e.key === "y") { e.preventDefault(); change("redo"); }
    if (e.key === "s") { e.preventDefault(); change("save"); }
  });
  // In an entry box Enter does what the box's button does (the next button of its row) and
  // Escape puts back what the box showed. Option names commit on their own change event, and
  // their row's next button deletes, so they are left alone.
  document.addEventListener("keydown", (e) => {
    const t = e.target;
    if (t.tagName !== "INPUT" || t.type === "checkbox" || t.type === "file" || t.dataset.option !== undefined) return;
    if (e.key === "Escape") {
      t.value = t.defaultValue;
      t.blur();
      e.preventDefault();
    } else if (e.key === "Enter" && !e.ctrlKey && !e.metaKey) {
      const scope = t.closest("tr, .row, .tree-tools");
      const next = scope && [...scope.querySelectorAll("button")].find(b =>
        t.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
      if (next) {
        e.preventDefault();
        next.click();
      }
    }
  });
  // Leaving with unsaved changes asks first.
  window.addEventListener("beforeunload", (e) => {
    if (state && state.dirty) { e.preventDefault(); e.returnValue = ""; }
  });
}

wire();
load().catch(e => showError(e.message));
