#!/usr/bin/env python3
"""Draws the toolbar's three icons (16x16): consultar.png (a sheet under a
magnifying glass), grabar.png (a diskette), salir.png (a red cross).

Our own images, so the window does not ask the desktop's icon theme for them:
that search walks the theme folders and cost a third of the start-up.
Plain Python, no imaging library; each pixel is the average of 4x4 samples."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generar_icono import png  # noqa: E402  (the same PNG writer)

N = 16
S = 4  # samples per pixel side


def dibujar(forma):
    """forma(x, y) -> (r, g, b, a) or None at a sample point in pixel units."""
    img = []
    for py in range(N):
        fila = []
        for px in range(N):
            r = g = b = a = 0.0
            for sy in range(S):
                for sx in range(S):
                    c = forma(px + (sx + 0.5) / S, py + (sy + 0.5) / S)
                    if c:
                        r += c[0] * c[3]; g += c[1] * c[3]; b += c[2] * c[3]; a += c[3]
            n = S * S
            if a:
                fila.append((round(r / a), round(g / a), round(b / a), round(a / n)))
            else:
                fila.append((0, 0, 0, 0))
        img.append(fila)
    return img


def caja(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def consultar(x, y):
    # The magnifier over the sheet's lower right corner.
    cx, cy, r = 9.5, 9.0, 3.6
    d = math.hypot(x - cx, y - cy)
    # Handle: a thick segment from the ring down to the corner.
    t = ((x - cx) + (y - cy)) / 2
    dl = abs((x - cx) - (y - cy)) / math.sqrt(2)
    if t > r * 0.6 and t < 6.2 and dl < 1.2:
        return (90, 60, 30, 255)
    if abs(d - r) < 0.8:
        return (40, 60, 110, 255)
    if d < r:
        return (190, 215, 245, 255)
    if caja(x, y, 1.5, 1.0, 11.0, 15.0):
        if not caja(x, y, 2.5, 2.0, 10.0, 14.0):
            return (40, 60, 110, 255)
        if int(y) in (4, 6, 8, 10, 12) and caja(x, y, 3.5, 0, 8.5, 16):
            return (150, 160, 180, 255)
        return (250, 250, 245, 255)
    return None


def grabar(x, y):
    if not caja(x, y, 1.5, 1.5, 14.5, 14.5):
        return None
    if caja(x, y, 1.5, 1.5, 2.5, 14.5) or caja(x, y, 13.5, 1.5, 14.5, 14.5) \
            or caja(x, y, 1.5, 1.5, 14.5, 2.5) or caja(x, y, 1.5, 13.5, 14.5, 14.5):
        return (20, 40, 90, 255)
    if caja(x, y, 4.0, 2.5, 12.0, 7.0):       # the label
        if int(y) in (4, 5) and caja(x, y, 5.0, 0, 11.0, 16):
            return (150, 160, 180, 255)
        return (250, 250, 245, 255)
    if caja(x, y, 5.0, 9.5, 11.0, 13.5):      # the metal shutter
        if caja(x, y, 8.5, 10.5, 10.0, 12.5):
            return (40, 60, 110, 255)
        return (200, 205, 215, 255)
    return (45, 90, 175, 255)


def salir(x, y):
    # Two strokes from corner to corner.
    u, v = x - 8.0, y - 8.0
    if max(abs(u), abs(v)) > 5.6:
        return None
    if abs(u - v) / math.sqrt(2) < 1.3 or abs(u + v) / math.sqrt(2) < 1.3:
        return (200, 40, 35, 255)
    return None


if __name__ == "__main__":
    carpeta = __file__.rsplit("/", 1)[0] if "/" in __file__ else "."
    for nombre, forma in (("consultar", consultar), ("grabar", grabar), ("salir", salir)):
        png(f"{carpeta}/{nombre}.png", dibujar(forma))
