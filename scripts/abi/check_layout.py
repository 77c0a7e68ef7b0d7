#!/usr/bin/env python3
"""Compares the 32-bit vtable layout of our interface declarations with the expected tables beside this file.

For every <Interface>.tsv it finds `struct <Interface> : ...` in include/, derives a probe class that overrides
each declared method (the declarations are copied from the header, so the probe always matches it), compiles
it with the i686 compiler and reads the probe's vtable from the assembly: one entry per slot, each carrying
the `@N` stdcall decoration (argument bytes the callee pops, `this` included). exports.tsv does the same for
function-pointer types of exported entry points.
usage: check_layout.py COMPILER INCLUDE_DIR TABLE_DIR
"""
import pathlib
import re
import subprocess
import sys
import tempfile

# The definitions every target of the build compiles with (CMakeLists.txt).
FLAGS = ["-std=c++20", "-Wall", "-Wextra", "-Werror", "-DUNICODE", "-D_UNICODE", "-DWIN32_LEAN_AND_MEAN",
         "-DNOMINMAX", "-D_WIN32_WINNT=0x0601", "-DWINVER=0x0601"]
IUNKNOWN = ["HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override",
            "ULONG STDMETHODCALLTYPE AddRef() override",
            "ULONG STDMETHODCALLTYPE Release() override"]


def read_table(path):
    """Rows of a tab-separated table, '#' lines skipped."""
    rows = [line.split("\t") for line in path.read_text().splitlines() if line.strip() and not line.startswith("#")]
    return [[cell.strip() for cell in row] for row in rows]


def find_declaration(headers, pattern, what):
    for header in headers:
        match = re.search(pattern, header.read_text(), re.S)
        if match:
            return header, match
    sys.exit(f"FAIL: {what} is not declared in any header under include/")


def probe_class(interface, body):
    """A class deriving from the interface that overrides every pure virtual declared in its body."""
    body = re.sub(r"//[^\n]*", "", body)
    methods = []
    for statement in body.split(";"):
        decl = " ".join(statement.split())
        if decl.startswith("virtual ") and re.search(r"=\s*0$", decl):
            methods.append(re.sub(r"\s*=\s*0$", " override", decl[len("virtual "):]))
    lines = [f"struct AbiProbe_{interface} final : {interface} {{"]
    lines += [f"    {m};" for m in IUNKNOWN + methods]
    lines += ["};",
              # Defining the first virtual (the key function) makes the compiler emit the vtable here.
              f"HRESULT STDMETHODCALLTYPE AbiProbe_{interface}::QueryInterface(REFIID, void**) {{ return E_NOTIMPL; }}"]
    return "\n".join(lines)


def long_entries(asm, label):
    """The operands of the .long lines that follow `label:`."""
    lines = asm.splitlines()
    start = lines.index(f"{label}:") + 1
    entries = []
    for line in lines[start:]:
        match = re.match(r"\s*\.long\s+(\S+)$", line)
        if not match:
            break
        entries.append(match.group(1))
    return entries


def decoration(symbol):
    match = re.search(r"@(\d+)$", symbol)
    return int(match.group(1)) if match else None


def method_name(symbol):
    """The method's name in a mangled member symbol such as __ZN7AbiProbe9OnStartupEv@4."""
    match = re.match(r"__ZN(\d+)", symbol)
    if not match:
        return None
    rest = symbol[match.end() + int(match.group(1)):]
    length = re.match(r"\d+", rest)
    return rest[length.end():length.end() + int(length.group(0))] if length else None


