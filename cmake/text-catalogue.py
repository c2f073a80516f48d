#!/usr/bin/env python3
"""Writes the compiled-in text catalogues: a C++ source with every translated
text of the given .mo files (msgfmt's output of po/<language>.po), sorted by
context for a binary search. Usage: text-catalogue.py OUT.cpp LANG=FILE.mo..."""
import gettext
import sys


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    out, pairs = sys.argv[1], sys.argv[2:]
    lines = [
        "// Generated from po/ by cmake/text-catalogue.py. Do not edit.",
        '#include "TextCatalogue.h"',
        "",
        "namespace holmvik::detail {",
        "namespace {",
    ]
    languages = []
    for pair in pairs:
        language, path = pair.split("=", 1)
        with open(path, "rb") as mo:
            catalogue = gettext.GNUTranslations(mo)._catalog
        rows = []
        for key, text in catalogue.items():
            if not isinstance(key, str) or "\x04" not in key or not text:
                continue  # the header, or an entry without context
            context = key.split("\x04", 1)[0]
            rows.append((context, text))
        rows.sort()
        name = "k" + language.capitalize()
        lines.append(f"constexpr CatalogueRow {name}[] = {{")
        lines += [f"    {{{literal(c)}, {literal(t)}}}," for c, t in rows]
        lines.append("};")
        languages.append((language, name))
    lines.append("constexpr CatalogueLanguage kLanguages[] = {")
    lines += [f'    {{"{code}", {name}}},' for code, name in languages]
    lines += [
        "};",
        "}  // namespace",
        "",
        "std::span<const CatalogueLanguage> catalogueLanguages() {",
        "  return kLanguages;",
        "}",
        "",
        "}  // namespace holmvik::detail",
        "",
    ]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
