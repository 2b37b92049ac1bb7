// The rules of the selected aggregate attribute: the rule table (paged), weights, status and
// a projection on two inputs.

import { store, ui, att } from "./store.js";
import { api, change } from "./api.js";
import { el, valueName, intervalText, shade, valueT, groupClass } from "./dom.js";

// Rules shown per page of a large rule table: the browser's layout of the table, not the
// server, is what a page costs (500 rows took seconds), so a page stays small.
const RULE_PAGE = 100;
// The table can show all rules or only some; the server filters, the pager counts the rules
// that pass.
const FILTERS = [["all", "all rules"], ["entered", "entered rules"], ["derived", "derived rules"],
  ["inconsistent", "inconsistent rules"]];

// Shows rule k: the page that holds it in the whole table, its row marked and in view.
function jumpTo(k) {
  ui.rules.filter = "all";
  ui.rules.offset = Math.floor(k / RULE_PAGE) * RULE_PAGE;
  ui.rules.highlight = k;
  drawRules().then(() => { document.body.dataset.ready = String(Date.now()); });
}

// What the server said of the rule just entered: the entered rules it contradicts, a link to
// each, and Undo. The answer to the entry carries it; it is kept for as long as the model stays
// at that revision (news from the server may replace the state meanwhile without it).
function conflictPanel(a) {
  const c = ui.conflict;
  if (!c || c.att !== a.id || c.revision !== store.state.revision) return null;
  const more = c.count - c.rules.length;
  return el("div", { id: "rule-conflict", class: "panel", role: "alert",
    style: "border-left: 4px solid var(--bad); background: var(--warn)" },
    el("p", {}, el("strong", {}, c.message)),
    el("p", {}, "You entered ", el("a", { href: "#", "data-conflict-rule": c.rule, onclick: (e) => { e.preventDefault(); jumpTo(c.rule); } },
      `rule ${c.rule + 1}`), ": ", c.text, ". It contradicts:"),
    el("ul", {}, c.rules.map(r => el("li", {},
      el("a", { href: "#", "data-conflict-rule": r.index, onclick: (e) => { e.preventDefault(); jumpTo(r.index); } },
        `rule ${r.index + 1}`), ": ", r.text))),
    more > 0 ? el("p", { class: "muted" }, `and ${more} more (show the inconsistent rules to see them all).`) : null,
    el("div", { class: "row" },
      el("button", { id: "conflict-undo", onclick: () => change("undo") }, "Undo this entry"),
      el("button", { id: "conflict-show", onclick: () => { ui.rules.filter = "inconsistent"; ui.rules.offset = 0;
        drawRules().then(() => { document.body.dataset.ready = String(Date.now()); }); } }, "Show the inconsistent rules")));
}

// Draws overlap when news arrives while a change is drawn: only the latest one touches the
// page, so a large table is laid out once.
let drawing = 0;

