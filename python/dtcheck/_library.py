"""Finding and loading the C libraries.

Each library is looked for, in order: in the directories given to
use_libraries(), in those of the DTCHECK_LIBRARY_PATH environment variable
(separated as PATH is), next to this package, and by the system's loader.
The store library (libdtcheck-uci.so.2) that both need is loaded from the
same directory first when it is there, so that a copied tree need not be
on the loader's path.
"""

import ctypes
import os
import threading

CORE = "libdtcheck.so.1"
SCHEMA = "libdtcheck-schema.so.2"
STORE = "libdtcheck-uci.so.2"
ENVIRONMENT = "DTCHECK_LIBRARY_PATH"

_lock = threading.Lock()
_chosen = None  # directories given to use_libraries, or None
_loaded = {}    # library file name -> ctypes.CDLL


class LibraryError(OSError):
    """A library could not be found or loaded."""


def use_libraries(*directories):
    """Look for the libraries in `directories` first. Call before the first
    check: libraries already loaded stay loaded."""
    global _chosen
    with _lock:
        _chosen = [os.fspath(d) for d in directories]


def _directories():
    found = list(_chosen or [])
    found += [d for d in os.environ.get(ENVIRONMENT, "").split(os.pathsep) if d]
    found.append(os.path.dirname(os.path.abspath(__file__)))
    return found


def _load_from(path):
    # The store library beside it, loaded first and globally, satisfies the
    # dependency by its name whatever the library's search path says.
    beside = os.path.join(os.path.dirname(path), STORE)
    if os.path.exists(beside) and STORE not in _loaded:
        _loaded[STORE] = ctypes.CDLL(beside, mode=ctypes.RTLD_GLOBAL)
    return ctypes.CDLL(path)


def load(name):
    """The library `name` (CORE or SCHEMA), loaded once."""
    with _lock:
        if name in _loaded:
            return _loaded[name]
        tried = []
        for directory in _directories():
            path = os.path.join(directory, name)
            if os.path.exists(path):
                try:
                    library = _load_from(path)
                except OSError as error:
                    tried.append(f"{path}: {error}")
                    continue
                _loaded[name] = library
                return library
            tried.append(f"{path}: not there")
        try:
            library = ctypes.CDLL(name)
        except OSError as error:
            tried.append(f"the system's loader: {error}")
            raise LibraryError(f"{name} was not found; tried " + "; ".join(tried)) from None
        _loaded[name] = library
        return library
