#!/usr/bin/env python3
"""An independent reader of a native container's manifest, written from the
record field tables. It decodes every byte of "manifest.bin" (version 70) and
prints a JSON summary, so a test can compare it with what was saved.

usage: manifest_reader.py CONTAINER"""
import json
import struct
import sys
import zipfile


class R:
    def __init__(self, b):
        self.b, self.p = b, 0

    def take(self, n):
        if self.p + n > len(self.b):
            raise ValueError("truncated at %d" % self.p)
        v = self.b[self.p:self.p + n]
        self.p += n
        return v

    def u(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize(fmt)))[0]

    def u8(self): return self.u("B")
    def u16(self): return self.u("H")
    def i16(self): return self.u("h")
    def u32(self): return self.u("I")
    def i32(self): return self.u("i")
    def u64(self): return self.u("Q")
    def i64(self): return self.u("q")
    def f32(self): return self.u("f")
    def f64(self): return self.u("d")

    def bool(self):
        v = self.u8()
        if v > 1:
            raise ValueError("bool %d" % v)
        return v == 1

    def string(self): return self.take(self.u64()).decode("utf-8")
    def bytes(self): return self.take(self.u64())
    def list(self, f): return [f() for _ in range(self.u64())]
    def opt(self, f): return f() if self.bool() else None
    def arr(self, f, n): return [f() for _ in range(n)]

    def enum(self, n):
        i = self.u32()
        if i >= n:
            raise ValueError("variant %d of %d" % (i, n))
        return i


def tiles(r): return r.list(lambda: r.opt(r.bytes))


def layer(r):
    return {"id": r.u64(), "name": r.string(), "blend": r.u32(), "opacity": r.f32(),
            "visible": r.bool(), "tiles": tiles(r)}


def mask(r): return {"id": r.u64(), "enabled": r.bool(), "tiles": tiles(r)}


def saved_edit(r):
    k = r.enum(3)
    if k == 0:
        return ("tiles", r.u64(), r.list(lambda: (r.u64(), r.opt(r.bytes))))
    if k == 1:
        return ("added", r.u64())
    return ("removed", r.u64(), layer(r))


def text_layer(r):
    return {"text": r.string(), "family": r.string(), "bold": r.bool(), "italic": r.bool(),
            "underline": r.bool(), "size": r.f32(), "align": r.enum(4), "tracking": r.f32(),
            "line_spacing": r.f32(), "color": r.arr(r.u8, 3), "position": r.arr(r.f32, 2),
            "rotation": r.f32(), "box_width": r.opt(r.f32),
            "outline": r.opt(lambda: (r.arr(r.u8, 3), r.f32()))}


def vpoint(r): return r.arr(r.f32, 8)


def vstroke(r):
    return (r.list(lambda: vpoint(r)), r.bool(), r.arr(r.u8, 3), r.f32(), r.u32(), r.bool(), r.bool())


def curve(r):
    return r.f32() if r.enum(2) == 0 else r.list(lambda: (r.f32(), r.f32()))


def dynamics(r): return (r.bool(), curve(r), r.f32(), r.f32(), r.f32(), r.f32())


def grain(r):
    return (r.u64(), r.u64(), r.bytes(), r.f32(), r.f32(), r.enum(3), r.f32(), r.f32(), r.bool())


def brush(r):
    return {"name": r.string(), "tip": r.opt(lambda: (r.u64(), r.u64(), r.bytes())),
            "nums": r.arr(r.f32, 5), "dyn": [dynamics(r) for _ in range(3)],
            "dir": (r.enum(3), r.f32(), r.f32()), "stab": r.f32(),
            "paper": r.opt(lambda: grain(r)), "dual": r.opt(lambda: grain(r)),
            "scatter": r.f32(), "dabs": r.u32(), "grain": r.f32(), "smudge": r.bool(),
            "blur": r.bool(), "folder": r.string(), "rest": r.arr(r.f32, 5),
            "flags": [r.bool(), r.bool(), r.bool()], "jitter": r.arr(r.f32, 6)}


def ramp(r):
    return (r.list(lambda: (r.f32(), r.arr(r.u8, 3), r.u8(), r.bool())), r.enum(5), r.bool(), r.bool())


