# SPDX-License-Identifier: MIT
"""The card table read as a screen reader reads it: the real program on a private X server and a
private D-Bus session with the desktop's accessibility bus, its tree read over AT-SPI while real
keys and pointer moves reach it through the X server."""

import os

from accessibility import WAIT, description, start_accessible
from processes import require
from table import BARE_TABLE
from table_model import (CARD_NAMES, CLIENT_PLACE, CLIENT_SIZE, KING, fan_centre, fan_place,
                         row_square)

QUEEN_SEEN = (406, 200)  # on the queen in the starting row, where the king does not cover it


def check_tree(reader, frame, session, window):
    """Every control a user meets, named in French, as the screen shows it."""
    require(frame.name == "Table de cartes", "the window's accessible name", "'Table de cartes'",
            repr(frame.name))
    title = session.window_name(window)
    require(title.strip() == "", "the title bar stays empty", "a blank title", repr(title))
    pyatspi = reader.pyatspi
    for name, label in (("Numéro de la carte", "Incliner Carte n°"),
                        ("Angle en degrés", "Degrés")):
        edit = reader.one(frame, pyatspi.ROLE_TEXT, name)
        require(edit.getState().contains(pyatspi.STATE_EDITABLE), f"{name!r} is editable",
                "an editable text", "read-only")
        require(reader.labels(edit) == [label], f"{name!r} is labelled by its label", [label],
                reader.labels(edit))
        require(edit.description == "Enter pour incliner", f"{name!r} keeps its hint",
                "'Enter pour incliner'", repr(edit.description))
    help_text = reader.one(frame, pyatspi.ROLE_TEXT, "Aide")
    require(reader.text(help_text).startswith("Pour riper une carte"),
            "the help text reads as its nine lines", "'Pour riper une carte ...'",
            repr(reader.text(help_text)[:40]))
    status = reader.one(frame, pyatspi.ROLE_STATUS_BAR, "Barre d'état")
    require(reader.text(status) == "", "the status bar is empty at start", "''",
            repr(reader.text(status)))
    fan_button = reader.one(frame, pyatspi.ROLE_PUSH_BUTTON, "Jeu en éventail")
    help_button = reader.one(frame, pyatspi.ROLE_PUSH_BUTTON, "Aide")
    for button, key in ((help_button, "F1"), (fan_button, "F5")):
        require(key in button.description, f"{button.name!r} tells its key", key,
                repr(button.description))
    cards = [o for o in reader.everything(frame) if o.getRole() == pyatspi.ROLE_IMAGE]
    require([c.name for c in cards] == CARD_NAMES,
            "the five cards are pictures named after their cards, the hidden template none",
            CARD_NAMES, [c.name for c in cards])
    stacks = ["derrière 4 cartes", "derrière 3 cartes", "derrière 2 cartes", "derrière 1 carte",
              "au premier plan"]
    for index, card in enumerate(cards):
        expected = description(0, *row_square(index)[:2], stacks[index])
        require(card.description == expected, f"{card.name} is described by its angle and place",
                repr(expected), repr(card.description))
    return {"cards": cards, "status": status, "help": help_text,
            "number": reader.one(frame, pyatspi.ROLE_TEXT, "Numéro de la carte"),
            "angle": reader.one(frame, pyatspi.ROLE_TEXT, "Angle en degrés")}


def test_the_tree_follows_the_keys_and_the_pointer(accessibility_bus, pyatspi, x_session, program,
                                                   shots):
    """Every control a user meets is in the tree, named in French; the status bar reads the card
    under the pointer; the keys incline a card, hide the help and lay out the fan, and every card
    tells its new place."""
    session = x_session
    reader, frame = start_accessible(session, accessibility_bus, pyatspi, program)
    session.grab().save_png(os.path.join(shots, "a11y-start.png"))
    window = session.visible_windows()[0]
    seen = check_tree(reader, frame, session, window)
    origin = CLIENT_PLACE

    def at(point):
        return origin[0] + point[0], origin[1] + point[1]

    # The pointer over the queen: the status bar reads what it shows.
    session.move(*at(QUEEN_SEEN))
    reader.until(lambda: reader.text(seen["status"]).endswith(" Carte n°4"),
                 "the status bar reads the card under the pointer", "'... Carte n°4'",
                 lambda: repr(reader.text(seen["status"])))
    status = reader.text(seen["status"])
    require(status.startswith(" x = ") and " y = " in status,
            "the status bar reads the pointer's place", "' x = ... y = ... Carte n°4'",
            repr(status))

    # Nobody gives a window the keyboard without a window manager: a click on the bare table
    # does, as a user of such a display would do. The focus is in the angle's edit.
    session.click(*at(BARE_TABLE))
    reader.until(lambda: reader.focused(seen["angle"]), "the angle's edit has the keyboard",
                 "focused", lambda: "not focused")
    session.type("45")
    session.key("Tab")
    reader.until(lambda: reader.focused(seen["number"]), "Tab takes the keyboard to the card "
                 "number", "focused", lambda: "not focused")
    session.type("5")
    reader.descriptions.clear()
    session.key("Return")
    king = seen["cards"][4]
    inclined = description(45, *row_square(KING)[:2], "au premier plan")
    reader.until(lambda: king.description == inclined, "the king's description follows the "
                 "incline", repr(inclined), lambda: repr(king.description))
    reader.until(lambda: ("Roi de cœur", inclined) in reader.descriptions,
                 "a reader is told of the king's new description", ("Roi de cœur", inclined),
                 lambda: reader.descriptions)

    # F1 with the focus in the card number's edit hides the help and types nothing.
    session.key("F1")
    reader.until(lambda: not reader.showing(seen["help"]), "F1 hides the help", "not showing",
                 lambda: "showing")
    require(reader.text(seen["number"]) == "5" and reader.focused(seen["number"]),
            "F1 leaves the edit as it was", "'5', focused",
            f"{reader.text(seen['number'])!r}, focused: {reader.focused(seen['number'])}")
    session.key("F1")
    reader.until(lambda: reader.showing(seen["help"]), "F1 again shows the help", "showing",
                 lambda: "hidden")

    # F5 with the focus back in the angle's edit lays the fan out; every card tells its place.
    session.key("shift+Tab")
    reader.until(lambda: reader.focused(seen["angle"]), "Shift+Tab takes the keyboard back to "
                 "the angle", "focused", lambda: "not focused")
    session.key("F5")
    centre = fan_centre(*CLIENT_SIZE)
    for index, card in enumerate(seen["cards"]):
        angle, left, top = fan_place(centre, index, len(seen["cards"]))
        stack = "au premier plan" if index == 4 else (
            "derrière 1 carte" if index == 3 else f"derrière {4 - index} cartes")
        expected = description(angle, left, top, stack)
        reader.until(lambda: card.description == expected, f"{card.name} is described in its "
                     "place in the fan", repr(expected), lambda: repr(card.description))
    require(not reader.showing(seen["help"]), "the fan hides the help", "not showing", "showing")
    require(reader.text(seen["angle"]) == "45" and reader.focused(seen["angle"]),
            "F5 leaves the edit as it was", "'45', focused",
            f"{reader.text(seen['angle'])!r}, focused: {reader.focused(seen['angle'])}")
    session.grab().save_png(os.path.join(shots, "a11y-fan.png"))
    session.close(window)
    status = session.wait_for_exit(WAIT)
    require(status == 0, "closing the window ends the program with success", "exit status 0",
            f"{status}\n{session.program_output()}")


