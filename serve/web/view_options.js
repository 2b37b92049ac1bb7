// The options, evaluated at once: one column per option and one row per attribute, or one row
// per option; sorted by any attribute (from bad to good on its scale, or back) and filtered by
// name. Sorting and filtering only change what is shown.

import { ui } from "./store.js";
import { api, change } from "./api.js";
import { el, entry, cellView, shade } from "./dom.js";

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

// The cell of attribute a (its place i among the attributes) for option opt: a choice for a
// basic attribute, the evaluation otherwise.
function cell(a, i, opt) {
  const k = opt.id;
  const c = opt.values[i];
  if (!a.basic || a.linked || !a.scale) return el("td", { "data-att": a.id, "data-option": k }, cellView(c));
  const single = c.values.length === 1 && c.raw !== "" && c.raw !== "*" ? String(c.values[0]) : null;
  const sel = el("select", { "data-att": a.id, "data-option": k, "aria-label": `${a.name} of ${opt.name}`,
    "data-focus": `option-${k}-${a.id}`, style: `background:${shade(c.t)}`, onchange: () => {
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
  td.append(el("button", { class: "set-open", title: "Several values (a set)", "aria-label": `Several values of ${a.name} for ${opt.name}`,
    "data-att": a.id, "data-option": k,
    onclick: () => { if (!td.querySelector(".set-editor")) td.append(setEditor(a, k, c)); } }, "…"));
  return td;
}

// An option's name, edited in place, and its delete button.
function nameCell(tag, opt) {
  const name = entry(el("input", { value: opt.name, size: 14, "aria-label": "option name", "data-option": opt.id,
    "data-focus": `option-name-${opt.id}` }), (text) => change("option/update", { option: opt.id, name: text }));
  return el(tag, { class: "opt-name" }, name, el("button", { class: "danger", title: "Delete this option",
    "aria-label": `Delete the option ${opt.name}`, onclick: () => change("option/delete", { option: opt.id }) }, "×"));
}

// Where an option's value of attribute i lies from bad (0) to good (1); null when it is not
// known (undefined, any value). A set counts as the mean of its members.
function goodness(a, i, opt) {
  const c = opt.values[i];
  if (c.t !== null && c.t !== undefined) return c.t;
  const n = a.scale ? a.scale.values.length : 0;
  if (!c.values.length || c.values.length === n || c.text === "*" || c.text === "") return null;
  const mean = c.values.reduce((s, v) => s + v, 0) / c.values.length;
  const t = n > 1 ? mean / (n - 1) : 0;
  return a.scale.order === "descending" ? 1 - t : t;
}

// The options shown: those whose name holds the filter (letter case ignored), in the chosen
// order; options of unknown value come last either way.
function shown(o) {
  const v = ui.options;
  const filter = v.filter.trim().toLowerCase();
  let list = o.options.filter(opt => !filter || opt.name.toLowerCase().includes(filter));
  const i = o.attributes.findIndex(a => a.id === v.sortAtt);
  if (i >= 0) {
    const a = o.attributes[i];
    const key = new Map(list.map(opt => [opt.id, goodness(a, i, opt)]));
    list = [...list].sort((p, q) => {
      const x = key.get(p.id), y = key.get(q.id);
      if (x === null || y === null) return (x === null) - (y === null);
      return (x - y) * v.sortDir;
    });
  }
  return list;
}

function table(o) {
  const list = shown(o);
  if (ui.options.rows) {
    const head = el("tr", {}, el("th", {}, "Option"), o.attributes.map(a =>
      el("th", { class: a.basic ? "" : "aggregate", "data-att": a.id }, a.name)));
    const rows = list.map(opt => el("tr", { "data-option": opt.id }, nameCell("td", opt),
      o.attributes.map((a, i) => cell(a, i, opt))));
    return el("table", { class: "options-table rows", id: "options-table" }, head, rows);
  }
  const head = el("tr", {}, el("th", {}, "Attribute"), list.map(opt => nameCell("th", opt)));
  const rows = o.attributes.map((a, i) => el("tr", {},
    el("td", { class: "att " + (a.basic ? "" : "aggregate"), style: `padding-left:${0.4 + a.depth}rem` }, a.name),
    list.map(opt => cell(a, i, opt))));
  return el("table", { class: "options-table", id: "options-table" }, head, rows);
}

export async function drawOptions() {
  const tab = document.getElementById("tab-options");
  const o = await api("GET", "options");
  const v = ui.options;
  if (v.sortAtt >= 0 && !o.attributes.some(a => a.id === v.sortAtt)) v.sortAtt = -1;
  // The name box empties once the option is added; a refused name stays in it.
  const newName = el("input", { id: "new-option", placeholder: "New option name", "aria-label": "New option name",
    value: v.newName || "", oninput: () => { v.newName = newName.value; } });
  const add = async () => {
    const name = newName.value;
    v.newName = "";
    if (!(await change("option/add", { name }))) {
      v.newName = name;
      const box = document.getElementById("new-option");
      if (box) box.value = name;
    }
  };
  const rows = el("input", { type: "checkbox", id: "options-rows", checked: v.rows,
    onchange: () => { v.rows = rows.checked; redrawTable(); } });
  const sort = el("select", { id: "options-sort", onchange: () => { v.sortAtt = Number(sort.value); redrawTable(); } },
    el("option", { value: -1, selected: v.sortAtt < 0 }, "(as entered)"),
    o.attributes.map(a => el("option", { value: a.id, selected: a.id === v.sortAtt }, "\u00a0".repeat(a.depth * 2) + a.name)));
  const dir = el("button", { id: "options-sort-dir", "aria-label": "Sort direction", title: "Sort from bad to good or from good to bad",
    onclick: () => { v.sortDir = -v.sortDir; dir.textContent = dirText(); redrawTable(); } }, dirText());
  const filter = el("input", { id: "options-filter", type: "search", value: v.filter, placeholder: "Filter by name",
    "aria-label": "Filter the options by name", oninput: () => { v.filter = filter.value; redrawTable(); } });
  const count = el("span", { id: "options-count", class: "muted" });
  const holder = el("div", { class: "options-holder" });
  // Layout, sort and filter redraw the table alone, from the options already read.
  function redrawTable() {
    holder.replaceChildren(table(o));
    const n = holder.querySelectorAll("[aria-label='option name']").length;
    count.textContent = n === o.options.length ? `${n} options` : `${n} of ${o.options.length} options`;
  }
  redrawTable();
  tab.replaceChildren(el("div", { class: "panel" },
    el("h2", {}, "Options"),
    el("div", { class: "row" }, newName, el("button", { id: "add-option", onclick: add }, "Add option")),
    el("div", { class: "options-tools" },
      el("label", {}, rows, " one option per row"),
      el("label", {}, "Sort by ", sort), dir,
      filter, count),
    el("p", { class: "legend" }, "Values are coloured from bad (red) to good (green); evaluated attributes in bold follow at once. \"…\" enters a set of values; an undefined value is in grey italics. Sorting puts options of unknown value last."),
    holder));
}

function dirText() { return ui.options.sortDir > 0 ? "bad → good" : "good → bad"; }