def paint(r):
    k = r.enum(3)
    if k == 1:
        return (r.arr(r.u8, 4), r.opt(r.u64), r.f32())
    if k == 2:
        return (ramp(r), r.u8(), r.arr(r.f32, 6), r.arr(r.f32, 2))
    return None


def row(r):
    if r.enum(2) == 0:
        return ("fill", paint(r), r.u8(), r.bool())
    return ("stroke", paint(r), r.f32(), r.u8(), r.u8(), r.f32(), r.u8(), r.list(r.f32), r.f32(),
            r.bool(), r.opt(lambda: r.list(lambda: r.arr(r.f32, 2))), r.opt(r.u64), r.opt(r.u64))


LIVE = {0: lambda r: (r.f32(), r.f32(), r.arr(r.f32, 4)), 1: lambda r: (r.f32(), r.f32()),
        2: lambda r: (r.u32(), r.f32(), r.f32()), 3: lambda r: (r.u32(), r.f32(), r.f32(), r.f32()),
        4: lambda r: r.f32()}


def obj(r):
    return {"id": r.u64(),
            "subpaths": r.list(lambda: (r.list(lambda: (r.arr(r.f32, 6), r.u8())), r.bool())),
            "appearance": (r.list(lambda: row(r)), r.f32(), r.u32()), "xform": r.arr(r.f32, 6),
            "live": r.opt(lambda: LIVE[r.enum(5)](r)), "name": r.string(),
            "locked": r.bool(), "hidden": r.bool()}


def node(r, depth=1):
    if depth > 128:
        raise ValueError("too deep")
    if r.enum(2) == 0:
        return ("object", obj(r))
    return ("group", r.u64(), r.list(lambda: node(r, depth + 1)), r.string(), r.bool(), r.bool(),
            r.arr(r.f32, 6))


def pattern_fill(r):
    return (r.string(), r.string(), r.u32(), r.u32(), r.bytes(), r.f64(), r.f64(), r.f64())


def fill_kind(r):
    k = r.enum(3)
    if k == 0:
        return r.arr(r.u8, 4)
    if k == 1:
        return (r.arr(r.f32, 4), ramp(r), r.enum(5), r.bool())
    return pattern_fill(r)


def adjustment(r):
    k = r.enum(21)
    f = r.f32
    table = {
        0: lambda: r.arr(f, 5),
        1: lambda: (r.arr(lambda: (r.arr(f, 32), r.u8()), 4), r.enum(4)),
        2: lambda: r.arr(f, 2), 3: lambda: (r.arr(f, 9), r.bool()), 4: r.u32,
        5: lambda: (r.arr(lambda: (f(), r.arr(r.u8, 3)), 8), r.u8(), r.bool(), r.u8()),
        6: lambda: None, 7: f, 8: lambda: r.arr(f, 3), 9: lambda: r.arr(f, 3),
        10: lambda: (r.arr(r.i32, 6), r.bool(), r.arr(r.f64, 3)), 11: lambda: r.arr(r.i32, 2),
        12: lambda: (r.string(), r.string(), r.bytes(), r.opt(r.bytes), r.bool(), r.enum(2), r.enum(2)),
        13: lambda: (r.i32(), r.i32(), r.bool()), 14: lambda: (r.arr(r.u16, 3), r.u32(), r.bool()),
        15: lambda: (r.enum(2), r.arr(r.i16, 36)), 16: lambda: (r.bool(), r.arr(r.i16, 20)),
        17: f, 18: lambda: (f(), r.i32()), 19: lambda: (f(), f(), r.bool(), r.u8()), 20: r.u32,
    }
    return (k, table[k]())


def board(r):
    return (r.list(lambda: (r.u64(), r.u32(), r.u32(), r.bytes(), r.arr(r.f32, 2), r.f32(), r.bool(),
                            r.bool())), r.arr(r.f32, 2), r.f32())


