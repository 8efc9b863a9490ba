"""The glyph check itself, on pictures drawn here: it must reject a text drawn
as boxes and accept one drawn as different shapes, whatever the colours."""

import os
import struct
import tempfile
import unittest
import zlib
from pathlib import Path

import glyphs

WHITE, BLACK, BLUE, GREY = (255, 255, 255), (0, 0, 0), (40, 80, 200), (200, 200, 200)

# Small character-like shapes, '#' = ink.
SHAPES = [
    ["#####", "..#..", "..#..", "#####"],
    ["#...#", "#...#", "#####", "#...#"],
    ["..#..", ".#.#.", "#...#", "#####"],
    ["####.", "#...#", "####.", "#...."],
    ["#####", "#....", "###..", "#####"],
    [".###.", "#....", "#....", ".###."],
    ["#...#", ".#.#.", "..#..", "..#.."],
    ["#####", "...#.", "..#..", "#####"],
]
BOX = ["#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"]


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.rgb = bytearray(bytes(background) * (width * height))

    def fill(self, x, y, colour):
        i = (y * self.width + x) * 3
        self.rgb[i:i + 3] = bytes(colour)

    def draw(self, shape, left, top, colour):
        for dy, row in enumerate(shape):
            for dx, cell in enumerate(row):
                if cell == "#":
                    self.fill(left + dx, top + dy, colour)

    def rectangle(self, left, top, width, height, colour):
        for x in range(left, left + width):
            self.fill(x, top, colour)
            self.fill(x, top + height - 1, colour)
        for y in range(top, top + height):
            self.fill(left, y, colour)
            self.fill(left + width - 1, y, colour)

    def picture(self):
        return glyphs.Picture(self.width, self.height, self.rgb)


def text_row(shapes, background=WHITE, ink=BLACK):
    canvas = Canvas(10 + 9 * len(shapes), 20, background)
    for i, shape in enumerate(shapes):
        canvas.draw(shape, 5 + 9 * i, 6, ink)
    return canvas


JAPANESE = ["日本語の文書です"]  # 8 distinct characters: 5 distinct shapes needed


class GlyphCheckTest(unittest.TestCase):

    def test_required_shapes_count_ascii_fully_and_others_at_sixty_percent(self):
        # texts -> distinct shapes required
        cases = [(["OK"], 2), (["日本語"], 2), (["日本語の文書です"], 5), (["ＤＡＴ", "OK", "OK"], 4),
                 (["a b", "ab"], 2)]
        for texts, required in cases:
            with self.subTest(texts=texts):
                self.assertEqual(glyphs.required_shapes(texts), required)

    def test_row_of_boxes_is_rejected(self):
        report = glyphs.check_text(text_row([BOX] * 8).picture(), JAPANESE)
        self.assertEqual((report.pieces, report.distinct, report.boxes), (8, 1, 8))
        self.assertFalse(report.ok)

    def test_different_shapes_pass_in_any_colours(self):
        # background, ink: dark on light, light on dark, coloured
        for background, ink in ((WHITE, BLACK), (BLUE, WHITE), (GREY, BLUE)):
            with self.subTest(background=background, ink=ink):
                report = glyphs.check_text(text_row(SHAPES, background, ink).picture(), JAPANESE)
                self.assertEqual(report.distinct, len(SHAPES))
                self.assertTrue(report.ok, str(report))

    def test_too_few_shapes_fail(self):
        report = glyphs.check_text(text_row(SHAPES[:4] * 2).picture(), JAPANESE)
        self.assertEqual(report.distinct, 4)
        self.assertFalse(report.ok)

    def test_boxes_as_majority_fail_even_with_enough_shapes(self):
        report = glyphs.check_text(text_row(SHAPES[:5] + [BOX] * 6).picture(), JAPANESE)
        self.assertGreaterEqual(report.distinct, 5)
        self.assertFalse(report.ok)

    def test_faint_ink_and_large_frames_do_not_count(self):
        canvas = Canvas(60, 20, WHITE)
        for i, shape in enumerate(SHAPES[:3]):
            canvas.draw(shape, 5 + 9 * i, 6, BLACK)
        canvas.draw(SHAPES[5], 40, 6, (235, 235, 235))  # too faint to be ink
        canvas.rectangle(1, 1, 58, 18, BLACK)           # a frame around it all: too large
        report = glyphs.check_text(canvas.picture(), ["ABC"])
        self.assertEqual((report.pieces, report.distinct), (3, 3))

    def test_strokes_above_each_other_form_one_piece(self):
        canvas = Canvas(20, 20, WHITE)
        canvas.draw(["#####"], 5, 5, BLACK)
        canvas.draw(["#####"], 5, 9, BLACK)   # 二: two strokes, one character
        canvas.draw(["#", "#"], 13, 5, BLACK)  # beside it: a character of its own
        self.assertEqual(sorted((p.width, p.height) for p in glyphs.glyph_pieces(canvas.picture())),
                         [(1, 2), (5, 5)])

    def test_crop_and_png(self):
        picture = text_row(SHAPES[:2], BLUE, WHITE).picture()
        part = picture.crop(5, 6, 5, 4)
        self.assertEqual((part.width, part.height), (5, 4))
        self.assertEqual(part.pixel(0, 0), WHITE)
        self.assertEqual(part.pixel(1, 1), BLUE)
        path = self.tmp_png(part)
        data = Path(path).read_bytes()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual((width, height), (5, 4))
        idat = data.index(b"IDAT")
        length = struct.unpack(">I", data[idat - 4:idat])[0]
        raw = zlib.decompress(data[idat + 4:idat + 4 + length])
        self.assertEqual(raw, b"".join(b"\0" + part.rgb[y * 15:(y + 1) * 15] for y in range(4)))

    def tmp_png(self, picture):
        handle, path = tempfile.mkstemp(suffix=".png")
        os.close(handle)
        self.addCleanup(os.unlink, path)
        picture.save_png(path)
        return path


if __name__ == "__main__":
    unittest.main(verbosity=2)
