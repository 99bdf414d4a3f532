#!/usr/bin/python3
"""Draws Lumevara's pictures and icons into resources/pictures and resources/icons.

Run by hand with Debian's /usr/bin/python3 (python3-pil) after changing the artwork; the
results are committed, so the build itself never needs PIL. Drawing is deterministic: the same script gives the same files.
"""
import io
import struct
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

HERE = Path(__file__).resolve().parent
PICTURES = HERE / "pictures"
ICONS = HERE / "icons"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

ICON_SIZES = (256, 48, 32, 24, 16)
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)


def gradient_value(top, row, last_row):
    """Linear from top to 255 over rows 0..last_row, rounded half up, in integers only."""
    return top + ((255 - top) * row * 2 + last_row) // (2 * last_row)


def draw_gradient():
    width, height = 768, 28
    top = (0x5D, 0x5A, 0x58)
    img = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(img)
    for row in range(height):
        colour = tuple(gradient_value(c, row, height - 1) for c in top)
        draw.line([(0, row), (width - 1, row)], fill=colour)
    img.save(PICTURES / "gradient.png", optimize=True)


def draw_floppy(body, outline=None):
    """A 16 x 16 floppy disk: body with a shutter on top and a label with two ruled lines."""
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.polygon([(1, 1), (12, 1), (14, 3), (14, 14), (1, 14)], fill=body)
    if outline:
        d.polygon([(1, 1), (12, 1), (14, 3), (14, 14), (1, 14)], outline=outline)
    d.rectangle([4, 1, 10, 5], fill=(0xC8, 0xC8, 0xC8, 255))
    d.rectangle([8, 2, 9, 4], fill=body)
    d.rectangle([3, 8, 12, 13], fill=(0xF4, 0xF4, 0xF4, 255))
    blue = (0x15, 0x01, 0x85, 255)
    d.line([(4, 10), (11, 10)], fill=blue)
    d.line([(4, 12), (11, 12)], fill=blue)
    return img


def draw_save_pictures():
    black = (0x0F, 0x0F, 0x0F, 255)
    green = (0x00, 0xFF, 0x00, 255)
    draw_floppy(black).save(PICTURES / "speichern.png", optimize=True)
    ok = draw_floppy(black, outline=green)
    d = ImageDraw.Draw(ok)
    d.line([(3, 8), (6, 12), (13, 3)], fill=green, width=2)
    ok.save(PICTURES / "speichernok.png", optimize=True)


def draw_about():
    width, height = 700, 394
    img = Image.new("RGB", (width, height))
    d = ImageDraw.Draw(img)
    for y in range(height):
        t = y / (height - 1)
        d.line([(0, y), (width - 1, y)], fill=(int(10 + 18 * t), int(12 + 14 * t), int(20 + 30 * t)))
    # faint source-code lines in the background
    mono = ImageFont.truetype(FONT_MONO, 13)
    code = ["<html>", "  <body>", "    <p>Hallo</p>", "  </body>", "</html>",
            "body { color: #5D5A58; }", "function go() { return 1; }", "<?php echo 'Lumevara'; ?>"]
    for i, text in enumerate(code * 3):
        d.text((24 + (i % 3) * 8, 18 + i * 15), text, font=mono, fill=(40, 46, 64))
    # a glow band and the name
    for r in range(60, 0, -2):
        shade = int(20 + (60 - r) * 1.2)
        d.ellipse([350 - 5 * r, 180 - r, 350 + 5 * r, 180 + r], fill=(shade // 2, shade // 2, shade))
    title = ImageFont.truetype(FONT_BOLD, 72)
    name = "Lumevara"
    box = d.textbbox((0, 0), name, font=title)
    x = (width - (box[2] - box[0])) // 2 - box[0]
    d.text((x + 3, 140 + 3), name, font=title, fill=(0, 0, 0))
    d.text((x, 140), name, font=title, fill=(0xF2, 0xF2, 0xF2))
    sub = ImageFont.truetype(FONT_BOLD, 18)
    line = "Texteditor für HTML, PHP, CSS, JS und Text"
    box = d.textbbox((0, 0), line, font=sub)
    d.text(((width - (box[2] - box[0])) // 2 - box[0], 240), line, font=sub, fill=(0x8A, 0x9A, 0xC8))
    d.line([(200, 230), (500, 230)], fill=(0xFF, 0x8A, 0x8A), width=2)
    exif = Image.Exif()
    exif[0x010E] = "Lumevara"  # ImageDescription
    exif[0x0131] = "draw_pictures.py"  # Software
    img.save(PICTURES / "about.jpg", "JPEG", quality=90, progressive=True, optimize=True,
             exif=exif.tobytes())


def draw_icon(size):
    """The application icon at one size: a rounded dark page with an L and two text lines."""
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = big // 16
    d.rounded_rectangle([m, m, big - m - 1, big - m - 1], radius=big // 6,
                        fill=(0x2A, 0x2D, 0x3A, 255), outline=(0x5D, 0x5A, 0x58, 255),
                        width=max(scale, big // 40))
    w = big // 9
    d.rectangle([big * 5 // 16, big * 3 // 16, big * 5 // 16 + w, big * 12 // 16], fill=(0xF2, 0xF2, 0xF2, 255))
    d.rectangle([big * 5 // 16, big * 12 // 16 - w, big * 11 // 16, big * 12 // 16], fill=(0xF2, 0xF2, 0xF2, 255))
    d.rectangle([big * 8 // 16, big * 4 // 16, big * 12 // 16, big * 4 // 16 + w // 2], fill=(0xFF, 0x8A, 0x8A, 255))
    d.rectangle([big * 8 // 16, big * 7 // 16, big * 11 // 16, big * 7 // 16 + w // 2], fill=(0x93, 0xC9, 0xFF, 255))
    return img.resize((size, size), Image.LANCZOS)


def bmp_entry(img):
    """An icon directory image in BMP form: 32-bit BGRA bottom-up, doubled height, AND mask."""
    size = img.width
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    rgba = img.load()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = rgba[x, y]
            pixels += bytes((b, g, r, a))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(size):
            if rgba[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(pixels) + bytes(mask)


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def write_ico(images, path):
    """A Windows icon file: the 256 image PNG-compressed, the smaller ones as 32-bit BMP."""
    blobs = [png_bytes(img) if img.width == 256 else bmp_entry(img) for img in images]
    offset = 6 + 16 * len(images)
    data = struct.pack("<HHH", 0, 1, len(images))
    for img, blob in zip(images, blobs):
        dim = 0 if img.width == 256 else img.width
        data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    path.write_bytes(data + b"".join(blobs))


def draw_icons():
    images = [draw_icon(s) for s in ICON_SIZES]
    write_ico(images, PICTURES / "lumevara.ico")
    for size in HICOLOR_SIZES:
        folder = ICONS / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        draw_icon(size).save(folder / "lumevara.png", optimize=True)


def main():
    PICTURES.mkdir(exist_ok=True)
    draw_gradient()
    draw_save_pictures()
    draw_about()
    draw_icons()


if __name__ == "__main__":
    main()
