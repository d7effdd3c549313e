#!/usr/bin/env python3
"""Seeded generators of benchmark instances, and the hunt for hard small ones.

  generate.py FAMILY [--seed S] [--count K] [--out DIR]
      Writes K instances of FAMILY (seeds S, S+1, ...) to DIR/FAMILY_<seed>.txt. For `scaled`
      the seeds are those of the committed hard instances, and the unscaled assignment is
      written beside each as FAMILY_<seed>.expected.

  generate.py hunt [--literal PATH] [--timeout T] [--want K] [--min-seconds M] [--dir DIR]
      Draws hard_small candidates, skips those with more size than capacity whose search tree
      is estimated far too small or too large, times the reference search on the rest and keeps
      those that need between M and T CPU seconds, with the reference's assignment and an index.

The same family and seed always give the same file.
"""

import argparse
import functools
import itertools
import math
import os
import random
import sys
from pathlib import Path

import measure

REPO = Path(__file__).resolve().parent.parent
HARD_SMALL_DIR = REPO / "bench" / "instances" / "hard_small"


def split_total(rng, total, count, low_weight, high_weight, floor):
    """Splits `total` into `count` parts of at least `floor`, proportional to random weights."""
    weights = [rng.randint(low_weight, high_weight) for _ in range(count)]
    scale = sum(weights)
    parts = [max(floor, total * w // scale) for w in weights]
    parts[-1] = max(floor, parts[-1] + total - sum(parts))
    return parts


def hard_small(rng):
    """3-6 bins and 25-35 items of size up to about 1000, the total size a few units above or
    below the total capacity: the reference search has to explore a large part of its tree."""
    bins = rng.randint(3, 6)
    items = rng.randint(25, 35)
    low = rng.choice([1, 50, 200])
    sizes = [rng.randint(low, 1000) for _ in range(items)]
    total = sum(sizes)
    gap = rng.choice([-4, -3, -2, -1, 1, 2, 3, 4])  # capacity minus size
    if rng.random() < 0.5:
        cap = (total + gap) // bins
        if cap * bins == total:  # keep the two totals apart, on the side the gap asked for
            cap += 1 if gap > 0 else -1
        caps = [cap] * bins
    else:
        caps = split_total(rng, total + gap, bins, 70, 130, max(sizes))
    return caps, sizes


def fits_with_slack(rng, sizes, bins, slack, low_weight=50, high_weight=150):
    """Capacities for `bins` unequal bins whose total is `slack` times the total size plus a
    largest item per bin. First fit decreasing then always succeeds: it could only fail with
    every bin's room below the largest size, that is with more than the total size placed."""
    total = sum(sizes)
    largest = max(sizes)
    weights = [rng.randint(low_weight, high_weight) for _ in range(bins)]
    scale = sum(weights)
    return [int(total * slack) * w // scale + largest for w in weights]


def million_fit(rng):
    """1,000,000 items of size 1-1000 into 1,000 unequal bins, with 5% slack: everything fits."""
    sizes = [rng.randint(1, 1000) for _ in range(1_000_000)]
    return fits_with_slack(rng, sizes, 1000, 1.05), sizes


def million_small(rng):
    """As `million_fit` with sizes of 1-100: few sizes, each shared by ten thousand items."""
    sizes = [rng.randint(1, 100) for _ in range(1_000_000)]
    return fits_with_slack(rng, sizes, 1000, 1.05), sizes


def many_drops(rng):
    """100,000 items of size 1-1000 into 20 bins of capacity 1000: almost every item is dropped."""
    return [1000] * 20, [rng.randint(1, 1000) for _ in range(100_000)]


def wide(rng):
    """100,000 bins of capacity 500-1500 and 200,000 items of size 1-1000: as much size as room,
    on either side by chance."""
    caps = [rng.randint(500, 1500) for _ in range(100_000)]
    return caps, [rng.randint(1, 1000) for _ in range(200_000)]


def wide_over(rng, bins=100_000):
    """As `wide`, with items added until their total is 5% above the total capacity: the tail
    of the order cannot all fit, so the run ends in drops over a hundred thousand bins."""
    caps = [rng.randint(500, 1500) for _ in range(bins)]
    sizes = [rng.randint(1, 1000) for _ in range(2 * bins)]
    target = sum(caps) * 105 // 100
    total = sum(sizes)
    while total <= target:
        sizes.append(rng.randint(1, 1000))
        total += sizes[-1]
    return caps, sizes


def over_half_small(rng):
    """As `over_half`, with 5,000 items of size 1-10 besides: drops bring the small items into
    the prefix, whose check then weighs thresholds as well as roundings."""
    return [100] * 10_000, [rng.randint(51, 100) for _ in range(20_000)] + [
        rng.randint(1, 10) for _ in range(5_000)]


def over_half(rng):
    """10,000 bins of capacity 100 and 20,000 items of size 51-100: every item needs a bin of its
    own, so after first fit half the items are dropped, each attempt failing at once on the dual
    feasible functions."""
    return [100] * 10_000, [rng.randint(51, 100) for _ in range(20_000)]


def over_half_bytes(rng):
    """200,000 disks of 10^9 bytes, 400,000 files of more than half a disk and 100,000 of up to a
    tenth: half the large files are dropped, and each drop draws a small file, of a size of its
    own, into the prefix, which the check of the whole prefix must settle at every attempt."""
    disk = 1_000_000_000
    return [disk] * 200_000, [rng.randint(disk // 2 + 1, disk) for _ in range(400_000)] + [
        rng.randint(1, disk // 10) for _ in range(100_000)]


def million_bytes(rng):
    """1,000,000 items of size 1-1,000,000 into 1,000 unequal bins of about 5e8 (up to 8e8),
    with 5% slack: everything fits. Values need the whole 32-bit range the format allows."""
    sizes = [rng.randint(1, 1_000_000) for _ in range(1_000_000)]
    return fits_with_slack(rng, sizes, 1000, 1.05), sizes


def disks_over(rng, bins=200):
    """`bins` disks of 10^9 bytes and two and a half files per disk of 1-10^9 bytes each: about a
    quarter more bytes than room, as when a user counts files onto disks. Most attempts drop a
    large file where the last one failed, and many drop the next file there for the same reason."""
    sizes = [rng.randint(1, 10**9) for _ in range(bins * 5 // 2)]
    return [10**9] * bins, sizes


def triplets(rng, items, short):
    """Falkenauer-style triplets: bins of capacity 1000, each filled exactly by three sizes in
    250-500 (one of 380-490, one of 250 up to half the rest, the remainder), shuffled. With
    items/3 bins ("fit") a perfect packing exists and is all there is; with one bin fewer
    ("short") three items' worth of size must go."""
    sizes = []
    for _ in range(items // 3):
        first = rng.randint(380, 490)
        second = rng.randint(250, (1000 - first) // 2)
        sizes += [first, second, 1000 - first - second]
    rng.shuffle(sizes)
    bins = items // 3 - (1 if short else 0)
    return [1000] * bins, sizes


# The Petersen graph: 10 vertices, 15 edges, every vertex of degree 3. It has exactly six perfect
# matchings, and every edge lies in exactly two of them, but no three of them are disjoint (it has
# no 3-edge-colouring).
PETERSEN_EDGES = ([(i, (i + 1) % 5) for i in range(5)] + [(i, i + 5) for i in range(5)] +
                  [(5 + i, 5 + (i + 2) % 5) for i in range(5)])
# Every edge's item carries one unit, so that a full bin holds five of them. With the vertices'
# weights in 1000-4000 and the triplets within 1000 of a third of the capacity, any bin that mixes
# the two kinds falls short of the capacity or runs over it, and the total stays small enough for
# the constraint model's arithmetic (some 25 bins and 100 items).
LP_GAP_UNIT = 65536


def petersen_weights(rng):
    """Vertex weights of 1000-4000 under which five edges of the Petersen graph weigh the sum of
    all vertices only when they form a perfect matching, even with an edge taken more than once:
    every other choice of five edges is checked, and the weights are drawn again on a tie."""
    matchings = [c for c in itertools.combinations(range(15), 5)
                 if sorted(x for e in c for x in PETERSEN_EDGES[e]) == list(range(10))]
    while True:
        weight = rng.sample(range(1000, 4001), 10)
        total = sum(weight)
        edge = [weight[u] + weight[v] for u, v in PETERSEN_EDGES]
        if all(sum(edge[e] for e in c) != total or c in matchings
               for c in itertools.combinations_with_replacement(range(15), 5)):
            return weight


def lp_gap(rng, copies=(1, 3, 5), triplet_bins=(2, 12)):
    """Instances built to defeat the LP bound. Each edge of the Petersen graph becomes an item of
    LP_GAP_UNIT plus the weights of its ends (see petersen_weights), so that a bin of five units
    and the weight of every vertex is filled exactly only by a perfect matching. `copies` copies of
    these 15 items fill 3 * copies such bins in the LP relaxation (each of the six matchings half a
    time per copy), but not in whole numbers when `copies` is odd: every edge lies in two
    matchings and any two matchings share one edge, so each must be taken copies / 2 times. Beside
    them, bins of the same capacity each filled exactly by three items near a third of it, which no
    bin can mix with the edges' items (see LP_GAP_UNIT).
    The sizes add up to the capacity, so every bin must be filled exactly: with an odd number of
    copies the LP says the items fit, yet at least one of them must go. Values stay small enough
    for the constraint model's arithmetic. `copies` is drawn from the choices given,
    `triplet_bins` from the range given."""
    copies = rng.choice(copies)
    triplet_bins = rng.randint(*triplet_bins)
    weight = petersen_weights(rng)
    capacity = 5 * LP_GAP_UNIT + sum(weight)
    sizes = [LP_GAP_UNIT + weight[u] + weight[v] for u, v in PETERSEN_EDGES] * copies
    for _ in range(triplet_bins):
        first = capacity // 3 + rng.randint(-500, 500)
        second = capacity // 3 + rng.randint(-500, 500)
        assert abs(capacity - first - second - capacity // 3) <= 1000
        sizes += [first, second, capacity - first - second]
    rng.shuffle(sizes)
    return [capacity] * (3 * copies + triplet_bins), sizes


def random_over(rng):
    """100 bins of capacity 500-1500 and items of size 1-1000 added until their total is 0.5-3%
    over the total capacity (the excess drawn per seed): random items that barely do not fit."""
    caps = [rng.randint(500, 1500) for _ in range(100)]
    target = sum(caps) * (1000 + rng.randint(5, 30)) // 1000
    sizes, total = [], 0
    while total <= target:
        sizes.append(rng.randint(1, 1000))
        total += sizes[-1]
    return caps, sizes


# Disk sizes a user meets, 250 GB to 4 TB, counted in MiB.
DISK_MIB = [250 * 10**9 >> 20, 500 * 10**9 >> 20, 10**12 >> 20, 2 * 10**12 >> 20, 4 * 10**12 >> 20]


def log_uniform_top(mean):
    """The top U of a log-uniform distribution on [1, U] whose mean (U - 1) / ln U is `mean`."""
    low, high = 1.0 + 1e-9, 2.0 * mean * math.log(mean + 2) + 2
    for _ in range(200):
        mid = (low + high) / 2
        low, high = (mid, high) if (mid - 1) / math.log(mid) < mean else (low, mid)
    return low


def disks_mib(rng, over=101):
    """11-60 disks of mixed sizes (250 GB to 4 TB, in MiB) and 100-1,600 files (at least eight
    per disk) of log-uniform size from 1 MiB, scaled so that their total is `over` percent of the
    room, none larger than the largest disk: a user's files that do not quite fit their disks."""
    caps = [rng.choice(DISK_MIB) for _ in range(rng.randint(11, 60))]
    count = rng.randint(max(100, 8 * len(caps)), 1600)
    largest, target = max(caps), sum(caps) * over // 100
    top = min(log_uniform_top(target / count), largest)
    sizes = [math.exp(rng.uniform(0, math.log(top))) for _ in range(count)]
    for _ in range(20):  # scale, clip at the largest disk, and scale again until it holds
        scale = target / sum(sizes)
        sizes = [min(largest, max(1, round(s * scale))) for s in sizes]
        if abs(sum(sizes) - target) * 10_000 <= target:
            break
    return caps, sizes


def trucks(rng, over=103):
    """44 trucks of 24,000 kg and pallets of 200-1500 kg, most of them near full (1500 - 1300 u^3
    for u uniform), added until their total is `over` percent of the trucks' load: about 900
    pallets, slightly too many."""
    caps = [24_000] * 44
    target = sum(caps) * over // 100
    sizes, total = [], 0
    while total <= target:
        sizes.append(1500 - int(1300 * rng.random() ** 3))
        total += sizes[-1]
    return caps, sizes


def heavy_over(rng, items=100_000):
    """`items` items of size 1-100 into 333 equal bins that hold a third of their total: two
    thirds of the size must go, and nearly every attempt drops an item no smaller than the last."""
    sizes = [rng.randint(1, 100) for _ in range(items)]
    return [sum(sizes) // (3 * 333)] * 333, sizes


def medium_fit(rng):
    """20,000 items of size 1-1000 into 200 unequal bins, with 5% slack: everything fits, and the
    reference search still finishes (its ordering is quadratic)."""
    sizes = [rng.randint(1, 1000) for _ in range(20_000)]
    return fits_with_slack(rng, sizes, 200, 1.05), sizes


def medium_drops(rng):
    """2,000 items of size 1-1000 into 10 bins of capacity 1000."""
    return [1000] * 10, [rng.randint(1, 1000) for _ in range(2_000)]


def medium_tight(rng):
    """5,000 items of size 1-1000 into 100 unequal bins whose total is within 0.1% of the total
    size, either side: a long first-fit run ending in a hard tail."""
    sizes = [rng.randint(1, 1000) for _ in range(5_000)]
    total = sum(sizes)
    target = total + rng.randint(-total // 1000, total // 1000)
    return split_total(rng, target, 100, 70, 130, 1000), sizes


def small(rng):
    """A few bins and up to a dozen small items, in every mix of fit and drop: for checking
    the tool against the reference on instances it finishes at once."""
    bins = rng.randint(1, 4)
    items = rng.randint(1, 12)
    top = rng.choice([3, 10, 30])
    sizes = [rng.randint(1, top) for _ in range(items)]
    share = max(1, sum(sizes) // bins)
    spread = rng.choice([0, share // 3, share])
    caps = [max(1, share + rng.randint(-spread, spread // 2)) for _ in range(bins)]
    return caps, sizes


INT_MAX = 2**31 - 1


def scaled_factor(caps, sizes):
    """The largest k that keeps every value times k within the 32-bit range."""
    return INT_MAX // max(max(caps), max(sizes))


def scaled(seed):
    """The committed hard instance hard_small_<seed> with every value multiplied by the largest
    k that keeps them all within the 32-bit range. Multiplying every capacity and size by the
    same k changes no comparison the search makes, so the assignment is the unscaled one's."""
    path = HARD_SMALL_DIR / f"hard_small_{seed}.txt"
    if not path.exists():
        raise ValueError(f"scaled: no committed instance {path.name}")
    caps, sizes = read_instance_file(path)
    k = scaled_factor(caps, sizes)
    return [c * k for c in caps], [s * k for s in sizes]


def committed_hard_seeds():
    return sorted(int(p.stem.rsplit("_", 1)[1]) for p in HARD_SMALL_DIR.glob("hard_small_*.txt"))


# --- Magnitudes: small instances whose values span the 32-bit range ------------------------------


def near_max(rng):
    """Capacities and sizes within a few million of 2^31-1: no bin takes two items, so what is
    tested is arithmetic at the top of the range."""
    bins = rng.randint(1, 7)
    caps = [INT_MAX - rng.randint(0, 2_000_000) for _ in range(bins)]
    sizes = [INT_MAX - rng.randint(0, 4_000_000) for _ in range(rng.randint(6, 26))]
    return caps, sizes


def halves(rng):
    """Sizes around 2^30 and capacities near 2^31-1: a bin holds two items only when their
    small offsets from the half allow it, and every sum of two comes close to overflowing."""
    bins = rng.randint(1, 7)
    half = 2**30
    caps = [INT_MAX - rng.randint(0, 1000) for _ in range(bins)]
    sizes = [half + rng.randint(-1000, 1000) for _ in range(rng.randint(6, 26))]
    return caps, sizes


def nearly_full(rng):
    """Capacities of 1e9 up to 2^31-1 and sizes of a few to a few dozen percent of them, with
    the total size within a few units of the total capacity, either side."""
    bins = rng.randint(1, 7)
    items = rng.randint(max(6, 3 * bins), 26)  # at least three per bin keeps sizes in range
    caps = [rng.randint(10**9, INT_MAX) for _ in range(bins)]
    total = sum(caps) + rng.randint(-4, 4)
    weights = [rng.randint(20, 100) for _ in range(items)]
    scale = sum(weights)
    sizes = [max(1, total * w // scale) for w in weights]
    sizes[-1] = max(1, sizes[-1] + total - sum(sizes))
    return caps, [min(s, INT_MAX) for s in sizes]


def one_huge(rng):
    """One bin of capacity near 2^31-1 among bins of about a thousand, items of both kinds of
    size: the small bins matter only for the small items."""
    bins = rng.randint(2, 7)
    caps = [rng.randint(500, 1500) for _ in range(bins)]
    caps[rng.randrange(bins)] = INT_MAX - rng.randint(0, 1000)
    items = rng.randint(6, 26)
    sizes = [rng.randint(1, 1000) if rng.random() < 0.6 else rng.randint(2**28, 2**30)
             for _ in range(items)]
    return caps, sizes


def multiples(rng):
    """k*x + noise for k a power of ten from 1e4 to 1e9 and x a small integer: the structure of
    a small instance at a large scale, blurred by noise a thousandth of k."""
    k = 10 ** rng.randint(4, 9)
    noise = k // 1000
    top = max(1, min(20, (INT_MAX - noise) // k))
    bins = rng.randint(1, 7)
    items = rng.randint(6, 26)
    xs = [rng.randint(1, top) for _ in range(items)]
    share = max(top, sum(xs) // bins)
    widest = (INT_MAX - noise) // k
    caps = [max(1, k * min(widest, max(1, share + rng.randint(-1, 1))) + rng.randint(-noise, noise))
            for _ in range(bins)]
    sizes = [max(1, k * x + rng.randint(-noise, noise)) for x in xs]
    return caps, sizes


MAGNITUDE_KINDS = (near_max, halves, nearly_full, one_huge, multiples)


def magnitude(rng, seed):
    """Seed s draws an instance of kind s modulo the number of kinds (in MAGNITUDE_KINDS order,
    seed 1 the first), 6-26 items and 1-7 bins."""
    return MAGNITUDE_KINDS[(seed - 1) % len(MAGNITUDE_KINDS)](rng)


def magnitude_kind(seed):
    return MAGNITUDE_KINDS[(seed - 1) % len(MAGNITUDE_KINDS)].__name__


FAMILIES = {
    f.__name__: f
    for f in (hard_small, million_fit, million_small, many_drops, over_half, over_half_small, wide,
              wide_over, medium_fit, medium_drops, medium_tight, small, random_over,
              disks_mib, trucks, heavy_over)
}
FAMILIES["bytes"] = million_bytes
FAMILIES["over_half_bytes"] = over_half_bytes
FAMILIES["disks_over"] = disks_over
FAMILIES["lp_gap"] = lp_gap
# Larger draws: more copies, and enough triplets that placing them is itself a search.
FAMILIES["lp_gap_large"] = functools.partial(lp_gap, copies=(3, 5, 7), triplet_bins=(20, 40))
# The same draws at 100 bins: as hard for their size, since each bin's room differs.
FAMILIES["wide_over_100"] = functools.partial(wide_over, bins=100)
# Further from fitting: a tenth more than the disks hold.
FAMILIES["disks_mib_110"] = functools.partial(disks_mib, over=110)
FAMILIES["heavy_over_1m"] = functools.partial(heavy_over, items=1_000_000)
for _n in (60, 120):
    FAMILIES[f"triplet_fit_{_n}"] = functools.partial(triplets, items=_n, short=False)
    FAMILIES[f"triplet_short_{_n}"] = functools.partial(triplets, items=_n, short=True)
# Families whose instance depends on the seed itself, not only on a random stream.
SEEDED = {"scaled": lambda rng, seed: scaled(seed), "magnitude": magnitude}
ALL_FAMILIES = sorted([*FAMILIES, *SEEDED])


def stream_name(family):
    """The name the random stream is drawn from: fit and short triplets of one seed share their
    items, the short one having a bin fewer; the disks at 101% and 110% of one seed share their
    disks and the shape of their files."""
    if family.startswith("triplet_"):
        return "triplet_" + family.rsplit("_", 1)[1]
    if family == "disks_mib_110":
        return "disks_mib"
    return family


def read_instance_file(path):
    numbers = list(map(int, Path(path).read_bytes().split()))
    bins = numbers[0]
    caps = numbers[1:1 + bins]
    items = numbers[1 + bins]
    return caps, numbers[2 + bins:2 + bins + items]


def instance_text(caps, sizes):
    return (f"{len(caps)}\n{' '.join(map(str, caps))}\n"
            f"{len(sizes)}\n{' '.join(map(str, sizes))}\n")


def generate(family, seed):
    """(capacities, sizes) of instance `seed` of `family`."""
    rng = random.Random(f"{stream_name(family)}/{seed}")
    if family in SEEDED:
        return SEEDED[family](rng, seed)
    return FAMILIES[family](rng)


def write_instance(family, seed, out_dir):
    """Writes the instance to out_dir/<family>_<seed>.txt unless it is there already. A scaled
    instance gets the unscaled one's assignment beside it as <family>_<seed>.expected."""
    path = Path(out_dir) / f"{family}_{seed}.txt"
    if not path.exists():
        path.parent.mkdir(parents=True, exist_ok=True)
        caps, sizes = generate(family, seed)
        tmp = path.with_suffix(".tmp")
        tmp.write_text(instance_text(caps, sizes))
        os.replace(tmp, path)
    if family == "scaled":
        expected = HARD_SMALL_DIR / f"hard_small_{seed}.expected"
        if expected.exists():
            path.with_suffix(".expected").write_bytes(expected.read_bytes())
    return path


def family_seeds(family, first, count):
    """The seeds of `count` instances from `first` on: consecutive, except for `scaled`, which
    takes the committed hard instances' seeds (count <= 0: all of them from `first` on)."""
    if family == "scaled":
        seeds = [s for s in committed_hard_seeds() if s >= first]
        return seeds if count <= 0 else seeds[:count]
    return list(range(first, first + count))


def estimated_nodes(caps, sizes, probes=2000, seed=0):
    """Knuth's estimate of the number of nodes the reference's first attempt can visit: the mean,
    over random root-to-leaf walks, of the sum of the products of the branching factors along the
    walk. An attempt that fails visits them all; one that succeeds stops somewhere before. The
    estimate is unbiased but heavy-tailed trees make it err low."""
    rng = random.Random(seed)
    order = sorted(sizes, reverse=True)
    total = 0.0
    for _ in range(probes):
        room = list(caps)
        weight = nodes = 1.0
        for s in order:
            fits = [b for b, r in enumerate(room) if r >= s]
            if not fits:
                break
            weight *= len(fits)
            nodes += weight
            room[rng.choice(fits)] -= s
        total += nodes
    return total / probes


INDEX_HEADER = ("file\tseed\tbins\titems\ttotal_size\ttotal_capacity\tdropped"
                "\tliteral_wall_seconds\tliteral_cpu_seconds\n")


def hunt(args):
    out = Path(args.dir)
    out.mkdir(parents=True, exist_ok=True)
    index = out / "index.tsv"
    kept = index.read_text().splitlines()[1:] if index.exists() else []
    tried = {int(line.split("\t")[1]) for line in kept}
    # Every candidate tried, so that a rerun skips it; one that ran out of time is tried again
    # when the limit is now higher.
    log = out / "hunt_log.tsv"
    if log.exists():
        for line in log.read_text().splitlines():
            seed, shown, verdict = line.split("\t")
            if verdict.startswith("estimate"):
                continue  # judged by estimate alone: judged again under the current bounds
            if verdict != "timeout" or float(shown.lstrip(">")) >= args.timeout:
                tried.add(int(seed))
    seed = args.start_seed
    while len(kept) < args.want and seed < args.start_seed + args.max_tries:
        if seed in tried:
            seed += 1
            continue
        caps, sizes = generate("hard_small", seed)
        # A total size above the capacity makes the first attempt exhaust its tree, so the
        # estimate predicts the time; otherwise the first placement found ends the attempt early.
        estimate = estimated_nodes(caps, sizes, seed=seed)
        exhaustive = sum(sizes) > sum(caps)
        if exhaustive and not args.min_estimate <= estimate <= args.max_estimate:
            with log.open("a") as f:
                f.write(f"{seed}\t-\testimate {estimate:.1e}\n")
            seed += 1
            continue
        name = f"hard_small_{seed}.txt"
        path = out / name
        path.write_text(instance_text(caps, sizes))
        run = measure.run_once(Path(args.literal).parent / "run_measured", [args.literal, path],
                               args.timeout)
        if run.finished and run.status != 0:
            sys.exit(f"{args.literal} failed on {path} with status {run.status}")
        verdict = ("timeout" if not run.finished else
                   "keep" if run.cpu >= args.min_seconds else "easy")
        shown = f">{args.timeout:g}" if not run.finished else f"{run.cpu:.2f}"
        print(f"seed {seed}: {len(caps)} bins, {len(sizes)} items, size {sum(sizes)} "
              f"vs capacity {sum(caps)}, estimate {estimate:.1e} nodes: {shown} s CPU, {verdict}",
              flush=True)
        with log.open("a") as f:
            f.write(f"{seed}\t{shown}\t{verdict}\n")
        if verdict == "keep":
            (out / f"hard_small_{seed}.expected").write_bytes(run.output)
            dropped = run.output.split().count(b"-1")
            kept.append(f"{name}\t{seed}\t{len(caps)}\t{len(sizes)}\t{sum(sizes)}\t"
                        f"{sum(caps)}\t{dropped}\t{run.seconds:.2f}\t{run.cpu:.2f}")
            index.write_text(INDEX_HEADER + "".join(line + "\n" for line in kept))
        else:
            path.unlink()
        seed += 1
    print(f"{len(kept)} instances in {out}")
    return 0 if len(kept) >= args.want else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("family", choices=ALL_FAMILIES + ["hunt"])
    parser.add_argument("--seed", type=int, default=1, help="first seed (default 1)")
    parser.add_argument("--count", type=int, default=1,
                        help="number of instances (default 1; scaled: 0 for every committed one)")
    parser.add_argument("--out", default=str(REPO / "build" / "bench-scratch"),
                        help="output folder (default build/bench-scratch)")
    parser.add_argument("--literal", default=str(REPO / "build" / "bench" / "bench" /
                                                 "binpack_literal"),
                        help="reference program for hunt (default build/bench/bench/binpack_literal)")
    parser.add_argument("--timeout", type=float, default=100, help="hunt: CPU seconds (default 100)")
    parser.add_argument("--min-seconds", type=float, default=2, help="hunt: least time kept")
    parser.add_argument("--want", type=int, default=12, help="hunt: instances to keep")
    parser.add_argument("--min-estimate", type=float, default=3e8,
                        help="hunt: skip a candidate with more size than capacity whose estimated "
                        "tree is smaller (default 3e8)")
    parser.add_argument("--max-estimate", type=float, default=1e10,
                        help="hunt: ... or larger (default 1e10)")
    parser.add_argument("--start-seed", type=int, default=1, help="hunt: first seed")
    parser.add_argument("--max-tries", type=int, default=200, help="hunt: seeds to try at most")
    parser.add_argument("--dir", default=str(HARD_SMALL_DIR), help="hunt: where to keep them")
    args = parser.parse_args()
    measure.stop_on_sigterm()
    if args.family == "hunt":
        return hunt(args)
    for seed in family_seeds(args.family, args.seed, args.count):
        print(write_instance(args.family, seed, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