def doc_file(r):
    d = {}
    d["version"], d["width"], d["height"], d["dpi"], d["tile"], d["active"] = (
        r.u32(), r.u32(), r.u32(), r.f32(), r.u32(), r.u64())
    d["layers"] = r.list(lambda: layer(r))
    d["undo"] = r.list(lambda: saved_edit(r))
    d["redo"] = r.list(lambda: saved_edit(r))
    d["groups"] = r.list(lambda: (r.u64(), r.string(), r.u32(), r.f32(), r.bool(), r.list(r.u64)))
    d["blobs10"] = r.list(lambda: (r.u32(), r.u32(), r.u32(), r.bytes()))
    d["text_layers"] = r.list(lambda: (r.u64(), text_layer(r)))
    d["masks"] = r.list(lambda: mask(r))
    d["strokes"] = r.list(lambda: (r.u64(), r.u64(), r.list(lambda: vstroke(r))))
    d["brushes"] = r.list(lambda: brush(r))
    d["doc_state"] = (r.u64(), r.u64())
    d["vector_layers"] = r.list(lambda: (r.u64(), r.u64(), r.list(lambda: node(r))))
    d["corners"] = r.list(lambda: (r.u64(), r.u32(), r.u32(), r.f32()))
    d["clips"], d["locked"], d["reference"] = r.list(r.u64), r.list(r.u64), r.list(r.u64)
    d["handles"] = r.list(lambda: (r.u64(), r.u64(), r.u32(), r.arr(r.f32, 4)))
    d["timeline"] = r.opt(lambda: (r.u32(), r.u32(), r.u8(), r.u32(),
                                   (r.bool(), r.u32(), r.u32(), r.f32(), r.arr(r.f32, 6))))
    d["exposures"] = r.list(lambda: (r.u64(), r.u32(), r.u64()))
    d["cels"] = r.list(lambda: (r.u64(), tiles(r)))
    d["play_range"] = r.opt(lambda: (r.u32(), r.u32()))
    d["tags"] = r.list(lambda: (r.u32(), r.u8()))
    d["panels"] = r.list(lambda: (r.arr(r.f32, 6), r.arr(r.u8, 4), r.opt(lambda: r.arr(r.u8, 4))))
    d["rulers"] = r.list(lambda: (r.u64(), r.u8(), r.arr(r.f32, 4), r.bool(), r.bool()))
    d["guides"] = r.list(lambda: (r.bool(), r.f32(), r.bool()))
    d["camera"] = r.list(lambda: (r.u32(), r.arr(r.f32, 4), r.u8()))
    d["key_tracks"] = r.list(lambda: (r.u64(), r.arr(r.f32, 2),
                                      r.list(lambda: (r.u32(), r.arr(r.f32, 5), r.u8()))))
    d["alpha_locked"], d["clipped"] = r.list(r.u64), r.list(r.u64)
    d["layer_labels"] = r.list(lambda: (r.u64(), r.u8()))
    d["group_labels"] = r.list(lambda: (r.u64(), r.u8()))
    d["group_parents"] = r.list(lambda: (r.u64(), r.u64()))
    d["fills"] = r.list(lambda: (r.u64(), fill_kind(r)))
    d["adjustments"] = r.list(lambda: (r.u64(), adjustment(r)))
    d["named_blobs"] = r.list(lambda: (r.u64(), r.string(), r.u32(), r.u32(), r.bytes()))
    d["boards"] = r.list(lambda: board(r))
    return d


def shade(r): return (r.arr(r.u8, 3), r.u32(), r.f32())


def side_tables(r):
    return [r.list(lambda: (r.u64(), r.u32(), r.u32(), r.f32())), r.list(r.u64),
            r.list(lambda: (r.u64(), r.u32(), r.u8())),
            r.list(lambda: (r.u64(), r.u32(), r.u32(), r.u8())),
            r.list(lambda: (r.u64(), r.f32(), r.u32(), r.bool())),
            r.list(lambda: (r.u64(), r.arr(r.f32, 6), r.u8())),
            r.list(lambda: (r.u64(), r.u64())),
            r.list(lambda: (r.u64(), r.u32(), r.u64())),
            r.list(lambda: (r.u64(), r.u8())),
            r.list(lambda: (r.u64(), r.u32(), r.u64(), r.arr(r.f32, 10), r.f32())),
            r.list(lambda: (r.u64(), r.f32())),
            r.list(lambda: (r.u64(), r.string(), r.string(), r.bool(), r.bool(), r.f32(), r.u8(),
                            r.f32(), r.f32())),
            r.list(lambda: (r.u64(), r.arr(r.f32, 3)))]


