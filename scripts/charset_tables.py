#!/usr/bin/env python3
# Writes src/platform/terminal/charset_tables.cc: the upper halves of the one-byte character sets that a
# terminal may use, from Python's own mappings of them. Run by hand when a set is added; the output
# is kept in the tree, so that building needs no Python.
import pathlib

SETS = [
    ("ISO-8859-1", "latin_1", ["ISO88591", "LATIN1"]),
    ("ISO-8859-2", "iso8859_2", ["ISO88592", "LATIN2"]),
    ("ISO-8859-3", "iso8859_3", ["ISO88593", "LATIN3"]),
    ("ISO-8859-4", "iso8859_4", ["ISO88594", "LATIN4"]),
    ("ISO-8859-5", "iso8859_5", ["ISO88595", "CYRILLIC"]),
    ("ISO-8859-7", "iso8859_7", ["ISO88597", "GREEK"]),
    ("ISO-8859-9", "iso8859_9", ["ISO88599", "LATIN5"]),
    ("ISO-8859-10", "iso8859_10", ["ISO885910", "LATIN6"]),
    ("ISO-8859-13", "iso8859_13", ["ISO885913", "LATIN7"]),
    ("ISO-8859-14", "iso8859_14", ["ISO885914", "LATIN8"]),
    ("ISO-8859-15", "iso8859_15", ["ISO885915", "LATIN9"]),
    ("ISO-8859-16", "iso8859_16", ["ISO885916", "LATIN10"]),
    ("CP1250", "cp1250", ["CP1250", "WINDOWS1250"]),
    ("CP1251", "cp1251", ["CP1251", "WINDOWS1251"]),
    ("CP1252", "cp1252", ["CP1252", "WINDOWS1252"]),
    ("CP1253", "cp1253", ["CP1253", "WINDOWS1253"]),
    ("CP1254", "cp1254", ["CP1254", "WINDOWS1254"]),
    ("CP1257", "cp1257", ["CP1257", "WINDOWS1257"]),
    ("KOI8-R", "koi8_r", ["KOI8R"]),
    ("KOI8-U", "koi8_u", ["KOI8U"]),
    ("IBM437", "cp437", ["IBM437", "CP437"]),
    ("IBM850", "cp850", ["IBM850", "CP850"]),
    ("IBM852", "cp852", ["IBM852", "CP852"]),
    ("IBM866", "cp866", ["IBM866", "CP866"]),
]


def upper_half(codec):
    """The character of each byte 80h-FFh; 0 for none, and for the C1 control characters."""
    values = []
    for byte in range(0x80, 0x100):
        try:
            char = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            char = ""
        code = ord(char) if len(char) == 1 else 0
        values.append(0 if 0x80 <= code < 0xA0 else code)
    return values


def main():
    out = [
        "// The upper halves (bytes 80h to FFh) of the one-byte character sets that a terminal may use, as",
        "// the Unicode characters they show; 0 where a byte shows none. Below 80h each set is ASCII.",
        "// Written by scripts/charset_tables.py from the sets' published mappings.",
        '#include "platform/terminal/charset_tables.h"',
        "",
        "namespace platform::charset_tables {",
        "",
        "namespace {",
        "",
    ]
    named = []
    for title, codec, aliases in SETS:
        ident = "k" + "".join(c for c in title.title() if c.isalnum())
        values = upper_half(codec)
        out.append(f"// {title}")
        out.append(f"constexpr UpperHalf {ident}{{")
        for i in range(0, 128, 8):
            out.append("    " + ", ".join(f"0x{v:04X}" for v in values[i:i + 8]) + ",")
        out.append("};")
        out.append("")
        named += [(alias, ident) for alias in aliases]
    out.append("}  // namespace")
    out.append("")
    out.append(f"const std::array<NamedSet, {len(named)}> kSets{{{{")
    out += [f'    {{"{alias}", &{ident}}},' for alias, ident in named]
    out.append("}};")
    out.append("")
    out.append("}  // namespace platform::charset_tables")
    target = pathlib.Path(__file__).resolve().parent.parent / "src" / "platform" / "charset_tables.cc"
    target.write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
