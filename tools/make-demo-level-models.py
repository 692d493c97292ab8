#!/usr/bin/env python3
"""Writes the XML models of the demo game's boards: chips and their states, cell items, border
pieces, the effect pieces the board asks for by name, and the six level boards from the maps below.

Usage: make-demo-level-models.py DEMO_FOLDER   (tools/make-demo-assets.sh passes demo/)

Sizes are scene units: twice the texture pixels, so a 64-pixel chip frame is 128 units, one cell.
The output is the same on every run.
"""

import os
import sys

COLOURS = ["Red", "Green", "Blue", "Yellow", "Purple", "Orange"]
BONUS_KINDS = ["StripedH", "StripedV", "Bomb"]
CELL = 128

BORDER_PIECES = {
    # name: (texture width px, height px, x, y) with x, y the piece's centre from the square's top left
    "BorderLeft": (16, 64, -16, 64),
    "BorderRight": (16, 64, CELL + 16, 64),
    "BorderTop": (64, 16, 64, -16),
    "BorderBottom": (64, 16, 64, CELL + 16),
    "BorderTopLeft": (16, 16, -16, -16),
    "BorderTopRight": (16, 16, CELL + 16, -16),
    "BorderBottomLeft": (16, 16, -16, CELL + 16),
    "BorderBottomRight": (16, 16, CELL + 16, CELL + 16),
    "Decor3EdgesTop": (64, 64, 64, 64),
    "Decor3EdgesBottom": (64, 64, 64, 64),
    "Decor3EdgesLeft": (64, 64, 64, 64),
    "Decor3EdgesRight": (64, 64, 64, 64),
    "DecorTopLeft": (64, 64, 64, 64),
    "DecorTopRight": (64, 64, 64, 64),
    "DecorBottomLeft": (64, 64, 64, 64),
    "DecorBottomRight": (64, 64, 64, 64),
    "DecorClosed": (64, 64, 64, 64),
}

# Level maps, one letter a cell: "." hole, "o" cell, "g" cell over a gold tile to clear,
# "s" stone, "c" chained chip. The topmost cell of each column spawns new chips.
LEVELS = {
    1: ["oooooo",
        "oooooo",
        "oooooo",
        "oooooo",
        "oooooo",
        "oooooo"],
    2: ["..oooo..",
        ".oooooo.",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        ".oooooo.",
        "..oooo.."],
    3: ["oooooooo",
        "oooooooo",
        "ooggggoo",
        "ooggggoo",
        "ooggggoo",
        "ooggggoo",
        "oooooooo",
        "oooooooo"],
    4: ["oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oososooo",
        "ssssssss"],
    5: ["oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "oooooooo",
        "cocccoco"],
    6: [".oooooo.",
        "oooooooo",
        "oogoogoo",
        "ooggggoo",
        "ooggggoo",
        "oogoogoo",
        "oooooooo",
        "sosoosos"],
}
LEVEL_COLOURS = {1: 4, 2: 5, 3: 5, 4: 5, 5: 5, 6: 6}


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def sprite_object(texture, x=0, y=0, width=CELL, height=CELL, extra="", position=None):
    """A plain object drawing a part of a texture (x, y, sizes in scene units)."""
    where = "" if position is None else ' X="%g" Y="%g"' % position
    return (
        '<Model TYPE="Kavo::Object">\n'
        '\t<Data NAME="Components">\n'
        '\t\t<Data NAME="Transform" Type="Kavo::Components::Transform"%s/>\n'
        '\t\t<Data NAME="Sprite" Type="Kavo::Components::Sprite">\n'
        '\t\t\t<Data NAME="SpriteData" Texture="%s" X="%g" Y="%g" SizeX="%g" SizeY="%g"/>\n'
        '\t\t</Data>\n'
        '%s'
        '\t</Data>\n'
        '</Model>\n' % (where, texture, x, y, width, height, extra))


