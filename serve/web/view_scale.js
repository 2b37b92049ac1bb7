// The selected attribute: its name, description and scale.

import { ui, att } from "./store.js";
import { change } from "./api.js";
import { el, entry, groupClass } from "./dom.js";

export function drawAttribute() {
  const tab = document.getElementById("tab-attribute");
  tab.replaceChildren();
  const a = att(ui.att);
  if (!a) { tab.append(el("p", {}, "The model has no attributes yet: add one.")); return; }
  const name = entry(el("input", { id: "att-name", value: a.name, size: 30 }),
    (text) => change("attribute/update", { att: a.id, name: text }));
  const desc = entry(el("input", { id: "att-description", value: a.description, size: 60 }),
    (text) => change("attribute/update", { att: a.id, description: text }));
  tab.append(el("div", { class: "panel" },
    el("h2", {}, "Attribute"),
    el("div", { class: "row" }, el("label", {}, "Name ", name),
      el("button", { onclick: () => name.commitEntry() }, "Rename")),
    el("div", { class: "row" }, el("label", {}, "Description ", desc),
      el("button", { "aria-label": "Set the description", onclick: () => desc.commitEntry() }, "Set")),
    a.link >= 0 ? el("p", { class: "muted" }, `Linked to ${att(a.link).name}: takes its values.`) : null,
  ));
  const s = a.scale;
  if (!s) { tab.append(el("p", {}, "No scale.")); return; }
  const order = el("select", { id: "scale-order", onchange: () => change("scale/order", { att: a.id, order: order.value }) },
    ...["ascending", "descending", "none"].map(o => el("option", { value: o, selected: s.order === o }, o)));
  const rows = s.values.map((v, i) => {
    const vn = entry(el("input", { value: v.name, size: 16, "aria-label": "value name", "data-focus": `value-name-${v.id}` }),
      (text) => change("value/update", { att: a.id, value: v.id, name: text }));
    const vd = entry(el("input", { value: v.description, size: 36, "aria-label": "value description", "data-focus": `value-description-${v.id}` }),
      (text) => change("value/update", { att: a.id, value: v.id, description: text }));
    const group = el("select", { "aria-label": "group", "data-focus": `value-group-${v.id}`, onchange: () => {
      const groups = s.values.map(x => x.group);
      groups[i] = group.value;
      change("scale/groups", { att: a.id, groups });
    } }, ...[["", "—"], ["bad", "bad"], ["good", "good"]].map(([val, label]) =>
      el("option", { value: val, selected: v.group === val }, label)));
    return el("tr", { class: groupClass(v.group) + (v.duplicate ? " duplicate" : ""), title: v.duplicate ? "Another value of this scale has this name" : null },
      el("td", { class: "num" }, i), el("td", {}, vn), el("td", {}, vd), el("td", {}, group),
      el("td", {},
        el("button", { "aria-label": `Set the name and description of ${v.name}`, onclick: () => { vn.commitEntry(); vd.commitEntry(); } }, "Set"),
        el("button", { title: "Move this value up (one place towards the first)", "aria-label": `Move ${v.name} up`, "data-move-up": i, disabled: i === 0,
          onclick: () => change("value/move", { att: a.id, value: v.id, offset: -1 }) }, "↑"),
        el("button", { title: "Move this value down (one place towards the last)", "aria-label": `Move ${v.name} down`, "data-move-down": i, disabled: i === s.values.length - 1,
          onclick: () => change("value/move", { att: a.id, value: v.id, offset: 1 }) }, "↓"),
        el("button", { title: "Insert a value before this one", "aria-label": `Insert a value before ${v.name}`, onclick: () => change("value/insert", { att: a.id, before: v.id }) }, "Insert"),
        el("button", { class: "danger", "aria-label": `Delete the value ${v.name}`, onclick: () => change("value/delete", { att: a.id, value: v.id }) }, "Delete")));
  });
  tab.append(el("div", { class: "panel" },
    el("h2", {}, "Scale"),
    el("div", { class: "row" }, el("label", {}, "Order ", order),
      el("button", { id: "reverse-values", onclick: () => change("scale/reverse", { att: a.id }) }, "Reverse values"),
      el("button", { id: "add-value", onclick: () => change("value/insert", { att: a.id }) }, "Add value")),
    el("table", { id: "scale-table" },
      el("tr", {}, el("th", {}, "#"), el("th", {}, "Value"), el("th", {}, "Description"), el("th", {}, "Group"), el("th", {}, "")),
      rows),
    el("p", { class: "legend" }, "Inserting, deleting and moving values carries the rule tables and the options' values along; the bad and good groups keep their places on the scale.")));
}
