"""One runner of the library: runs scripts one after another on a warm VM."""

from __future__ import annotations

import ctypes
import json
import threading
from typing import Any, Mapping, Optional, Union

from . import _cbor
from ._library import library

Text = Union[str, bytes]
Document = Union[str, bytes, Mapping[str, Any], list, None]

KIND_LUA = 0
KIND_KORSCRIPT = 1
STATUS_OK = 0
STATUS_SCRIPT = 3


class KorrinError(Exception):
    """A run that did not complete, or an argument the library refused.

    Attributes:
        exit_code: the run's exit code (1 for a failed run).
        line: the 1-based number of the failing program line, or None.
        statement: the text of that line, or None.
        logs: the run's log lines.
        status: the library's status text ("script error", "limit reached", ...).
    """

    def __init__(self, message: str, *, exit_code: int = 1, line: Optional[int] = None,
                 statement: Optional[str] = None, logs: Optional[list[str]] = None,
                 status: str = "") -> None:
        super().__init__(message)
        self.exit_code = exit_code
        self.line = line
        self.statement = statement
        self.logs = list(logs or [])
        self.status = status

    def __reduce__(self):
        # Keeps the attributes when a batch sends the error between processes.
        return (_rebuild_error, (str(self), self.exit_code, self.line, self.statement,
                                 self.logs, self.status))


def _rebuild_error(message, exit_code, line, statement, logs, status) -> KorrinError:
    return KorrinError(message, exit_code=exit_code, line=line, statement=statement,
                       logs=logs, status=status)


class Result:
    """What a completed run printed.

    Attributes:
        result: the decoded output of a Korscript program: a dict or list for a
            JSON document, the decoded value for a CBOR document; for a Lua
            script, the printed text (bytes when it is not UTF-8).
        output: the raw bytes the run printed.
        logs: the run's log lines.
        exit_code: the run's exit code (0 for a completed Korscript program,
            the value given to exitcode() by a Lua script).
    """

    __slots__ = ("result", "output", "logs", "exit_code")

    def __init__(self, result: Any, output: bytes, logs: list[str], exit_code: int) -> None:
        self.result = result
        self.output = output
        self.logs = logs
        self.exit_code = exit_code

    def __reduce__(self):
        return (Result, (self.result, self.output, self.logs, self.exit_code))

    def __repr__(self) -> str:
        return f"Result(result={self.result!r}, exit_code={self.exit_code})"


def _as_bytes(value: Text, what: str) -> bytes:
    if isinstance(value, str):
        return value.encode("utf-8")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")


def _document_bytes(value: Document, what: str) -> Optional[bytes]:
    if value is None:
        return None
    if isinstance(value, (Mapping, list)):
        return json.dumps(value, separators=(",", ":")).encode("utf-8")
    return _as_bytes(value, what)


def _decode_output(output: bytes, kind: int) -> Any:
    """A Korscript result as the document it is (JSON, else CBOR); a Lua script's as text."""
    if kind == KIND_KORSCRIPT and output:
        try:
            return json.loads(output)
        except (ValueError, UnicodeDecodeError):
            pass
        try:
            return _cbor.decode(output)
        except (_cbor.CBORDecodeError, UnicodeDecodeError):
            pass
    try:
        return output.decode("utf-8")
    except UnicodeDecodeError:
        return output


def _read_buffer(function, handle) -> bytes:
    length = ctypes.c_size_t(0)
    address = function(handle, ctypes.byref(length))
    if not address or length.value == 0:
        return b""
    return ctypes.string_at(address, length.value)


def _log_lines(raw: bytes) -> list[str]:
    return raw.decode("utf-8", "replace").splitlines()


class Runner:
    """A warm korrin VM: each run starts from a clean state, faster than a new one.

    A runner is used by one thread at a time (it holds a lock); use one runner
    per thread to run in parallel. Use it as a context manager, or call
    close(), to release it.

    Args:
        conf: the configuration string, e.g. "rngseed=hex:00…,debug=0".
    """

    def __init__(self, conf: Optional[Text] = None) -> None:
        self._lib = library()
        self._lock = threading.Lock()
        raw = _as_bytes(conf, "conf") if conf is not None else b""
        handle = ctypes.c_void_p()
        status = self._lib.korrin_runner_create(raw or None, len(raw), ctypes.byref(handle))
        if status != STATUS_OK or not handle.value:
            raise KorrinError(f"the configuration was refused: {self._status_text(status)}",
                              status=self._status_text(status))
        self._handle: Optional[ctypes.c_void_p] = handle

    def _status_text(self, status: int) -> str:
        return self._lib.korrin_status_text(status).decode("utf-8", "replace")

    def close(self) -> None:
        """Releases the runner; further runs raise."""
        with self._lock:
            if self._handle is not None:
                self._lib.korrin_runner_free(self._handle)
                self._handle = None

    def __enter__(self) -> "Runner":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def korscript(self, program: Text, *, keys: Document = None,
                  data: Document = None) -> Result:
        """Runs a Korscript program with optional KEYS and DATA.

        KEYS and DATA may be texts, bytes, or dicts and lists (sent as JSON).
        Raises KorrinError when a statement fails or a limit is reached.
        """
        return self._run(KIND_KORSCRIPT, program, keys, data)

    def lua(self, script: Text, *, keys: Document = None, data: Document = None) -> Result:
        """Runs a Lua script with optional KEYS and DATA; raises KorrinError on failure."""
        return self._run(KIND_LUA, script, keys, data)

    def _run(self, kind: int, script: Text, keys: Document, data: Document) -> Result:
        source = _as_bytes(script, "script")
        if not source.strip():
            raise ValueError("the script is empty")
        keys_bytes = _document_bytes(keys, "keys")
        data_bytes = _document_bytes(data, "data")
        with self._lock:
            if self._handle is None:
                raise ValueError("the runner is closed")
            status = self._lib.korrin_runner_run(
                self._handle, kind, source, len(source),
                keys_bytes, len(keys_bytes or b""), data_bytes, len(data_bytes or b""))
            return self._collect(kind, source, status)

    def _collect(self, kind: int, source: bytes, status: int) -> Result:
        lib, handle = self._lib, self._handle
        output = _read_buffer(lib.korrin_runner_output, handle)
        logs = _log_lines(_read_buffer(lib.korrin_runner_logs, handle))
        exit_code = lib.korrin_runner_exit_code(handle)
        if status == STATUS_OK:
            return Result(_decode_output(output, kind), output, logs, exit_code)
        message = _read_buffer(lib.korrin_runner_error, handle).decode("utf-8", "replace")
        line = lib.korrin_runner_error_line(handle) or None
        raise KorrinError(message or self._status_text(status), exit_code=exit_code or 1,
                          line=line, statement=_program_line(source, line), logs=logs,
                          status=self._status_text(status))


def _program_line(source: bytes, line: Optional[int]) -> Optional[str]:
    if not line:
        return None
    lines = source.decode("utf-8", "replace").splitlines()
    return lines[line - 1].strip() if line <= len(lines) else None
