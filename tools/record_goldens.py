"""Re-records the golden SVG files of the test suite; review every diff before committing."""
import os
import subprocess
import sys

env = dict(os.environ, CORVANE_RECORD_GOLDENS="1")
sys.exit(subprocess.call([sys.executable, "-m", "pytest", "-q", "tests/render_svg"], env=env))
