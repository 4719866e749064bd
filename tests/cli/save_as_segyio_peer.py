#!/usr/bin/env python3
"""Save As outputs read back by segyio and by lumbra-cli itself.

Sources in both byte orders and several sample formats are made with segyio; every output kind
(IBM, IEEE, SU), in the source's byte order and most significant byte first, whole traces and a
time window, is read back with segyio and with lumbra-cli. In every reading, every output sample
must hold the source sample of the same time (zero where the source has none), every trace header
field other than the delay, the sample count and an SU interval must be the source's, and a
little-endian SEG-Y output must carry the revision 2 byte-order constant.

Usage: save_as_segyio_peer.py LUMBRA_CLI. Exit 77 (skipped) when segyio or numpy is missing.
"""

import json
import math
import os
import subprocess
import sys
import tempfile
import types

try:
    import warnings

    import numpy as np
    import segyio
except ImportError:
    sys.exit(77)
warnings.simplefilter("ignore", RuntimeWarning)  # float samples into integer formats, on purpose

CLI = sys.argv[1]
TRACES = 6
SAMPLES = 120
DT_US = 2000
DT_MS = DT_US / 1000
# Delays in ms: none, whole samples, negative whole samples, half a sample, negative off the grid.
DELAYS = [0, 20, -6, 3, -5, 8]
failures = []
# Fields whose size segyio 1.8.3 takes otherwise than the standard: bytes 61-64 (water depth at
# the source, 4 bytes) as 2 bytes, and 219-224 (source energy direction, three 2-byte values) as a
# 4-byte mantissa and a 2-byte exponent. Turned into another byte order they read back differently
# in segyio only.
SEGYIO_OWN_SIZES = (segyio.TraceField.SourceWaterDepth, segyio.TraceField.SourceEnergyDirectionMantissa,
                    segyio.TraceField.SourceEnergyDirectionExponent)


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def values(fmt, k):
    i = np.arange(SAMPLES)
    if fmt == 8:
        v = ((i * 7 + k * 13) % 201) - 100
    elif fmt == 3:
        v = (i * 97 + k * 1000) % 30001 - 15000
    elif fmt == 2:
        v = (i * 100003 + k * 7919) % 2000001 - 1000000
    else:
        v = np.round(np.sin(i * 0.1 + k) * 1000) / 8 + k
    return v.astype(np.float32)


def header_fields(k):
    """A distinct value in every standard trace header field, small enough for a 2-byte field."""
    fields = {}
    for n, f in enumerate(segyio.TraceField.enums()):
        fields[f] = 1000 + 37 * n + k
    for f in (segyio.TraceField.TRACE_SAMPLE_COUNT,):
        fields[f] = SAMPLES
    fields[segyio.TraceField.TRACE_SAMPLE_INTERVAL] = 0  # SU output takes the binary header's
    fields[segyio.TraceField.DelayRecordingTime] = DELAYS[k]
    fields[segyio.TraceField.TRACE_SEQUENCE_LINE] = k + 1
    fields[segyio.TraceField.SourceX] = 123456789 + k  # beyond 16 bits
    # Bytes 233-240 are no field of the standard layout: kept as bytes, never byte-swapped.
    fields[segyio.TraceField.UnassignedInt1] = 0
    fields[segyio.TraceField.UnassignedInt2] = 0
    return fields


def make_source(path, fmt, endian):
    # The layout segyio.create asks for: an unstructured file of TRACES traces.
    layout = types.SimpleNamespace(format=fmt, samples=list(range(SAMPLES)), tracecount=TRACES, endian=endian,
                                   iline=189, xline=193, ext_headers=0)
    with segyio.create(path, layout) as f:
        f.bin.update({segyio.BinField.Interval: DT_US, segyio.BinField.JobID: 4242,
                      segyio.BinField.LineNumber: 77777, segyio.BinField.SortingCode: 4,
                      segyio.BinField.MeasurementSystem: 1})
        for k in range(TRACES):
            f.header[k] = header_fields(k)
            f.trace[k] = values(fmt, k)


def source_value(source, k, time_ms):
    """The source sample of trace k at a time (as segyio reads the source), 0 where it has none."""
    i = (time_ms - DELAYS[k]) / DT_MS
    if abs(i - round(i)) > 1e-9:
        return 0.0
    i = int(round(i))
    return float(source[k][i]) if 0 <= i < SAMPLES else 0.0


def check_trace(where, source, k, delay, samples, window):
    """Every output sample is the source sample of its time; whole traces lose none."""
    for j, got in enumerate(samples):
        want = source_value(source, k, delay + j * DT_MS)
        if not math.isclose(float(got), want, rel_tol=1e-6, abs_tol=1e-6):
            fail(f"{where} trace {k + 1} sample {j} (t={delay + j * DT_MS} ms): {got} != {want}")
            return
    covered = {(delay + j * DT_MS - DELAYS[k]) / DT_MS for j in range(len(samples))}
    if window is None:
        missing = [i for i in range(SAMPLES) if i not in covered]
        if missing:
            fail(f"{where} trace {k + 1}: source samples {missing[:5]} lost")
    elif not (window[0] <= delay < window[0] + 2 * DT_MS):
        fail(f"{where} trace {k + 1}: starts at {delay} ms, window from {window[0]} ms")


def read_segyio(path, su, endian):
    if su:
        f = segyio.su.open(path, endian=endian, ignore_geometry=True)
    else:
        f = segyio.open(path, endian=endian, ignore_geometry=True)
    with f:
        headers = [dict(f.header[k]) for k in range(f.tracecount)]
        traces = [np.array(f.trace[k]) for k in range(f.tracecount)]
        binary = None if su else dict(f.bin)
        fmt = None if su else int(f.format)
    return headers, traces, binary, fmt


