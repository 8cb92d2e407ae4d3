"""The functions of the program's library that callgrind profiles saw run.

    startup_order.py OUT PROFILE LIBRARY [PROFILE LIBRARY ...]

Writes the symbols of the functions each profile saw running inside its
library to OUT, one per line: the first profile's sorted, then those that
only the next one adds, and so on. Functions that the link already placed
outside .text (in the start-up order's own section) reach callgrind as bare
addresses: the library's symbol table names them.
"""
import bisect
import re
import subprocess
import sys


def symbols_of(library):
    symbols = []
    listing = subprocess.run(["nm", "--defined-only", "-S", library], capture_output=True, text=True, check=True)
    for line in listing.stdout.splitlines():
        fields = line.split(" ", 3)
        if len(fields) == 4 and fields[2] in "tTwW":
            symbols.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    symbols.sort()
    return symbols


def functions_run(profile, library):
    symbols = symbols_of(library)
    starts = [symbol[0] for symbol in symbols]

    def named(name):
        if not name.startswith("0x"):
            return re.sub(r"'\d+$", "", name)  # callgrind's mark of a recursion level
        address = int(name, 16)
        i = bisect.bisect_right(starts, address) - 1
        return symbols[i][2] if i >= 0 and address < starts[i] + max(symbols[i][1], 1) else ""

    suffix = "/" + library.rsplit("/", 1)[-1]
    objects, functions, current, names = {}, {}, "", set()
    with open(profile, errors="replace") as lines:
        for line in lines:
            match = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?", line)
            if match:
                if match.group(3):
                    objects[match.group(2)] = match.group(3).strip()
                if match.group(1) == "ob":
                    current = objects.get(match.group(2), "")
                continue
            match = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?", line)
            if match:
                if match.group(3):
                    functions[match.group(2)] = match.group(3).strip()
                if match.group(1) == "fn" and current.endswith(suffix):
                    names.add(named(functions[match.group(2)]))

    # A constructor or destructor that callgrind names by one of its aliases (C1
    # for C2, D1 for D2) sits in the section of the other: every name at the
    # address goes in.
    at_address, address_of = {}, {}
    for start, _, name in symbols:
        at_address.setdefault(start, []).append(name)
        address_of[name] = start
    return names | {alias for name in names if name in address_of for alias in at_address[address_of[name]]}


out_path, runs = sys.argv[1], sys.argv[2:]
# Each profile's functions follow those of the profiles before it: a first
# start then maps its own functions alone, not those of a later start between them.
order, listed = [], set()
for profile, library in zip(runs[::2], runs[1::2]):
    seen = functions_run(profile, library)
    if len(seen) < 100:
        sys.exit(f"startup-order: only {len(seen)} functions seen in {profile}; is the build a release one?")
    # The static initialisers are left out: the link places them first anyway.
    # Names the linker script cannot hold (a symbol version's @) are too.
    kept = {n for n in seen - listed
            if n and "@" not in n and not n.startswith(("_GLOBAL__sub_I", "__cxx_global_var_init"))}
    order += sorted(kept)
    listed |= seen
with open(out_path, "w") as out:
    out.write("\n".join(order) + "\n")
print(f"startup-order: {len(order)} functions in {out_path}")
