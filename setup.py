"""Builds the extension module zolm._zolm with the project's CMake build (see pyproject.toml).

The build folder is build/pip under the source tree, or the one named by ZOLM_CMAKE_BUILD_DIR
(an existing build of the project, which is then only brought up to date).
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(ZOLmEval VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(os.environ.get("ZOLM_CMAKE_BUILD_DIR") or SOURCE / "build" / "pip")
        if not (build / "CMakeCache.txt").exists():
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            # As build.sh does: ccache, when installed, makes the build cheap after any other.
            if shutil.which("ccache"):
                generator.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
            subprocess.check_call(["cmake", "-S", str(SOURCE), "-B", str(build), *generator,
                                   "-DCMAKE_BUILD_TYPE=Release", "-DZOLM_TESTS=OFF",
                                   f"-DPython3_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "zolm_python",
                               "-j", str(os.cpu_count() or 2)])
        target = Path(self.get_ext_fullpath(ext.name))
        built = build / "python" / "zolm" / target.name
        if not built.exists():
            raise RuntimeError(f"{built} was not built (another Python version in {build}?)")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(),
      ext_modules=[Extension("zolm._zolm", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
