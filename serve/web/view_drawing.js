// The tree as the toolkit draws it.

import { store, ui, redraw } from "./store.js";
import { svgText } from "./api.js";
import { el, inlineSvg } from "./dom.js";

// The tree drawn by Graphviz as in `zolm render`; a click on an attribute's box selects it.
// Graphviz titles the boxes n1, n2, ... in pre-order, the order of store.state.tree.
export async function drawDrawing() {
  const tab = document.getElementById("tab-drawing");
  if (!store.state.optionIds.includes(ui.drawingOption)) ui.drawingOption = -1;
  const pick = el("select", { id: "drawing-option", onchange: () => { ui.drawingOption = Number(pick.value); redraw(); } },
    el("option", { value: -1, selected: ui.drawingOption < 0 }, "(the scales)"),
    ...store.state.options.map((n, k) => el("option", { value: store.state.optionIds[k], selected: store.state.optionIds[k] === ui.drawingOption }, n)));
  const svg = inlineSvg(await svgText(ui.drawingOption < 0 ? "render" : "render?option=" + ui.drawingOption), "tree-svg");
  for (const g of svg.querySelectorAll("g.node")) {
    const m = /^n(\d+)$/.exec((g.querySelector("title") || {}).textContent || "");
    if (!m) continue;
    const node = store.state.tree[Number(m[1]) - 1];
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
