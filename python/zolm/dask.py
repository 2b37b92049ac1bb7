"""Evaluation of Dask data frames, partition by partition.

``evaluate(model, ddf)`` maps ``Model.evaluate`` over the partitions of a
Dask data frame and returns a Dask data frame of the results (same index and
partitions, a column per attribute). The model travels as the bytes of its
model file: with a distributed client they are scattered to every worker
once, and each worker process loads the model once and keeps it, keyed by a
hash of the bytes; partitions never carry the model themselves.
"""
from __future__ import annotations

import hashlib
import threading

import dask

from . import Model

__all__ = ["evaluate"]

# Models loaded in this process, by the hash of their model file. A worker
# keeps the few it has seen last; _loads counts the loads.
_models = {}
_models_lock = threading.Lock()
_MAX_MODELS = 8
_loads = 0


def _model(key, data):
    global _loads
    with _models_lock:
        model = _models.get(key)
        if model is None:
            model = Model.from_bytes(data, "zlm")
            _loads += 1
            if len(_models) >= _MAX_MODELS:
                _models.pop(next(iter(_models)))
            _models[key] = model
        return model


def _shipping(model):
    """The model file of a model and its hash, made once per model object (a
    saved model file records when it was written, so saving again would give
    other bytes and another hash)."""
    cached = getattr(model, "_dask_shipping", None)
    if cached is None:
        data = model.to_bytes("zlm")
        cached = (data, hashlib.sha256(data).hexdigest())
        model._dask_shipping = cached
    return cached


def _evaluate_partition(part, key, data, options):
    return _model(key, data).evaluate(part, **options)


def _client(client):
    if client is False:
        return None
    if client is not None:
        return client
    try:
        from distributed import get_client
    except ImportError:  # Dask without the distributed scheduler
        return None
    try:
        return get_client()
    except ValueError:  # no client running
        return None


def evaluate(model, ddf, *, client=None, **options):
    """Evaluates the options of the Dask data frame ``ddf`` with ``model``.

    ``options`` are those of ``Model.evaluate`` (form, result, attributes,
    unknown, categorical, threads). ``threads`` defaults to 1: Dask runs
    partitions side by side already, as many as the workers have threads,
    and more threads per partition would only compete with them. ``client`` is the distributed client to ship the
    model with: by default the current one, if any; with ``client=False``, or
    without a client, the model goes into the task graph once, for any
    scheduler. The result is lazy, like every Dask data frame.
    """
    options.setdefault("threads", 1)
    data, key = _shipping(model)
    # The result's columns and dtypes, from the empty frame Dask keeps.
    meta = model.evaluate(ddf._meta, **options)
    client = _client(client)
    if client is not None:
        [shipped] = client.scatter([data], broadcast=True, hash=False)
    else:
        shipped = dask.delayed(data, pure=True)
    return ddf.map_partitions(_evaluate_partition, key, shipped, options, meta=meta,
                              align_dataframes=False)
