#!/usr/bin/env python3
"""Mutation check of the reference core: each mutant changes one line of
core/ (a weakened check, a wrong condition, an off-by-one), the tree is
rebuilt and the whole test suite run; a mutant is killed when a test fails.

    bench/mutate_core.py [--work DIR] [--jobs N] [--only NAME,...] [--exclude REGEX]

--exclude leaves out the tests a mutant of core/ cannot reach (say
'hdl\.|mutate\.', the RTL suites), which makes a pass minutes, not hours.

It works on a copy of the committed tree (git archive HEAD) in DIR (default
/tmp/sbst-mutants), never on the checkout itself, and prints one line per
mutant and a summary. Run by hand; it takes a few minutes.
"""
import argparse
import os
import subprocess
import sys

# name, file, the text as it stands, the mutated text
MUTANTS = [
    ("link-to-block-built-in-place", "core/build.cpp",
     "  if (!cache_->is_passing(b)) {", "  if (true) {"),
    ("entry-check-ignores-third-slot", "core/block.hpp",
     "| (b->m2 >> ((t >> 8) & 0xFF)) | (b->m3 >> (t >> 16))) & 1u);",
     "| (b->m2 >> ((t >> 8) & 0xFF))) & 1u);"),
    ("entry-check-ignores-second-slot", "core/block.hpp",
     "return !(((b->m1 >> (t & 0xFF)) | (b->m2 >> ((t >> 8) & 0xFF)) |",
     "return !(((b->m1 >> (t & 0xFF)) |"),
    ("entry-mask-window-two-slots", "core/build.cpp",
     "if (p + 1 <= window) b->m1 |= 1u << r;", "if (p + 2 <= window) b->m1 |= 1u << r;"),
    ("blez-truth-table-as-bltz", "core/build.cpp",
     "case K::Blez: return holds<K::Blez>(a, b);", "case K::Blez: return holds<K::Bltz>(a, b);"),
    ("blez-condition-strict", "core/block.hpp",
     "else if constexpr (Cond == K::Blez) return static_cast<std::int32_t>(a) <= 0;",
     "else if constexpr (Cond == K::Blez) return static_cast<std::int32_t>(a) < 0;"),
    ("outcome-index-sign-bit-30", "core/block.hpp",
     "((a >> 31) << 1)", "(((a >> 30) & 1) << 1)"),
    ("static-hazard-distance-3", "core/build.cpp",
     "- last[r]) <= window) hazard = true;",
     "- last[r]) < window) hazard = true;"),
    ("self-loop-always-ok", "core/build.cpp",
     "b->self_ok = !(", "b->self_ok = true || !("),
    ("deferred-branch-ignores-slot-write-of-rt", "core/build.cpp",
     "(slot_write == ct->s || slot_write == ct->t)", "(slot_write == ct->s)"),
    ("pipeline-models-swapped", "core/exact_path.hpp",
     "if constexpr (V.seen[0] > V.window) return win_.ring_old[(cur - earliest) & 7];",
     "if constexpr (V.seen[0] > V.window) return arch_.regs[r];"),
    ("second-write-in-slot-replaces-old", "core/exact_path.hpp",
     "if (win_.ring_slot[i] != cur) {", "if (true) {"),
    ("hazard-exempt-range-inclusive", "core/exact.cpp",
     "if (reader_pc >= b && reader_pc < e) return;", "if (reader_pc >= b && reader_pc <= e) return;"),
    ("kernel-counts-one-slot-less", "core/kernels.cpp",
     "    x = alu<Op>(s_is_d ? x : s0, t_is_d ? x : t0, u.imm);\n    slot += len;",
     "    x = alu<Op>(s_is_d ? x : s0, t_is_d ? x : t0, u.imm);\n    slot += len - 1;"),
    ("sltu-as-less-or-equal", "core/ops.hpp",
     "X(Sltu, Rr, x < y ? 1u : 0u)", "X(Sltu, Rr, x <= y ? 1u : 0u)"),
    ("sra-shifts-logically", "core/ops.hpp",
     "X(Sra, Shift, static_cast<U>(static_cast<I>(y) >> imm))", "X(Sra, Shift, y >> imm)"),
    ("lh-zero-extends", "core/memory.cpp",
     "if (kind == K::Lh) v = static_cast<std::uint32_t>(static_cast<std::int16_t>(v));", ""),
    ("lwl-keeps-one-byte-less", "core/memory.cpp",
     "rt & (0xFFFFFFFFu >> (8 * (b + 1)))", "rt & (0xFFFFFFFFu >> (8 * b))"),
    ("mult-unsigned", "core/semantics.hpp",
     "const std::int64_t p = static_cast<std::int64_t>(static_cast<I>(R(u->s))) * static_cast<I>(R(u->t));",
     "const std::int64_t p = static_cast<std::int64_t>(static_cast<std::uint64_t>(R(u->s)) * R(u->t));"),
    ("word-store-to-ram-keeps-stale-code", "core/semantics.hpp",
     "        if (ram_has_code_) note_ram_store(a & 0x1FFFFFFFu);\n", ""),
    ("bgezal-links-only-when-taken", "core/semantics.hpp",
     "      f.taken = holds<K::Bgez>(f.a, 0);\n      W(u->d, u->imm2);",
     "      f.taken = holds<K::Bgez>(f.a, 0);\n      if (f.taken) W(u->d, u->imm2);"),
]


