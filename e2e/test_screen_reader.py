# SPDX-License-Identifier: MIT
"""The card table with a screen reader: the real program on a private X server and D-Bus
session, acted on through AT-SPI as a reader acts, and heard through Orca's own log of what it
speaks."""

from accessibility import description
from processes import require
from screenreader import utterances
from table_model import CARD_NAMES, CLIENT_PLACE, CLIENT_SIZE, card_index

ACTIONS = ["Amener au premier plan", "Tourner à gauche", "Tourner à droite"]
KING, JACK = 4, 2
WAIT = 15.0


def test_utterances_are_read_from_orcas_log():
    log = ("20:26:54.727700 - EVENT MANAGER: window:activate for [frame | Table de cartes]\n"
           "20:26:54.727862 - SPEECH OUTPUT: 'Table de cartes frame.'{'established': False}\n"
           "20:27:00.415180 - SPEECH OUTPUT: 'tab ' {'established': False}\n"
           "20:27:00.462271 - SPEECH OUTPUT: 'l'angle'{'established': False}\n"
           "20:27:00.462300 - SPEECH OUTPUT: 'ÉVENTAIL' voice=uppercase{'established': False}\n"
           "20:27:00.462400 - SPEECH OUTPUT: 'two\nlines.'{'established': False}\n"
           "20:27:00.527344 - SPEECH: Last spoke 0.0650 seconds ago\n")
    assert utterances(log) == ["Table de cartes frame.", "tab ", "l'angle", "ÉVENTAIL",
                               "two\nlines."]


def actions_of(card):
    action = card.queryAction()
    return action, [action.getName(i) for i in range(action.nActions)]


class SignalWatch:
    """Every object event the program puts on the accessibility bus, with the D-Bus types it
    carries: the bridge drops, with "Got invalid signature", any that a reader cannot read."""

    def __init__(self):
        from gi.repository import Gio
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                    "GetAddress", None, None, Gio.DBusCallFlags.NONE, 5000,
                                    None).unpack()[0]
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.seen = []
        self.connection.signal_subscribe(None, "org.a11y.atspi.Event.Object", None, None, None,
                                         Gio.DBusSignalFlags.NONE, self._heard)

    # What the accessibility library takes: a kind, two numbers, a value, then the sender's
    # reference (older bridges) or a dictionary of properties.
    READABLE = ("(siiv(so))", "(siiva{sv})")

    def _heard(self, _connection, _sender, _path, _interface, signal, parameters):
        kind = parameters.get_type_string()
        inner = (parameters.get_child_value(3).get_variant().get_type_string()
                 if kind in self.READABLE else None)
        self.seen.append((signal, kind, inner))

    def unreadable(self):
        """The events a reader drops: of a form it does not take, or a child not named as an
        object reference."""
        return [s for s in self.seen if s[1] not in self.READABLE
                or (s[0] == "ChildrenChanged" and s[2] != "(so)")]

    def close(self):
        self.connection.close_sync(None)