def read_lumbra(path, tmp):
    info = subprocess.run([CLI, "info", path, "--json"], capture_output=True, text=True)
    if info.returncode != 0:
        return None, None, f"info exit {info.returncode}: {info.stderr.strip()}"
    text = os.path.join(tmp, "back.txt")
    run = subprocess.run([CLI, "save-as", path, text, "--format", "text"], capture_output=True, text=True)
    if run.returncode != 0:
        return None, None, f"save-as text exit {run.returncode}: {run.stderr.strip()}"
    traces = []
    with open(text) as lines:
        for line in lines:
            if line.startswith("-> Trace #"):
                traces.append([])
            else:
                t, v = line.split()
                traces[-1].append((float(t), float(v)))
    return json.loads(info.stdout), traces, None


def main():
    sources = [(1, "big"), (1, "little"), (5, "big"), (5, "little"), (2, "little"), (3, "big"),
               (8, "little")]
    kinds = {"ibm": 1, "ieee": 5, "su": 5}
    with tempfile.TemporaryDirectory() as tmp:
        for fmt, endian in sources:
            src = os.path.join(tmp, f"src-{fmt}-{endian}.sgy")
            make_source(src, fmt, endian)
            with segyio.open(src, endian=endian, ignore_geometry=True) as f:
                src_bin = dict(f.bin)
                src_headers = [dict(f.header[k]) for k in range(TRACES)]
                source = [np.array(f.trace[k]) for k in range(TRACES)]
            for kind, out_format in kinds.items():
                for big in (False, True):
                    for window in (None, (10, 200)):
                        out_endian = "big" if big or endian == "big" else "little"
                        where = (f"format {fmt} {endian} -> {kind} {out_endian}"
                                 f"{' window %d:%d' % window if window else ''}")
                        out = os.path.join(tmp, "out.sgy")
                        cmd = [CLI, "save-as", src, out, "--format", kind]
                        if big:
                            cmd.append("--big-endian")
                        if window:
                            cmd += ["--time", f"{window[0]}:{window[1]}"]
                        run = subprocess.run(cmd, capture_output=True, text=True)
                        if run.returncode != 0:
                            fail(f"{where}: save-as exit {run.returncode}: {run.stderr.strip()}")
                            continue
                        su = kind == "su"
                        headers, traces, binary, got_format = read_segyio(out, su, out_endian)
                        if len(traces) != TRACES:
                            fail(f"{where}: segyio reads {len(traces)} traces")
                            continue
                        if not su:
                            raw = open(out, "rb").read(3600)
                            if got_format != out_format:
                                fail(f"{where}: format {got_format}")
                            if out_endian == "little":
                                if raw[3296:3300] != bytes([4, 3, 2, 1]) or raw[3500] != 2:
                                    fail(f"{where}: no revision 2 byte-order constant")
                            for field, value in src_bin.items():
                                if field in (segyio.BinField.Format, segyio.BinField.Samples,
                                             segyio.BinField.SEGYRevision, segyio.BinField.TraceFlag,
                                             segyio.BinField.ExtendedHeaders):
                                    continue
                                if binary[field] != value:
                                    fail(f"{where}: binary field {field} {binary[field]} != {value}")
                            if binary[segyio.BinField.Samples] != len(traces[0]):
                                fail(f"{where}: binary sample count {binary[segyio.BinField.Samples]}")
                        for k in range(TRACES):
                            h = headers[k]
                            for field, value in src_headers[k].items():
                                if field in (segyio.TraceField.DelayRecordingTime,
                                             segyio.TraceField.TRACE_SAMPLE_COUNT,
                                             segyio.TraceField.TRACE_SAMPLE_INTERVAL):
                                    continue
                                if out_endian != endian and field in SEGYIO_OWN_SIZES:
                                    continue
                                if h[field] != value:
                                    fail(f"{where} trace {k + 1}: field {field} {h[field]} != {value}")
                                    break
                            if h[segyio.TraceField.TRACE_SAMPLE_COUNT] != len(traces[k]):
                                fail(f"{where} trace {k + 1}: sample count field")
                            if su and h[segyio.TraceField.TRACE_SAMPLE_INTERVAL] != DT_US:
                                fail(f"{where} trace {k + 1}: SU interval "
                                     f"{h[segyio.TraceField.TRACE_SAMPLE_INTERVAL]}")
                            check_trace(where + " (segyio)", source, k,
                                        h[segyio.TraceField.DelayRecordingTime], traces[k], window)

                        info, back, problem = read_lumbra(out, tmp)
                        if problem:
                            fail(f"{where}: lumbra-cli: {problem}")
                            continue
                        if info["traces"] != TRACES or info["samples"] != len(traces[0]) or \
                                info["interval_us"] != DT_US:
                            fail(f"{where}: lumbra-cli reads {info['traces']} traces of "
                                 f"{info['samples']} samples at {info['interval_us']} us")
                            continue
                        for k in range(TRACES):
                            # The output trace as segyio read it: outside it the reading is zeros.
                            start = headers[k][segyio.TraceField.DelayRecordingTime]
                            end = start + (len(traces[k]) - 1) * DT_MS
                            for t, v in back[k]:
                                want = source_value(source, k, t) if start <= t <= end else 0.0
                                if not math.isclose(v, want, rel_tol=1e-5, abs_tol=1e-5):
                                    fail(f"{where} (lumbra-cli) trace {k + 1} at {t} ms: {v} != {want}")
                                    break
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all outputs read back alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
