"""Evaluation over the partitions of a Dask data frame on a local cluster."""
import pandas as pd
import pytest

import zolm
import zolm.dask
from test_evaluate import random_frame

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

pytestmark = pytest.mark.dask


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as c:
        yield c


@pytest.mark.parametrize("seed,options", [(6, {}), (8, {"result": "base1", "attributes": "basic"})])
def test_cluster_equals_single_process(seed, options, client, generated):
    # A model of its own per case: one the workers already hold would not be
    # loaded again (its model file is shipped with the time it was saved, so
    # equal models saved within one second look alike).
    model = zolm.Model.load(generated(seed))
    frame, _texts = random_frame(model, 2000, seed=seed, form="text")
    ddf = dd.from_pandas(frame, npartitions=8, sort=False)
    loads = lambda: __import__("zolm.dask").dask._loads  # noqa: E731
    before = client.run(loads)
    lazy = zolm.dask.evaluate(model, ddf, **options)
    assert list(lazy.columns) == list(model.evaluate(frame.iloc[:0], **options).columns)
    got = lazy.compute()
    pd.testing.assert_frame_equal(got, model.evaluate(frame, **options))
    # Each worker process loaded the model at most once for its partitions.
    after = client.run(loads)
    new = [after[w] - before[w] for w in after]
    assert len(new) == 2 and all(n <= 1 for n in new) and sum(new) >= 1


def test_without_a_cluster(generated):
    model = zolm.Model.load(generated(7))
    frame, _texts = random_frame(model, 500, seed=7, form="base0")
    ddf = dd.from_pandas(frame, npartitions=3, sort=False)
    got = zolm.dask.evaluate(model, ddf, form="base0", client=False)
    with_sync = got.compute(scheduler="sync")
    pd.testing.assert_frame_equal(with_sync, model.evaluate(frame, form="base0"))


def test_categorical_meta_carries_the_scales(generated):
    """The lazy frame's dtypes are the scales' categoricals before anything is computed, and
    the partitions come out with the same ones."""
    model = zolm.Model.load(generated(9))
    frame, _texts = random_frame(model, 600, seed=9, form="text")
    ddf = dd.from_pandas(frame, npartitions=4, sort=False)
    lazy = zolm.dask.evaluate(model, ddf, categorical=True, client=False)
    for att in model.attributes:
        assert lazy.dtypes[att.name] == att.scale.dtype()
    got = lazy.compute(scheduler="sync")
    pd.testing.assert_frame_equal(got, model.evaluate(frame, categorical=True))