def test_a_reader_turns_and_raises_cards_through_their_actions(accessible_table, pyatspi):
    table = accessible_table
    reader = table.reader
    # A reader that follows the tree listens for its changes; each event must reach it whole.
    pyatspi.Registry.registerEventListener(lambda _event: None, "object:children-changed")
    watch = SignalWatch()
    try:
        cards = table.cards()
        king = cards[KING]
        _, names = actions_of(king)
        require(names[:3] == ACTIONS, "each card offers its three actions first", ACTIONS, names)

        def act(card, name, expected, what):
            acting, offered = actions_of(card)
            require(acting.doAction(offered.index(name)), f"{name!r} is done", "done", "refused")
            table.until(lambda: card.description == expected, what, repr(expected),
                        lambda: repr(card.description))

        act(king, "Tourner à gauche", description(15, 402, 80, "au premier plan"),
            "the king turns 15° counter-clockwise")
        act(king, "Tourner à droite", description(0, 402, 80, "au premier plan"),
            "the king turns back")
        act(king, "Tourner à droite", description(-15, 402, 80, "au premier plan"),
            "the king turns 15° clockwise")
        act(cards[JACK], "Amener au premier plan", description(0, 216, 80, "au premier plan"),
            "the jack comes to the front")
        require(king.description == description(-15, 402, 80, "derrière 1 carte"),
                "the king is now behind the jack", "derrière 1 carte", king.description)
        # The jack shows where the queen did, over the strip the queen showed at start.
        shown = table.session.grab()
        x, y = CLIENT_PLACE[0] + 216 + 57 + 130, CLIENT_PLACE[1] + 80 + 20 + 100
        require(card_index(shown.at(x, y)) == JACK, "the jack lies over the queen",
                f"the jack's colours at {(x, y)}", f"card {card_index(shown.at(x, y))}")
        # The tree keeps its order: the cards in the deck's order, whatever lies in front.
        require([c.name for c in table.cards()] == CARD_NAMES, "the cards keep their places "
                "in the tree", CARD_NAMES, [c.name for c in table.cards()])
        reader.pump()
        require(watch.seen, "the program's events are heard", "some events", "none")
        require(not watch.unreadable(), "every event the program sends is one a reader can "
                "read", f"one of {SignalWatch.READABLE}, a child as (so)", watch.unreadable())
    finally:
        watch.close()


def test_the_object_at_a_point_is_the_card_shown_there(accessible_table, pyatspi):
    table = accessible_table
    session = table.session
    session.key("F5")
    fan = table.cards()
    # The fan is laid once the ace lies at 48° and the king, last laid, in front.
    table.until(lambda: fan[0].description.startswith("Inclinée à 48 degrés")
                and ", au premier plan." in fan[KING].description, "the deck is laid out as a fan",
                "the ace at 48°, the king in front",
                lambda: (fan[0].description, fan[KING].description))
    screen = session.grab()
    left, top = CLIENT_PLACE
    width, height = CLIENT_SIZE
    shown = {}
    for y in range(top + 40, top + height - 30, 3):
        for x in range(left, left + width, 3):
            shown.setdefault(card_index(screen.at(x, y)), []).append((x, y))
    component = table.frame.queryComponent()

    def at(point):
        found = component.getAccessibleAtPoint(*point, pyatspi.DESKTOP_COORDS)
        return found.name if found is not None else None
    for index, name in enumerate(CARD_NAMES):
        points = shown.get(index, [])
        require(points, f"{name} shows in the fan", "some of its pixels", "none")
        # The points farthest right on each card lie where later squares overlap it most.
        for point in sorted(points)[-3:] + sorted(points)[:3]:
            require(at(point) == name, f"the object at {point} is the card shown there", name,
                    at(point))
    # On the bare table inside the king's square, no card.
    teal = [p for p in shown.get(-1, []) if screen.at(*p) == 0x008080]
    named = {at(p) for p in teal[::max(1, len(teal) // 40)]}
    require(not named & set(CARD_NAMES), "on the bare table no card is named", "no card",
            named)


def test_orca_speaks_what_the_keys_do(spoken_table):
    table, orca = spoken_table
    session = table.session
    said = []

    def step(keys, wanted, what):
        mark = orca.mark()
        for key in keys:
            session.key(key)
        said.append((keys, orca.wait_to_say(mark, wanted, what, WAIT)))

    # The angle's edit has the focus at start; the card number's edit follows it.
    step(["Tab", "5", "Return"], "Roi de cœur, inclinée à 30 degrés",
         "Enter in the card number's edit is answered")
    step(["Tab", "Tab"], "As de pique", "Tab from the help text lands on the ace, named")
    step(["Page_Up"], "Inclinée à 15 degrés", "Page Up turns the ace, and its angle is said")
    step(["Right"], "En x = 31 y = 80", "Right slides the ace one unit, and its place is said")
    step(["Home"], "Au premier plan", "Home brings the ace to the front, and that is said")
    step(["F5"], "Cartes en éventail", "F5 lays out the fan, and that is said")
    step(["F1"], "Aide affichée", "F1 shows the help again, and that is said")
    with open(orca.debug_log + ".spoken", "w") as kept:
        for keys, utterances_said in said:
            kept.write(f"{' '.join(keys)}: {utterances_said}\n")
