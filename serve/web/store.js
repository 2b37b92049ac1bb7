// The page's state: the model as the server last sent it (replaced whole by every change and
// every read), what the user looks at, and the frame's redraw, which the views and the API
// client call without knowing the frame.

export const store = { state: null };

// options: the options view's layout (one option per row or per column), sort (attribute id,
// -1 for the stored order; dir 1 from bad to good, -1 back), name filter and the new option's
// name being typed.
export const ui = { tab: "attribute", att: 0, whatifOption: 0, proj: null, rules: { att: -1, offset: 0 },
  chartAtts: null, drawingOption: -1, options: { rows: false, sortAtt: -1, sortDir: 1, filter: "", newName: "" } };

export function att(id) { return store.state.tree.find(a => a.id === id); }

const frame = { redraw: async () => {}, selectTab: () => {} };

// The frame (app.js) registers its redraw and tab switch here.
export function setFrame(redraw, selectTab) {
  frame.redraw = redraw;
  frame.selectTab = selectTab;
}

export function redraw() { return frame.redraw(); }
export function selectTab(name) { return frame.selectTab(name); }