def advanced_params(r):
    k = r.enum(5)
    anchor = lambda: (r.arr(r.f32, 6), r.enum(4), r.f32(), r.enum(3))
    if k == 0:
        return (r.list(lambda: (r.list(anchor), r.bool())),
                (r.opt(lambda: r.arr(r.u8, 4)), r.opt(lambda: r.arr(r.u8, 4)), r.f32(), r.f32(),
                 r.u8(), r.u8(), r.f32()), r.f32(), r.u16(), r.f32(), r.f32())
    if k == 1:
        return (r.u8(), r.u8(), r.list(lambda: (r.arr(r.f32, 2), r.arr(r.u8, 4))))
    if k == 2:
        return (r.u8(), r.u8(), r.list(lambda: r.arr(r.f32, 2)), r.arr(r.f32, 4))
    if k == 3:
        return (r.arr(r.f32, 8), r.arr(r.f32, 4))
    return r.list(lambda: (r.enum(4), r.bool(), r.arr(r.f32, 3), r.u16(), r.u32()))


def export_scope(r):
    k = r.enum(3)
    return None if k == 0 else (r.list(r.u64) if k == 1 else r.u64())


def retained(r):
    if r.enum(2) == 0:
        return (r.arr(r.u32, 4), r.arr(r.f32, 7), r.u8(), r.opt(lambda: r.arr(r.f32, 8)))
    return (r.arr(r.f32, 4), r.u32(), r.u32(), r.list(lambda: r.arr(r.f32, 2)))