def compare(what, expected, found):
    """expected: [(name, bytes)] by slot; found: [symbol] by slot. Returns the failure lines."""
    errors = []
    if len(found) != len(expected):
        errors.append(f"{what} has {len(found)} slots, the table has {len(expected)}")
    for slot in range(max(len(found), len(expected))):
        if slot >= len(expected):
            errors.append(f"{what} slot {slot} {method_name(found[slot])}: not in the table (extra slot)")
            continue
        name, bytes_ = expected[slot]
        if slot >= len(found):
            errors.append(f"{what} slot {slot} {name}: missing")
            continue
        symbol = found[slot]
        got_name, got_bytes = method_name(symbol), decoration(symbol)
        if got_name is None:
            errors.append(f"{what} slot {slot} {name}: no override in the probe ({symbol}); the check could not "
                          f"read this declaration")
        elif got_name != name:
            errors.append(f"{what} slot {slot}: {got_name} where the table has {name}")
        elif got_bytes is None:
            errors.append(f"{what} slot {slot} {name}: not __stdcall (no @N decoration)")
        elif got_bytes != bytes_:
            errors.append(f"{what} slot {slot} {name}: pops {got_bytes} bytes on x86, the table says {bytes_}")
    return errors


def main(compiler, include_dir, table_dir):
    include_dir, table_dir = pathlib.Path(include_dir), pathlib.Path(table_dir)
    headers = sorted(include_dir.rglob("*.h"))
    includes, probes, tables, errors = set(), [], {}, []

    for path in sorted(table_dir.glob("I*.tsv")):
        interface = path.stem
        rows = read_table(path)
        if [int(row[0]) for row in rows] != list(range(len(rows))):
            errors.append(f"{path.name}: slot numbers must run 0, 1, 2, ... without gaps")
        tables[interface] = [(row[1], int(row[2])) for row in rows]
        header, match = find_declaration(headers, rf"struct\s+{interface}\s*:\s*public\s+\w+\s*\{{(.*?)\n\}};",
                                         f"interface {interface}")
        includes.add(header.relative_to(include_dir).as_posix())
        probes.append(probe_class(interface, match.group(1)))

    exports = read_table(table_dir / "exports.tsv")
    for name, type_, _ in exports:
        header, _ = find_declaration(headers, rf"\b(using\s+{type_}\s*=|typedef\b[^;]*\b{type_}\b)",
                                     f"function-pointer type {type_}")
        includes.add(header.relative_to(include_dir).as_posix())
        probes.append(f'extern "C" std::remove_pointer_t<{type_}> {name};')
    probes.append('extern "C" void* const abi_probe_exports[] = {'
                  + ", ".join(f"(void*)&{name}" for name, _, _ in exports) + "};")

    source = "\n".join(["#include <type_traits>"] + [f'#include "{h}"' for h in sorted(includes)] + probes) + "\n"
    with tempfile.TemporaryDirectory() as tmp:
        (pathlib.Path(tmp) / "abi_probe.cpp").write_text(source)
        result = subprocess.run([compiler, *FLAGS, "-I", str(include_dir), "-S", "abi_probe.cpp", "-o", "abi_probe.s"],
                                cwd=tmp, capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stderr + "\nFAIL: the ABI probe does not compile; its source was:\n" + source)
            return 1
        asm = (pathlib.Path(tmp) / "abi_probe.s").read_text()

    for interface, expected in tables.items():
        probe = f"AbiProbe_{interface}"
        # Itanium vtable: offset-to-top and type info, then one entry per slot.
        errors += compare(interface, expected, long_entries(asm, f"__ZTV{len(probe)}{probe}")[2:])
    for (name, type_, bytes_), symbol in zip(exports, long_entries(asm, "_abi_probe_exports")):
        got = decoration(symbol)
        if got is None:
            errors.append(f"{type_} ({name}): not __stdcall (no @N decoration)")
        elif got != int(bytes_):
            errors.append(f"{type_} ({name}): pops {got} bytes on x86, the table says {bytes_}")

    for error in errors:
        print(f"FAIL: {error}")
    if errors:
        return 1
    print("abi ok: " + ", ".join(f"{i} ({len(t)} slots)" for i, t in tables.items())
          + ", " + ", ".join(name for name, _, _ in exports))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
