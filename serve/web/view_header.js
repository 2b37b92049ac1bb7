// The header: model name, files, unsaved marker, warnings, undo and redo.

import { store } from "./store.js";

export function drawHeader() {
  document.getElementById("model-name").textContent = store.state.name || "Model editor";
  document.title = (store.state.dirty ? "● " : "") + (store.state.name || "Model editor");
  document.getElementById("dirty").hidden = !store.state.dirty;
  document.getElementById("files").textContent =
    [store.state.modelFile, store.state.dataFile].filter(Boolean).join(" · ");
  const warn = document.getElementById("warnings");
  warn.textContent = store.state.warnings.length ? "Note: " + store.state.warnings.join(" · ") : "";
  warn.hidden = !store.state.warnings.length;
  document.getElementById("linking").checked = store.state.linking;
  // The history has a memory budget: the buttons say how many steps are left.
  const undo = document.getElementById("undo"), redo = document.getElementById("redo");
  undo.disabled = !store.state.canUndo;
  redo.disabled = !store.state.canRedo;
  undo.textContent = store.state.undoSteps ? `Undo (${store.state.undoSteps})` : "Undo";
  redo.textContent = store.state.redoSteps ? `Redo (${store.state.redoSteps})` : "Redo";
  undo.title = `Undo the last change (Ctrl+Z); ${store.state.undoSteps} step(s) kept`;
  redo.title = `Redo (Ctrl+Y); ${store.state.redoSteps} step(s) kept`;
}
