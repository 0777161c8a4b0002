# SPDX-License-Identifier: MIT
"""What a move of one card looks like on the screen, told in a few words when it fails."""

from processes import require
from table import bounding_box
from table_model import CARD_COUNT


def check_moved(before, after, index, offset):
    """Card index's pixels, each with its colour, all moved by offset and nothing else of the
    card on the screen; every other card keeps its pixels where the moved card is not."""
    dx, dy = offset
    moved = {(x + dx, y + dy): c for (x, y), c in before[index].items()}
    seen = after[index]
    wrong = sum(1 for p, c in moved.items() if seen.get(p) != c)
    extra = sum(1 for p in seen if p not in moved)

    def where(pixels):
        return bounding_box(pixels) if pixels else "nowhere"
    require(wrong == 0 and extra == 0, f"card {index} moved by {offset}, pixel for pixel",
            f"{len(moved)} px at {where(moved)}",
            f"{len(seen)} px at {where(seen)}: {wrong} not where they should be, {extra} more")
    for other in range(CARD_COUNT):
        if other != index:
            lost = sum(1 for p, c in before[other].items()
                       if p not in seen and after[other].get(p) != c)
            require(lost == 0, f"card {other} stays as it was", "unchanged",
                    f"{lost} px changed")
