#!/usr/bin/python3
"""The rule table of a large function in real headless Chromium.

Builds a model of 15,625 rules (6 inputs of 5 values) through the editor's API from nothing,
then in the page: times opening the function and entering rules (printed, and held to generous
bounds), enters a rule that contradicts two entered rules and follows the message (its links
jump to the conflicting rules, its Undo takes the entry back), and filters the table to the
entered, derived and inconsistent rules.

Usage: browser_rules_test.py ZOLM ARTIFACTS
Exits with 77 (skipped) when Chromium, its driver or selenium is missing.
"""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import CHROMIUM, DRIVER, SKIP, Editor, check, start_chromium, start_server  # noqa: E402

from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

INPUTS = ["Rent", "Size", "Location", "Light", "Quiet", "Transport"]
VALUES = ["bad", "poor", "fair", "good", "great"]
# Generous bounds: the goal is 0.3 s per edit and 1 s to open on a quiet machine; tests share a
# small machine with other work.
EDIT_BOUND = 1.5
OPEN_BOUND = 3.0


class Api:
    """The editor's JSON API, as a script uses it."""

    def __init__(self, url):
        m = re.match(r"(http://[^/]+)/\?token=([0-9a-f]+)", url)
        self.base, self.token = m.group(1), m.group(2)

    def call(self, method, path, body=None):
        req = urllib.request.Request(self.base + "/api/" + path, method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"X-Zolm-Token": self.token, "Content-Type": "application/json"})
        with urllib.request.urlopen(req) as res:
            return json.loads(res.read())


def rule_index(values):
    """The index of the rule with these value positions of the inputs (first input slowest)."""
    k = 0
    for v in values:
        k = k * len(VALUES) + v
    return k


MIDDLE = [rule_index([2] * 6), rule_index([2] * 5 + [3])]
# Rules of the first page entered "poor" while timed: consistent with the rest.
EDITED = [5, 30, 55, 70, 80]


def build_model(api):
    state = api.call("POST", "attribute/add", {"parent": -1, "name": "Flat"})
    flat = [a["id"] for a in state["tree"] if a["name"] == "Flat"][0]
    for name in INPUTS:
        api.call("POST", "attribute/add", {"parent": flat, "name": name})
    for a in api.call("GET", "state")["tree"]:
        api.call("POST", "value/update", {"att": a["id"], "index": 0, "name": VALUES[0]})
        api.call("POST", "value/update", {"att": a["id"], "index": 1, "name": VALUES[-1]})
        for k, name in enumerate(VALUES[1:-1]):
            api.call("POST", "value/insert", {"att": a["id"], "index": k + 1, "name": name})
    # The worst and the best rule entered, and two in the middle "fair"; the rest derived.
    api.call("POST", "rule", {"att": flat, "rule": 0, "low": 0})
    api.call("POST", "rule", {"att": flat, "rule": rule_index([4] * 6), "low": 4})
    for k in MIDDLE:
        api.call("POST", "rule", {"att": flat, "rule": k, "low": 2})
    f = api.call("GET", f"function?att={flat}&limit=1")
    check(f["total"] == 15625, f"{f['total']} rules")
    return flat


def ready(d):
    return d.find_element(By.TAG_NAME, "body").get_attribute("data-ready")


def timed(ed, action, done):
    """Seconds from the action until the page has redrawn and done() holds."""
    before = ready(ed.d)
    t = time.perf_counter()
    action()
    # Rows met while the table is drawn again go stale: asked again.
    WebDriverWait(ed.d, 30, poll_frequency=0.01,
                  ignored_exceptions=(NoSuchElementException, StaleElementReferenceException)).until(
        lambda d: ready(d) != before and done())
    return time.perf_counter() - t


def page_timed(ed, rule, value=None, att=None):
    """Seconds, measured in the page, from a click on attribute att in the tree (or the choice
    of value for rule) until the page has redrawn, the rule's row shows (entered) and the next
    frame is drawn: the time a person waits, without the driver's own round trips. The page's
    content policy allows no eval, so the two actions are spelled out."""
    ed.d.set_script_timeout(30)
    ms = ed.d.execute_async_script("""
        const [att, rule, value, finish] = arguments;
        const before = document.body.dataset.ready;
        const t0 = performance.now();
        if (att !== null) {
          document.querySelector(`#tree li[data-att="${att}"]`).click();
        } else {
          const s = document.querySelector(`#rules-table select[data-rule="${rule}"]`);
          s.value = `${value}:${value}`;
          s.dispatchEvent(new Event("change"));
        }
        const poll = () => {
          const row = document.querySelector(`#rules-table tr[data-rule="${rule}"]`);
          if (document.body.dataset.ready !== before && row && (value === null || row.classList.contains("entered")))
            requestAnimationFrame(() => finish(performance.now() - t0));
          else setTimeout(poll, 5);
        };
        poll();""", att, rule, value)
    # Let the redraw settle before the next step.
    ed.wait_ready()
    return ms / 1000


