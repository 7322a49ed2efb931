#!/usr/bin/env python3
"""Builds Telvora's Windows Installer package with Debian's msitools:

    make_msi.py --program telvora.exe --ini telvora.ini --icon telvora.ico --version 1.0.0 --out x.msi

wixl turns telvora.wxs into the package; msibuild then adds what wixl 0.101 cannot express
(msi-additions.sql) and sets the database's code page to windows-1250, so the Czech texts read right on
any Windows. The package's version must be the program's own version resource (its first three numbers,
the fourth 0): an upgrade replaces telvora.exe only when its file version is higher.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
# Fixed for every version of Telvora: Windows finds the older versions an upgrade replaces by it.
UPGRADE_CODE = uuid.UUID("E8FC8CAA-43F9-4107-8C3D-0183DB3F1C4F")
CODEPAGE = 1250
LANGUAGE = 1029  # Czech, as in telvora.wxs


def product_code(version):
    """One product code per version, the same for every build of it: a rebuild of one version is the
    same product to Windows (it repairs it), never a second copy installed beside it."""
    return str(uuid.uuid5(UPGRADE_CODE, "Telvora " + version)).upper()


def file_version(path):
    """The four numbers of a PE file's VS_FIXEDFILEINFO, or None without a version resource."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<II", data, at + 8)
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def ico_sizes(path):
    """The picture sizes an .ico file holds, in its order (0 in an entry means 256)."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    return [data[6 + 16 * i] or 256 for i in range(count)]


def group_icon_sizes(path, name):
    """The picture sizes of a PE file's icon group resource of this name, or [] without it."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    # The resource table is the third data directory, after 112 bytes of a PE32+ optional header.
    resources_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    section_table = optional + optional_size
    if not resources_rva:
        return []

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, section_table + 40 * i + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("RVA outside every section")

    root = offset(resources_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            if key & 0x80000000:
                length = struct.unpack_from("<H", data, root + (key & 0x7FFFFFFF))[0]
                start = root + (key & 0x7FFFFFFF) + 2
                key = data[start:start + 2 * length].decode("utf-16-le")
            yield key, target

    RT_GROUP_ICON = 14
    for kind, types in entries(root):
        if kind != RT_GROUP_ICON:
            continue
        for key, languages in entries(root + (types & 0x7FFFFFFF)):
            if key != name:
                continue
            _, leaf = next(entries(root + (languages & 0x7FFFFFFF)))
            group = offset(struct.unpack_from("<I", data, root + leaf)[0])
            count = struct.unpack_from("<H", data, group + 4)[0]
            return [data[group + 6 + 14 * i] or 256 for i in range(count)]
    return []


def statements(path, substitutions):
    """The SQL file's statements, one per ";" at a line's end, comments dropped."""
    text = "\n".join(line for line in open(path, encoding="utf-8").read().splitlines()
                     if not line.lstrip().startswith("--"))
    for name, value in substitutions.items():
        text = text.replace("@%s@" % name, value)
    if "@" in re.sub(r"'[^']*'", "", text):
        sys.exit("make_msi.py: an unreplaced @NAME@ in " + path)
    return [s.strip() for s in re.split(r";\s*\n", text + "\n") if s.strip()]


def run(command, env=None):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # wixl notes that it does not implement advertising for the (non-advertised) shortcut; nothing else.
    output = "\n".join(line for line in result.stdout.splitlines() if "unimplemented" not in line)
    if result.returncode != 0:
        sys.exit("make_msi.py: %s failed (%d):\n%s" % (command[0], result.returncode, output))
    if output.strip():
        print(output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--ini", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True, help="three numbers: major.minor.patch")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    if not re.fullmatch(r"\d+\.\d+\.\d+", args.version):
        sys.exit("make_msi.py: the version needs three numbers, not " + args.version)
    expected = tuple(int(n) for n in args.version.split(".")) + (0,)
    found = file_version(args.program)
    if found != expected:
        sys.exit("make_msi.py: %s has file version %s; the package's %s needs %s" % (
            args.program, ".".join(map(str, found)) if found else "none", args.version,
            ".".join(map(str, expected))))

    # The same picture for the program, its Start menu entry and Apps & features.
    if group_icon_sizes(args.program, "IDI_ICON1") != ico_sizes(args.icon):
        sys.exit("make_msi.py: %s does not carry %s as its icon IDI_ICON1 (sizes %s)" % (
            args.program, args.icon, group_icon_sizes(args.program, "IDI_ICON1")))

    # libmsi writes the texts in the code page its locale table gives for this language; the default,
    # windows-1252, lacks Czech letters, and wixl crashes on them.
    env = dict(os.environ, WINDOWS_LANGUAGE="cs")
    out = os.path.abspath(args.out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)
    # wixl looks for the files it packs below the WiX source's folder only.
    source = lambda path: os.path.relpath(os.path.abspath(path), HERE)
    run(["wixl", "--arch", "x64", "-o", out,
         "-D", "Version=" + args.version, "-D", "UpgradeCode=" + str(UPGRADE_CODE).upper(),
         "-D", "ProductCode=" + product_code(args.version),
         "-D", "Program=" + source(args.program), "-D", "Ini=" + source(args.ini),
         "-D", "Icon=" + source(args.icon),
         os.path.join(HERE, "telvora.wxs")], env)
    sql = statements(os.path.join(HERE, "msi-additions.sql"),
                     {"FILE_VERSION": ".".join(map(str, expected))})
    run(["msibuild", out, "-q"] + sql, env)
    # wixl writes the summary's template with English (1033) whatever the package's language.
    run(["msibuild", out, "-s", "Telvora " + args.version, "Telvora", "x64;%d" % LANGUAGE], env)
    with tempfile.TemporaryDirectory() as scratch:
        # msibuild imports a table from the current folder by its file name.
        with open(os.path.join(scratch, "_ForceCodepage.idt"), "w", newline="") as f:
            f.write("\r\n\r\n%d\t_ForceCodepage\r\n" % CODEPAGE)
        subprocess.run(["msibuild", out, "-i", "_ForceCodepage.idt"], cwd=scratch, env=env, check=True)
    print(out)


if __name__ == "__main__":
    main()