def sh(cmd, cwd, quiet=True):
    return subprocess.run(cmd, cwd=cwd, shell=True, stdout=subprocess.PIPE if quiet else None,
                          stderr=subprocess.STDOUT if quiet else None, text=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", default="/tmp/sbst-mutants")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--only", default="")
    ap.add_argument("--exclude", default="", help="ctest -E regex: tests the mutants are not run against")
    a = ap.parse_args()
    repo = subprocess.run(["git", "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()
    src = os.path.join(a.work, "src")
    build = os.path.join(a.work, "build")
    os.makedirs(src, exist_ok=True)
    sh(f"git -C {repo} archive HEAD | tar -x -C {src}", cwd=a.work)
    if sh(f"cmake -S {src} -B {build} -DCMAKE_BUILD_TYPE=Release", cwd=a.work).returncode:
        sys.exit("configure failed")
    if sh(f"cmake --build {build} -j {a.jobs}", cwd=a.work).returncode:
        sys.exit("the unmutated tree does not build")
    skip = f" -E '{a.exclude}'" if a.exclude else ""
    if sh(f"ctest --test-dir {build} -j {a.jobs}{skip}", cwd=a.work).returncode:
        sys.exit("the unmutated tree fails its tests")
    only = set(filter(None, a.only.split(",")))
    killed, survived = [], []
    for name, path, before, after in MUTANTS:
        if only and name not in only:
            continue
        f = os.path.join(src, path)
        text = open(f).read()
        if text.count(before) != 1:
            print(f"{name}: the line to mutate is not in {path} exactly once", flush=True)
            survived.append(name + " (not applied)")
            continue
        open(f, "w").write(text.replace(before, after))
        try:
            b = sh(f"cmake --build {build} -j {a.jobs}", cwd=a.work)
            if b.returncode:
                print(f"{name}: does not build (stillborn)", flush=True)
                continue
            t = sh(f"ctest --test-dir {build} -j {a.jobs} --timeout 120{skip}", cwd=a.work)
            failed = [l.split(" - ")[1].split(" ")[0] for l in t.stdout.splitlines()
                      if " - " in l and ("(Failed)" in l or "(Timeout)" in l or "(SEGFAULT)" in l
                                         or "(Subprocess aborted)" in l)]
            if t.returncode:
                killed.append(name)
                first = ", ".join(failed[:3]) + (f" and {len(failed) - 3} more" if len(failed) > 3 else "")
                print(f"{name}: killed by {len(failed)} tests ({first})", flush=True)
            else:
                survived.append(name)
                print(f"{name}: SURVIVED", flush=True)
        finally:
            open(f, "w").write(text)
    sh(f"cmake --build {build} -j {a.jobs}", cwd=a.work)
    print(f"\n{len(killed)} killed, {len(survived)} survived" + (": " + ", ".join(survived) if survived else ""))
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()