def animation(fps, cyclic, detach=False):
    flags = ' DetachObjectOnFinish="true"' if detach else ""
    return ('\t\t<Data NAME="Animation" Type="Kavo::Components::SpriteAnimation" NFrames="4" FPS="%g" '
            'IsCyclic="%s"%s/>\n' % (fps, "true" if cyclic else "false", flags))


def life(seconds, fade=False):
    """A key changer that ends the object's life after the given time (fading it out when asked)."""
    if fade:
        keys = ('\t\t\t\t<Data Type="Alpha" Time="0" Value="1"/>\n'
                '\t\t\t\t<Data Type="Alpha" Time="%g" Value="0"/>\n' % seconds)
    else:
        keys = ('\t\t\t\t<Data Type="Anchor" Time="0" X="0" Y="0"/>\n'
                '\t\t\t\t<Data Type="Anchor" Time="%g" X="0" Y="0"/>\n' % seconds)
    return ('\t\t<Data NAME="Life" Type="Kavo::Components::KeyChanger" DetachObjectOnFinish="true">\n'
            '\t\t\t<Array NAME="Keys">\n%s\t\t\t</Array>\n\t\t</Data>\n' % keys)


def chips(root):
    for colour in COLOURS:
        for kind in [None] + BONUS_KINDS:
            sheet = colour if kind is None else "%s_%s" % (colour, kind)
            texture = "Images/Chips/%s.png" % sheet
            states = "Levels/Chips/States/%s" % sheet
            # Idle and selected loop; the still look serves the states that must not loop
            # (moving, wrong move), and the blow plays once.
            write(root, states + "/Idle.xml", sprite_object(texture, extra=animation(6, True)))
            write(root, states + "/Still.xml", sprite_object(texture))
            write(root, states + "/Selected.xml", sprite_object(texture, y=CELL, extra=animation(10, True)))
            write(root, states + "/Blow.xml", sprite_object(texture, y=2 * CELL, extra=animation(8, False)))
            path = "Levels/Chips/%s.xml" % colour if kind is None else "Levels/Chips/%s/%s.xml" % (kind, colour)
            write(root, path,
                  '<Model TYPE="Kavo::Object" MovementCondition="1" NotSelected="{s}/Idle" '
                  'NotSelectedMouseOver="{s}/Idle" Selected="{s}/Selected" Moving="{s}/Still" '
                  'Matched="{s}/Blow" WrongMove="{s}/Still">\n'
                  '\t<Data NAME="Components"><Data NAME="Transform" Type="Kavo::Components::Transform"/></Data>\n'
                  '</Model>\n'.format(s=states))


def board_items(root):
    board = "Levels/Board/"
    write(root, board + "Cell.xml", sprite_object("Images/Board/Cell.png"))
    write(root, board + "GoldLayer.xml", sprite_object("Images/Board/BackgroundToClear.png"))
    write(root, board + "Gold.xml",
          '<Model TYPE="Kavo::Object">\n'
          '\t<Array NAME="States"><Value>Levels/Board/GoldLayer</Value></Array>\n'
          '\t<Data NAME="Components"><Data NAME="Transform" Type="Kavo::Components::Transform"/></Data>\n'
          '</Model>\n')
    write(root, board + "Stone.xml", sprite_object("Images/Board/Stone_0.png"))
    write(root, board + "StoneCracked.xml", sprite_object("Images/Board/Stone_1.png"))
    write(root, board + "ChainLayer.xml", sprite_object("Images/Board/Chain.png"))
    write(root, board + "Chain.xml",
          '<Model TYPE="Kavo::Object">\n'
          '\t<Array NAME="States"><Value>Levels/Board/ChainLayer</Value></Array>\n'
          '\t<Data NAME="Components"><Data NAME="Transform" Type="Kavo::Components::Transform"/></Data>\n'
          '</Model>\n')
    # The selection marker and the highlights: the chips' own looks show them.
    empty = ('<Model TYPE="Kavo::Object">\n'
             '\t<Data NAME="Components"><Data NAME="Transform" Type="Kavo::Components::Transform"/></Data>\n'
             '</Model>\n')
    write(root, board + "Marker.xml", empty)
    write(root, board + "Highlight.xml", empty)
    for name, (w, h, x, y) in sorted(BORDER_PIECES.items()):
        write(root, board + "Border/%s.xml" % name,
              sprite_object("Images/Board/Border/%s.png" % name, width=2 * w, height=2 * h, position=(x, y)))


