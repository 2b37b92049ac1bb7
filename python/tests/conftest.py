"""Shared fixtures: the real ZOLmEval, the bundled example, generated models."""
import itertools
import os
import random
import subprocess
from pathlib import Path
from xml.sax.saxutils import escape

import pandas as pd
import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = Path(os.environ.get("ZOLM_EXAMPLES", ROOT / "examples"))
TEST_MODELS = ROOT / "tests" / "data" / "models"


def pytest_configure(config):
    config.addinivalue_line("markers", "dask: starts a local Dask cluster (deselect with -m 'not dask')")


@pytest.fixture(scope="session")
def zolmeval():
    exe = Path(os.environ.get("ZOLMEVAL", ROOT / "build" / "release" / "ZOLmEval"))
    assert exe.exists(), f"ZOLmEval not built: {exe}"
    return exe


@pytest.fixture(scope="module")
def model():
    """The bundled example model."""
    import zolm
    return zolm.Model.load(EXAMPLES / "supplier.zlm")


@pytest.fixture(scope="module")
def frame(model):
    """The example's options (a file of the model's own layout: attributes as rows)."""
    return model.read_options(EXAMPLES / "suppliers.tab")


@pytest.fixture(scope="session")
def example_model_path():
    return EXAMPLES / "supplier.zlm"


def run_zolmeval(exe, model, inp, out, in_words=("-vt",), out_words=("-vt",)):
    """Runs ZOLmEval on a transposed tab file (options as rows) and returns its
    transposed output, all attributes, as a frame of texts."""
    cmd = [str(exe), str(model), *in_words, "-ot", "-in", str(inp), "-aa", *out_words, str(out)]
    proc = subprocess.run(cmd, capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return pd.read_csv(out, sep="\t", dtype=str, keep_default_na=False, index_col=0)


def make_model(seed, *, linking=False, wide_scale=False):
    """Model file text of a random tree: 2-3 levels of aggregates over basic
    attributes with 2-4 values (one with 12 values when wide_scale), random
    rules whose intervals are sometimes two values wide. With linking, two
    basic attributes share a name (and scale), so one is linked to the other."""
    rnd = random.Random(seed)
    names = (f"A{i}" for i in itertools.count(1))
    basic_sizes = []

    def node(depth):
        if depth >= 2 or (depth > 0 and rnd.random() < 0.3):
            size = rnd.choice([2, 3, 4])
            if wide_scale and not basic_sizes:
                size = 12
            basic_sizes.append(size)
            return (next(names), size, [])
        kids = [node(depth + 1) for _ in range(rnd.choice([2, 3]))]
        return (next(names), rnd.choice([3, 4]), kids)

    top = node(0)
    if linking:
        # The first top input's first basic leaf is renamed after another leaf
        # with the same scale size, so linking joins them.
        leaves = []

        def collect(n):
            if n[2]:
                for k in n[2]:
                    collect(k)
            else:
                leaves.append(n)
        collect(top)
        a, b = leaves[0], leaves[-1]
        top = _replace(top, a, (b[0], b[1], []))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<ZOLm>", f"  <NAME>Generated {seed}</NAME>"]
    if linking:
        lines += ["  <SETTINGS>", "    <LINKING>True</LINKING>", "  </SETTINGS>"]

    def write(n, depth):
        name, size, kids = n
        pad = "  " * depth
        lines.append(f"{pad}<ATTRIBUTE>")
        lines.append(f"{pad}  <NAME>{escape(name)}</NAME>")
        lines.append(f"{pad}  <SCALE>")
        for v in range(size):
            lines.append(f"{pad}    <SCALEVALUE><NAME>{name.lower()}-v{v}</NAME></SCALEVALUE>")
        lines.append(f"{pad}  </SCALE>")
        if kids:
            count = 1
            for k in kids:
                count *= k[1]
            low, high = [], []
            for _ in range(count):
                lo = rnd.randrange(size)
                hi = min(size - 1, lo + (1 if rnd.random() < 0.25 else 0))
                low.append(chr(48 + lo))
                high.append(chr(48 + hi))
            lines.append(f"{pad}  <FUNCTION>")
            lines.append(f"{pad}    <LOW>{''.join(low)}</LOW>")
            lines.append(f"{pad}    <HIGH>{''.join(high)}</HIGH>")
            lines.append(f"{pad}  </FUNCTION>")
        for k in kids:
            write(k, depth + 1)
        lines.append(f"{pad}</ATTRIBUTE>")

    write(top, 1)
    lines.append("</ZOLm>")
    return "\n".join(lines) + "\n"


def _replace(n, old, new):
    if n is old:
        return new
    return (n[0], n[1], [_replace(k, old, new) for k in n[2]])


@pytest.fixture
def generated(tmp_path):
    """Writes a generated model file and returns its path."""
    def write(seed, **kw):
        path = tmp_path / f"gen{seed}.zlm"
        path.write_text(make_model(seed, **kw), encoding="utf-8")
        return path
    return write
