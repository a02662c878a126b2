#!/usr/bin/env python3
"""Compiles a resource script with the MinGW resource compiler, links it into a program
and prints every resource of the program as pefile reads it, one per line:

    <type> <name> <language> <hex bytes>

where a name is its number or "s:" and the text. Usage: pe_resources.py SCRIPT.rc
(files the script names are looked up beside it)."""
import os, subprocess, sys, tempfile

import pefile


def main(script):
    folder = os.path.dirname(os.path.abspath(script))
    with tempfile.TemporaryDirectory() as work:
        obj = os.path.join(work, "res.o")
        exe = os.path.join(work, "res.exe")
        subprocess.run(["x86_64-w64-mingw32-windres", "--preprocessor=cpp", "-I", folder,
                        os.path.abspath(script), "-O", "coff", "-o", obj], check=True, cwd=folder)
        subprocess.run(["x86_64-w64-mingw32-ld", "--entry=0", "--subsystem=windows", "-o", exe, obj],
                       check=True)
        pe = pefile.PE(exe)
        for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for name in rtype.directory.entries:
                label = str(name.id) if name.name is None else "s:" + str(name.name)
                for lang in name.directory.entries:
                    entry = lang.data.struct
                    data = pe.get_data(entry.OffsetToData, entry.Size)
                    print(rtype.id, label, lang.id, data.hex())


if __name__ == "__main__":
    main(sys.argv[1])