export async function drawRules() {
  const mine = ++drawing;
  // Taken at once: the state may be replaced while the table is read.
  if (store.state.conflicts) ui.conflict = { ...store.state.conflicts, revision: store.state.revision };
  const tab = document.getElementById("tab-rules");
  const a = att(ui.att);
  if (!a || !a.function) {
    tab.replaceChildren(el("p", {}, "Select an aggregate attribute (one with inputs) to see its rules."));
    return;
  }
  if (ui.rules.att !== a.id) ui.rules = { att: a.id, offset: 0, filter: "all", highlight: -1 };
  const grid = projectionRequest(a);
  let f;
  try {
    f = await api("GET", `function?att=${a.id}&offset=${ui.rules.offset}&limit=${RULE_PAGE}&filter=${ui.rules.filter || "all"}`);
  } catch (e) {
    // A page beyond a table that shrank: back to the first one.
    if (ui.rules.offset > 0) { ui.rules.offset = 0; return drawRules(); }
    tab.replaceChildren(el("p", { class: "error" }, e.message));
    return;
  }
  if (mine !== drawing) return;
  const s = f.scale;
  const choices = [];
  for (let lo = 0; lo < s.values.length; ++lo)
    for (let hi = lo; hi < s.values.length; ++hi) choices.push([lo, hi]);
  // A width of its own spares the browser measuring every choice of every row's list, which
  // was most of the time a page of rules took to lay out.
  const pickWidth = `width:${Math.max("(derived)".length, ...choices.map(([lo, hi]) => intervalText(s, lo, hi).length)) + 4}ch`;
  const head = el("tr", {}, el("th", {}, "#"), ...f.inputs.map(i => el("th", {}, i.name)), el("th", {}, a.name), el("th", {}, "Set"));
  const rows = f.rules.map((r) => {
    const k = r.index;
    const pick = el("select", { "data-rule": k, "aria-label": "rule value", style: pickWidth, onchange: () => {
      if (pick.value === "") return change("rule", { att: a.id, rule: k, clear: true });
      const [lo, hi] = pick.value.split(":").map(Number);
      change("rule", { att: a.id, rule: k, low: lo, high: hi });
    } },
      el("option", { value: "", selected: !r.entered }, "(derived)"),
      ...choices.map(([lo, hi]) => el("option", { value: lo + ":" + hi, selected: r.entered && lo === r.low && hi === r.high },
        intervalText(s, lo, hi))));
    const cls = [r.entered ? "entered" : "derived", r.consistent ? "" : "inconsistent",
      k === ui.rules.highlight ? "highlight" : ""].join(" ");
    return el("tr", { class: cls, "data-rule": k, style: k === ui.rules.highlight ? "outline: 3px solid var(--bad)" : null },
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
  const filter = el("select", { id: "rule-filter", "aria-label": "which rules to show", onchange: () => {
    ui.rules.filter = filter.value;
    ui.rules.offset = 0;
    ui.rules.highlight = -1;
    drawRules().then(() => { document.body.dataset.ready = String(Date.now()); });
  } }, ...FILTERS.map(([v, label]) => el("option", { value: v, selected: (ui.rules.filter || "all") === v }, label)));
  const useW = el("input", { type: "checkbox", id: "use-weights", checked: f.useWeights, disabled: !f.canUseWeights });
  const useC = el("input", { type: "checkbox", id: "use-consist", checked: f.useConsist });
  const fdesc = el("input", { id: "function-description", value: f.description, size: 60 });
  const projection = await projectionPanel(a, f, grid);
  if (mine !== drawing) return;
  tab.replaceChildren(
    el("div", { class: "panel" },
      el("h2", {}, `Rules of ${a.name}`),
      el("div", { class: "row" }, el("label", {}, "Description of the function ", fdesc),
        el("button", { id: "set-function-description", onclick: () => change("function", { att: a.id, description: fdesc.value }) }, "Set")),
      el("p", { class: "legend" }, f.summary, " · entered rules in bold, derived ones in grey italics, inconsistent ones marked red."),
      conflictPanel(a),
      el("div", { class: "row" }, el("label", {}, "Show ", filter),
        el("span", { id: "rules-matching", class: "muted" }, ui.rules.filter === "all" ? "" : `${f.matching} of ${f.total} rules`)),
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
    projection);
  const marked = tab.querySelector("#rules-table tr.highlight");
  if (marked) marked.scrollIntoView({ block: "center" });
}

// Paging through a rule table larger than one page: previous, next, and a jump to a rule.
// With a filter the pages run over the rules that pass it; "Go to rule" shows the whole table.
function rulePager(f) {
  const n = f.matching;
  if (n <= RULE_PAGE && f.offset === 0) return null;
  const go = (offset) => {
    ui.rules.offset = Math.max(0, Math.min(offset, Math.floor((n - 1) / RULE_PAGE) * RULE_PAGE));
    ui.rules.highlight = -1;
    drawRules().then(() => { document.body.dataset.ready = String(Date.now()); });
  };
  const to = el("input", { id: "rule-goto", type: "number", min: 1, max: f.total, size: 7, "aria-label": "rule number" });
  const last = f.offset + f.rules.length;
  return el("div", { class: "row", id: "rule-pager" },
    el("button", { id: "rules-prev", disabled: f.offset === 0, onclick: () => go(f.offset - RULE_PAGE) }, "← Previous"),
    el("span", { id: "rules-range" }, `Rules ${f.offset + 1}–${last} of ${n}`),
    el("button", { id: "rules-next", disabled: last >= n, onclick: () => go(f.offset + RULE_PAGE) }, "Next →"),
    el("label", {}, "Go to rule ", to),
    el("button", { id: "rules-goto", onclick: () => { if (Number(to.value) >= 1) jumpTo(Math.min(Number(to.value), f.total) - 1); } }, "Go"));
}

// The projection's grid, asked for alongside the rules (the attribute's inputs are known from
// the tree): one round trip less before the tab is drawn. Null with fewer than two inputs.
function projectionRequest(a) {
  if (a.inputs.length < 2) return null;
  if (!ui.proj || ui.proj.att !== a.id) ui.proj = { att: a.id, row: 0, col: 1, fix: a.inputs.map(() => 0) };
  const p = ui.proj;
  if (p.row === p.col) return null;
  const grid = api("GET", `projection?att=${a.id}&row=${p.row}&col=${p.col}&fix=${p.fix.join(",")}`);
  grid.catch(() => {});  // read (and reported) by projectionPanel
  return grid;
}

async function projectionPanel(a, f, grid) {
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
  if (p.row === p.col || !grid) return panel;
  try {
    const g = await grid;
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
