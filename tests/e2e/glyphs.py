"""Telling rendered text from "tofu" in a screenshot, and saving it as PNG.

A text whose characters the font cannot draw comes out as a row of identical
boxes: every character has the same shape. Real glyphs of a Japanese text have
as many different shapes as the text has different characters. So the check
cuts the ink of a picture into glyph-sized pieces and counts the distinct
bitmaps among them:

- ink: pixels that differ clearly from the picture's most common colour (the
  background), so dark-on-light and light-on-dark text both count;
- pieces: 8-connected ink components, merged when one lies above the other in
  overlapping columns and both fit in one character's size (the strokes of a
  character such as 二 or 宇); pieces larger than a character of the font
  (icons, frames, buttons) are ignored;
- shape: the exact bitmap of a piece, cropped to its ink.

A picture passes when it holds at least as many distinct shapes as the text's
distinct ASCII characters plus 60 % of its distinct other characters (pieces
may merge or split, so not all are required), and when hollow rectangles are
not the majority of its pieces.
"""

import struct
import zlib
from dataclasses import dataclass

INK_CONTRAST = 110      # 0..255: how far from the background a pixel must be
MAX_GLYPH_SIZE = 22     # a 12-pixel font's characters fit in this many pixels
MIN_GLYPH_PIXELS = 2    # smaller specks are noise


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.rgb[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Picture(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def background(self):
        counts = {}
        for i in range(0, len(self.rgb), 3):
            colour = self.rgb[i:i + 3]
            counts[colour] = counts.get(colour, 0) + 1
        return tuple(max(counts, key=counts.get))

    def ink_mask(self):
        """Rows of booleans: True where the pixel is ink."""
        bg = self.background()
        mask = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                r, g, b = self.pixel(x, y)
                row.append(max(abs(r - bg[0]), abs(g - bg[1]), abs(b - bg[2])) >= INK_CONTRAST)
            mask.append(row)
        return mask

    def save_png(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            out.write(chunk(b"IEND", b""))


@dataclass
class Piece:
    left: int
    top: int
    right: int   # exclusive
    bottom: int  # exclusive
    points: set

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def bitmap(self):
        return tuple("".join("#" if (x, y) in self.points else "." for x in range(self.left, self.right))
                     for y in range(self.top, self.bottom))

    def hollow_rectangle(self):
        """A box outline: every border pixel inked, the inside (almost) empty."""
        if self.width < 5 or self.height < 5:
            return False
        for x in range(self.left, self.right):
            if (x, self.top) not in self.points or (x, self.bottom - 1) not in self.points:
                return False
        for y in range(self.top, self.bottom):
            if (self.left, y) not in self.points or (self.right - 1, y) not in self.points:
                return False
        inside = (self.width - 2) * (self.height - 2)
        border = 2 * (self.width + self.height) - 4
        return len(self.points) - border <= inside // 10


def components(mask):
    height = len(mask)
    width = len(mask[0]) if height else 0
    seen = [[False] * width for _ in range(height)]
    found = []
    for y0 in range(height):
        for x0 in range(width):
            if not mask[y0][x0] or seen[y0][x0]:
                continue
            seen[y0][x0] = True
            stack, points = [(x0, y0)], set()
            while stack:
                x, y = stack.pop()
                points.add((x, y))
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < width and 0 <= ny < height and mask[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = True
                            stack.append((nx, ny))
            xs = [p[0] for p in points]
            ys = [p[1] for p in points]
            found.append(Piece(min(xs), min(ys), max(xs) + 1, max(ys) + 1, points))
    return found


def _stacked(a, b, gap=3):
    """True when a and b share columns and lie within `gap` rows of each other."""
    columns = min(a.right, b.right) - max(a.left, b.left)
    rows_apart = max(a.top, b.top) - min(a.bottom, b.bottom)
    return columns > 0 and rows_apart <= gap


def glyph_pieces(picture):
    """The picture's ink cut into character-sized pieces (larger ones dropped)."""
    parts = components(picture.ink_mask())
    group = list(range(len(parts)))

    def find(i):
        while group[i] != i:
            group[i] = group[group[i]]
            i = group[i]
        return i

    for i, a in enumerate(parts):
        for j in range(i + 1, len(parts)):
            b = parts[j]
            if (_stacked(a, b) and max(a.bottom, b.bottom) - min(a.top, b.top) <= MAX_GLYPH_SIZE
                    and max(a.right, b.right) - min(a.left, b.left) <= MAX_GLYPH_SIZE):
                group[find(j)] = find(i)
    merged = {}
    for i, part in enumerate(parts):
        merged.setdefault(find(i), []).append(part)
    pieces = []
    for members in merged.values():
        pieces.append(Piece(min(p.left for p in members), min(p.top for p in members),
                            max(p.right for p in members), max(p.bottom for p in members),
                            set().union(*(p.points for p in members))))
    return [p for p in pieces
            if p.width <= MAX_GLYPH_SIZE and p.height <= MAX_GLYPH_SIZE and len(p.points) >= MIN_GLYPH_PIXELS]


@dataclass
class GlyphReport:
    pieces: int
    distinct: int
    boxes: int
    required: int

    @property
    def ok(self):
        return self.distinct >= self.required and self.boxes * 2 < max(self.pieces, 1)

    def __str__(self):
        return (f"{self.pieces} glyph-sized pieces, {self.distinct} distinct shapes "
                f"(at least {self.required} needed), {self.boxes} hollow rectangles")


def required_shapes(texts):
    """How many distinct shapes a rendering of `texts` must show at least."""
    chars = {c for text in texts for c in text if not c.isspace()}
    ascii_chars = {c for c in chars if ord(c) < 128}
    other = chars - ascii_chars
    return len(ascii_chars) + (len(other) * 6 + 9) // 10


def check_text(picture, texts):
    """Reports whether `picture` shows `texts` as glyphs (see the module's
    description). `texts` are the strings expected in the picture."""
    pieces = glyph_pieces(picture)
    return GlyphReport(pieces=len(pieces), distinct=len({p.bitmap() for p in pieces}),
                       boxes=sum(1 for p in pieces if p.hollow_rectangle()),
                       required=required_shapes(texts))