def rows(ed):
    return ed.d.find_elements(By.CSS_SELECTOR, "#rules-table tr[data-rule]")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    zolm, artifacts = sys.argv[1:]
    if not CHROMIUM or not DRIVER:
        print("chromium or chromedriver is not installed: skipped")
        return SKIP
    os.makedirs(artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zolm_browser_rules_")
    profile = tempfile.mkdtemp(prefix="zolm_chromium_")
    server = driver = None
    try:
        model = os.path.join(work, "flat.zlm")
        run = subprocess.run([zolm, "new", model, "--name", "Flats"], capture_output=True, text=True)
        check(run.returncode == 0, "zolm new failed: " + run.stderr)
        server, url, _ = start_server(zolm, [model])
        api = Api(url)
        build_model(api)

        driver = start_chromium(profile)
        if driver is None:
            return SKIP
        ed = Editor(driver, url, artifacts)
        ed.select_attribute("Rent")
        ed.tab("rules")

        # Opening the function: from the click in the tree until its table shows.
        flat = [li for li in driver.find_elements(By.CSS_SELECTOR, "#tree li") if li.text.split("(")[0].strip() == "Flat"][0]
        t_open = page_timed(ed, 0, att=int(flat.get_attribute("data-att")))
        print("open the 15,625-rule table: %.3f s" % t_open)

        # Entering rules: from the choice until the row shows it entered.
        def enter(k, text):
            sel = Select(driver.find_element(By.CSS_SELECTOR, f'#rules-table select[data-rule="{k}"]'))
            return timed(ed, lambda: sel.select_by_visible_text(text),
                         lambda: "entered" in ed.rule_row(k).get_attribute("class"))
        edits = [page_timed(ed, k, VALUES.index("poor")) for k in EDITED]
        print("enter a rule: " + ", ".join("%.3f s" % t for t in edits) +
              " (median %.3f s)" % statistics.median(edits))
        ed.shot("rules_large")
        check(t_open < OPEN_BOUND, "opening the table took %.2f s" % t_open)
        check(statistics.median(edits) < EDIT_BOUND, "an edit took %.2f s" % statistics.median(edits))

        # A rule below the two middle ones entered better than they are: the page says so at
        # once, names both (the nearer first) and links to them.
        low_good = rule_index([0, 0, 0, 2, 2, 2])
        enter(low_good, "good")
        boxes = driver.find_elements(By.ID, "rule-conflict")
        check(len(boxes) == 1, "no conflict message: " + driver.find_element(By.ID, "tab-rules").text[:300])
        box = boxes[0]
        check("contradicts 2 other entered rule(s)" in box.text, "conflict message: " + box.text)
        links = [a.get_attribute("data-conflict-rule") for a in box.find_elements(By.CSS_SELECTOR, "li a")]
        check(links == [str(k) for k in MIDDLE], "links to the conflicting rules: " + str(links))
        check("Location = fair, Light = fair, Quiet = fair, Transport = good → fair" in box.text,
              "the conflicting rule's text: " + box.text)
        ed.shot("rule_conflict")
        ed.act(lambda: box.find_elements(By.CSS_SELECTOR, "li a")[1].click())
        row = ed.rule_row(MIDDLE[1])
        check("highlight" in row.get_attribute("class"), "the linked rule is not marked")
        check(driver.execute_script("const r = arguments[0].getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight;", row),
              "the linked rule is not in view")
        check(driver.find_element(By.ID, "rules-range").text.startswith(f"Rules {MIDDLE[1] // 100 * 100 + 1}–"),
              "the link did not open the rule's page: " + driver.find_element(By.ID, "rules-range").text)

        # The filter: inconsistent, entered and derived rules, counted over the whole table.
        def show(which):
            ed.act(lambda: Select(driver.find_element(By.ID, "rule-filter")).select_by_value(which))
            return [int(tr.get_attribute("data-rule")) for tr in rows(ed)]
        shown = show("inconsistent")
        check(shown == sorted([low_good] + MIDDLE), "inconsistent rules shown: " + str(shown))
        ed.shot("rules_inconsistent")
        entered = sorted([0, low_good, 15624] + EDITED + MIDDLE)
        shown = show("entered")
        check(shown == entered, "entered rules shown: " + str(shown))
        derived = show("derived")
        check(len(derived) == 100 and not set(derived) & set(entered), "derived rules shown: " + str(derived[:10]))
        check(driver.find_element(By.ID, "rules-matching").text == f"{15625 - len(entered)} of 15625 rules",
              "derived count: " + driver.find_element(By.ID, "rules-matching").text)
        check(all("derived" in tr.get_attribute("class") for tr in rows(ed)), "an entered rule among the derived")

        # Undo from the message takes the entry back; nothing is inconsistent then.
        ed.act(lambda: driver.find_element(By.ID, "conflict-undo").click())
        check(not driver.find_elements(By.ID, "rule-conflict"), "the conflict message stayed after undo")
        shown = show("inconsistent")
        check(shown == [], "inconsistent rules after undo: " + str(shown))
        check(low_good not in show("entered"), "the undone entry is still entered")

        driver.quit()
        driver = None
        server.send_signal(signal.SIGINT)
        server.wait(timeout=30)
        server = None
        print("browser rules test passed")
        return 0
    finally:
        if driver is not None:
            driver.quit()
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
