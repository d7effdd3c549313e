from typing import Dict, List, NamedTuple, Optional, Sequence, Union

__version__: str
DROPPED: int

class Instance(NamedTuple):
    capacities: List[int]
    sizes: List[int]

class ParseError(ValueError):
    reason: str
    offset: int
    value_index: int
    def __init__(self, message: str, reason: str, offset: int, value_index: int) -> None: ...

class Result:
    capacities: List[int]
    sizes: List[int]
    outcome: str
    bins: Optional[List[int]]
    dropped: List[int]
    statistics: Dict[str, object]
    @property
    def exact(self) -> bool: ...
    def svg(self) -> str: ...
    def _repr_svg_(self) -> Optional[str]: ...

def solve(capacities: Sequence[int], sizes: Sequence[int], *,
          time_limit: Optional[float] = ...) -> Result: ...
def pack(capacities: Sequence[int], sizes: Sequence[int], *,
         time_limit: Optional[float] = ...) -> List[int]: ...
def parse(text: Union[str, bytes]) -> Instance: ...
def format_assignment(bins: Sequence[int]) -> str: ...
