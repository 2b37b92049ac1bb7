// The selected attribute: its name, description and scale.

import { ui, att } from "./store.js";
import { change } from "./api.js";
import { el, groupClass } from "./dom.js";

export function drawAttribute() {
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