def doc_v70(r):
    d = {"doc": doc_file(r)}
    d["auto_spacing"] = r.list(lambda: (r.u32(), r.f32()))
    d["text_epochs"] = r.list(lambda: (r.u64(), r.u8()))
    d["vector_masks"] = r.list(lambda: (r.u64(), obj(r), r.list(r.u16), r.list(r.u16), r.list(r.u32),
                                        r.u32(), r.bool(), r.opt(lambda: (r.bool(), tiles(r)))))
    sh = lambda: (r.arr(r.u8, 3), r.u32(), r.arr(r.f32, 5))
    d["effects"] = r.list(lambda: (r.u64(), r.list(r.u64), r.list(sh), r.list(sh),
                                   r.opt(lambda: (r.arr(r.u8, 3), r.u32(), r.arr(r.f32, 3))),
                                   r.list(lambda: (r.arr(r.u8, 3), r.u32(), r.f32(), r.f32(), r.u8())),
                                   r.list(lambda: (r.arr(r.u8, 3), r.u32(), r.f32()))))
    d["mask_params"] = r.list(lambda: (r.u64(), r.u8(), r.f64()))
    d["placements"] = r.list(lambda: (r.u64(), r.string(), r.string(), r.arr(r.u8, 4), r.bytes(),
                                      r.arr(r.f64, 8)))
    d["folder_masks"] = r.list(lambda: mask(r))
    d["onion"] = r.list(lambda: (r.bool(), r.u64(), r.f32()))
    d["prop_tracks"] = r.list(lambda: (r.u64(), r.u8(), r.list(lambda: (r.u32(), r.f32(), r.u8()))))
    d["key_parents"] = r.list(lambda: (r.u64(), r.u64()))
    d["audio"] = r.list(lambda: (r.string(), r.string(), r.bytes(), r.i64(), r.arr(r.f32, 3), r.bool()))
    tables = [r.list(lambda: (r.u64(), r.u32(), r.u8())),
              r.list(lambda: (r.u64(), r.u32(), r.u32(), r.u8())),
              r.list(lambda: (r.u64(), r.f32(), r.u32(), r.bool())),
              r.list(lambda: (r.u64(), r.arr(r.f32, 6), r.u8())),
              r.list(lambda: (r.u64(), r.u64()))]
    d["tables_48_52"] = [len(t) for t in tables]
    d["shared_gradients"] = r.list(lambda: (r.u64(), r.string(), ramp(r), r.u8(), r.u8()))
    d["gradient_links"] = r.list(lambda: (r.u64(), r.u32(), r.u64()))
    d["clip_modes"] = r.list(lambda: (r.u64(), r.u8()))
    d["symbols"] = r.list(lambda: (r.u64(), r.string(), r.list(lambda: node(r)), side_tables(r)))
    d["symbol_links"] = r.list(lambda: (r.u64(), r.u64()))
    d["pattern_paints"] = r.list(lambda: (r.u64(), r.u32(), r.u64(), r.arr(r.f32, 10), r.f32()))
    d["live_offsets"] = r.list(lambda: (r.u64(), r.f32()))
    d["vector_texts"] = r.list(lambda: (r.u64(), r.string(), r.string(), r.bool(), r.bool(), r.f32(),
                                        r.u8(), r.f32(), r.f32()))
    d["live_spirals"] = r.list(lambda: (r.u64(), r.arr(r.f32, 3)))
    d["text_layouts"] = r.list(lambda: (r.u64(), r.u8(), r.f32(), r.f32(),
                                        r.list(lambda: r.arr(r.f32, 2)), r.f32(), r.f32(), r.bool(),
                                        r.bool()))
    d["artboards"] = r.list(lambda: (r.u64(), r.string(), r.arr(r.f32, 4)))
    d["export_sets"] = r.list(lambda: (r.u64(), r.string(), export_scope(r), r.enum(2), r.f32()))
    d["active_artboard"], d["show_outlines"], d["next_id"] = r.opt(r.u64), r.bool(), r.u64()
    d["advanced"] = r.list(lambda: (r.u64(), advanced_params(r)))
    d["corner_styles"] = r.list(lambda: (r.u64(), r.u32(), r.u32(), r.u8()))
    d["texts_flag_off"] = r.list(r.u64)
    d["optional_color"] = r.opt(lambda: r.arr(r.u8, 3))
    d["clone_layer_links"] = r.list(lambda: (r.u64(), r.u64(), r.u32(), r.u32()))
    d["effects_extra"] = r.list(lambda: (
        r.u64(), r.list(lambda: (r.arr(r.u8, 3), r.u32(), r.arr(r.f32, 3), r.u8())),
        r.list(lambda: (r.list(lambda: (r.f32(), r.arr(r.u8, 3), r.f32())), r.u8(), r.bool(), r.u32(),
                        r.arr(r.f32, 3), r.bool())),
        r.list(lambda: (pattern_fill(r), r.u32(), r.f32())),
        r.opt(lambda: (r.u8(), r.arr(r.f32, 5), r.bool(), shade(r), shade(r)))))
    d["text_spans"] = r.list(lambda: (r.u64(), None if r.enum(2) == 0 else r.u64(), r.u32(), r.u32(),
                                      r.opt(r.string), r.opt(r.bool), r.opt(r.bool), r.opt(r.f32),
                                      r.opt(lambda: r.arr(r.u8, 3)), r.f32()))
    d["retained"] = r.list(lambda: (r.u64(), r.arr(r.u32, 4), r.bytes(),
                                    r.list(lambda: (r.u32(), r.opt(r.bytes))), r.u64(), retained(r)))
    d["colorize"] = r.list(lambda: (r.u64(), r.u64(),
                                    r.list(lambda: (r.arr(r.u8, 4), r.f32(),
                                                    r.list(lambda: r.arr(r.f32, 2)))),
                                    r.u8(), r.opt(r.f32), r.opt(r.u8)))
    return d


def main():
    z = zipfile.ZipFile(sys.argv[1])
    m = z.read("manifest.bin")
    assert m[:8] == b"KELVARIN"
    r = R(m[8:])
    d = doc_v70(r)
    assert r.p == len(r.b), "%d bytes left" % (len(r.b) - r.p)
    doc = d["doc"]
    summary = {
        "version": doc["version"], "width": doc["width"], "height": doc["height"],
        "layers": [[l["id"], l["name"], sum(t is not None for t in l["tiles"]), len(l["tiles"])]
                   for l in doc["layers"]],
        "text": [t[1]["text"] for t in doc["text_layers"]],
        "brushes": [b["name"] for b in doc["brushes"]],
        "vector_nodes": [len(v[2]) for v in doc["vector_layers"]],
        "adjustment_kinds": [a[1][0] for a in doc["adjustments"]],
        "timeline": doc["timeline"][0] if doc["timeline"] else None,
        "symbol_links": d["symbol_links"], "optional_color": d["optional_color"],
        "colorize": [[c[0], c[1], len(c[2])] for c in d["colorize"]],
        "artboards": [a[1] for a in d["artboards"]],
        "retained": len(d["retained"]),
    }
    print(json.dumps(summary, sort_keys=True, separators=(",", ":")))


if __name__ == "__main__":
    main()
