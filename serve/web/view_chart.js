// The chart of the options.

import { store, ui, att, redraw } from "./store.js";
import { svgText } from "./api.js";
import { el, inlineSvg } from "./dom.js";

// The options side by side, drawn by the toolkit as in `zolm chart`: by default the first top
// attribute and its inputs; the boxes choose other columns.
export async function drawChart() {
  const tab = document.getElementById("tab-chart");
  const first = store.state.tree.find(a => a.parent < 0);
  const standard = first ? [first.id, ...first.inputs] : [];
  if (ui.chartAtts && ui.chartAtts.some(id => !att(id))) ui.chartAtts = null;
  const chosen = ui.chartAtts || standard;
  const query = ui.chartAtts ? "chart?atts=" + ui.chartAtts.join(",") : "chart";
  const svg = inlineSvg(await svgText(query), "chart-svg");
  const boxes = store.state.tree.map(a => {
    const box = el("input", { type: "checkbox", "data-chart-att": a.id, checked: chosen.includes(a.id), onchange: () => {
      const now = store.state.tree.filter(x => document.querySelector(`input[data-chart-att="${x.id}"]`).checked).map(x => x.id);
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