def effect_pieces(root):
    """Models the board creates by fixed names when a gold tile or a chain breaks or a cell is blown."""
    write(root, "BackMatch.xml",
          sprite_object("Images/Board/BackgroundToClear.png", extra=life(0.3, fade=True)))
    write(root, "Explosion.xml",
          sprite_object("Images/Board/BackgroundToClear.png", extra=life(0.3, fade=True)))
    write(root, "ChainPart1.xml",
          sprite_object("Images/Board/Chain.png", 0, 0, CELL // 2, CELL // 2, extra=life(0.7)))
    write(root, "ChainPart2.xml",
          sprite_object("Images/Board/Chain.png", CELL // 2, CELL // 2, CELL // 2, CELL // 2, extra=life(0.7)))
    quarters = [(0, 0), (CELL // 2, 0), (0, CELL // 2), (CELL // 2, CELL // 2), (CELL // 4, CELL // 4)]
    # The gold tiles have one layer: their pieces are the "_0" set (a tile of n layers would
    # also need "_1" to "_n-1").
    for index, (x, y) in enumerate(quarters):
        write(root, "DefaultBackPart%d_0.xml" % (index + 1),
              sprite_object("Images/Board/BackgroundToClear.png", x, y, CELL // 2, CELL // 2, extra=life(0.7)))


def cell_record(letter, i, j, spawner):
    spawn = ' IsSpawn="true"' if spawner else ""
    inner = {
        "g": '<Data NAME="Back" Path="Levels/Board/Gold"/>',
        "s": '<Data NAME="Stone" Path="Levels/Board/Stone"/>',
        "c": '<Data NAME="Chain" Path="Levels/Board/Chain"/>',
    }.get(letter, "")
    if inner:
        return '\t\t<Data I="%d" J="%d"%s>%s</Data>\n' % (i, j, spawn, inner)
    return '\t\t<Data I="%d" J="%d"%s/>\n' % (i, j, spawn)


def levels(root):
    for number, rows in sorted(LEVELS.items()):
        cells = []
        top = {}
        for i, row in enumerate(rows):
            for j, letter in enumerate(row):
                if letter != "." and j not in top:
                    top[j] = i
        for i, row in enumerate(rows):
            for j, letter in enumerate(row):
                if letter == ".":
                    continue
                cells.append(cell_record(letter, i, j, top.get(j) == i))
        colours = "".join("<Value>Levels/Chips/%s</Value>" % c for c in COLOURS[:LEVEL_COLOURS[number]])
        write(root, "Levels/Level%d.xml" % number,
              '<Model PARENT="Levels/Board" TYPE="Kavo::Match3::Board">\n'
              '\t<Array NAME="ChipsForRandom">%s</Array>\n'
              '\t<Data NAME="Components">\n'
              '\t\t<Data NAME="Transform" Type="Kavo::Components::Transform"/>\n'
              '\t\t<Data NAME="Script" Type="Kavo::Components::Script" Path="Levels/Level%d.lua" '
              'ClassName="Level%d"/>\n'
              '\t</Data>\n'
              '\t<Array NAME="Cells">\n%s\t</Array>\n'
              '</Model>\n' % (colours, number, number, "".join(cells)))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    chips(root)
    board_items(root)
    effect_pieces(root)
    levels(root)


if __name__ == "__main__":
    main()
