"""The batch example renders independent figures from worker threads (and on a dask cluster)
exactly as it does one at a time."""
import io
import pathlib
import sys

import pytest
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).parents[2] / "examples"))
import batch_render  # noqa: E402

COUNT = 8


@pytest.fixture(scope="module")
def serial():
    return [batch_render.render_figure(i) for i in range(COUNT)]


def test_figures_are_distinct_pngs(serial):
    assert len(set(serial)) == COUNT
    for png in serial[:2]:
        im = Image.open(io.BytesIO(png))
        assert im.size == (640, 480)
        assert im.format == "PNG"


@pytest.mark.parametrize("run", ["threads", "dask"])
def test_parallel_runs_match_serial(serial, run, tmp_path):
    args = [str(tmp_path), "--count", str(COUNT), "--workers", "3"]
    if run == "dask":
        pytest.importorskip("dask.distributed")
        args.append("--dask")
    pngs = batch_render.main(args)
    assert pngs == serial
    assert sorted(p.name for p in tmp_path.iterdir()) == [f"figure_{i:04d}.png"
                                                          for i in range(COUNT)]
