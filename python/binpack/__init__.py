"""binpack: exact bin packing by the binpack tool's rule, from Python.

Items are taken largest first and the first complete assignment is searched for depth-first,
trying the bins in their input order; when none exists, the item where the search got stuck
deepest is dropped and the search starts again. The answer is exactly what the binpack tool
prints: one bin per item, or -1 for a dropped item.

    >>> import binpack
    >>> binpack.pack([10, 5], [7, 6, 3, 2])
    [0, -1, 1, 0]
    >>> result = binpack.solve([10, 5], [7, 6, 3, 2], time_limit=5)
    >>> result.exact, result.dropped
    (True, [1])

In a notebook a Result shows as the picture of the packing. The search runs without the GIL, so
other Python threads go on meanwhile; Ctrl-C (on the main thread) stops it with
KeyboardInterrupt. Bad input raises ValueError (TypeError for what is no integer), exhaustion
MemoryError.
"""

from typing import Dict, List, NamedTuple, Optional, Sequence, Union

from . import _binpack

__version__ = _binpack.VERSION
__all__ = ["DROPPED", "Instance", "ParseError", "Result", "format_assignment", "pack", "parse",
           "solve"]

DROPPED = -1


class Instance(NamedTuple):
    """Bins and items in their input order, as parse() reads them."""

    capacities: List[int]
    sizes: List[int]


class ParseError(ValueError):
    """Text that the binpack tool would reject; says why and where.

    reason is one of "ended_early", "not_a_number", "below_one", "too_large"; offset is the byte
    offset of the rejected value in the text (UTF-8 for a str); value_index counts the values
    from 0 (the bin count), then the capacities, the item count and the sizes.
    """

    def __init__(self, message: str, reason: str, offset: int, value_index: int) -> None:
        super().__init__(message)
        self.reason = reason
        self.offset = offset
        self.value_index = value_index


class Result:
    """The outcome of solve().

    exact is True when the run finished: bins is then the rule's answer, one bin per item in
    input order (DROPPED for a dropped item), and dropped lists the dropped items in the order
    the rule dropped them. When the time limit stopped the run first, outcome is "deadline",
    bins is None, since what the search held then is not the rule's answer, and dropped lists
    the items dropped before the stop, which the rule's answer drops too (it may drop more).
    statistics counts what the search did (attempts, drops, nodes, backtracks, closed_by: the
    nodes each refuter closed, elapsed: seconds).
    """

    def __init__(self, capacities: List[int], sizes: List[int], outcome: str,
                 bins: Optional[List[int]], dropped: List[int],
                 statistics: Dict[str, object]) -> None:
        self.capacities = capacities
        self.sizes = sizes
        self.outcome = outcome
        self.bins = bins
        self.dropped = dropped
        self.statistics = statistics

    @property
    def exact(self) -> bool:
        return self.outcome == "exact"

    def svg(self) -> str:
        """The picture of the packing as an SVG document, as binpack-draw draws it.

        Raises ValueError for a stopped run, which has no packing to draw.
        """
        if self.bins is None:
            raise ValueError("a stopped run has no packing to draw")
        return _binpack.svg(self.capacities, self.sizes, self.bins)

    def _repr_svg_(self) -> Optional[str]:
        return self.svg() if self.bins is not None else None

    def __repr__(self) -> str:
        if self.bins is None:
            return (f"<binpack.Result {self.outcome}: {len(self.dropped)} items dropped so far, "
                    f"{self.statistics['nodes']} nodes>")
        return f"<binpack.Result exact: bins={self.bins!r}>"


def solve(capacities: Sequence[int], sizes: Sequence[int], *,
          time_limit: Optional[float] = None) -> Result:
    """Packs the items into the bins; stops after time_limit seconds if given.

    Returns a Result whether or not the run finished. Raises ValueError for an invalid instance
    (no bins, no items, a value outside 1 .. 2147483647) or time limit, KeyboardInterrupt on
    Ctrl-C, MemoryError when memory runs out.
    """
    capacities = list(capacities)
    sizes = list(sizes)
    outcome, bins, dropped, statistics = _binpack.solve(capacities, sizes, time_limit)
    return Result(capacities, sizes, outcome, bins, dropped, statistics)


def pack(capacities: Sequence[int], sizes: Sequence[int], *,
         time_limit: Optional[float] = None) -> List[int]:
    """The bin of every item, in input order, or DROPPED (-1): the binpack tool's answer.

    Raises TimeoutError when time_limit seconds pass first, and otherwise as solve() does.
    """
    result = solve(capacities, sizes, time_limit=time_limit)
    if result.bins is None:
        raise TimeoutError(f"binpack: no answer within {time_limit} s")
    return result.bins


def parse(text: Union[str, bytes]) -> Instance:
    """Reads instance text exactly as the binpack tool does; raises ParseError where it would
    reject it."""
    parsed = _binpack.parse(text)
    if not parsed[0]:
        _, reason, offset, value_index, message = parsed
        raise ParseError(message, reason, offset, value_index)
    return Instance(parsed[1], parsed[2])


def format_assignment(bins: Sequence[int]) -> str:
    """The assignment as the tool writes it: every number followed by one space."""
    return _binpack.format_assignment(bins)
