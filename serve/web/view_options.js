// The options: one column per option, one row per attribute, evaluated at once.

import { api, change } from "./api.js";
import { el, cellView, shade } from "./dom.js";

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

export async function drawOptions() {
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
