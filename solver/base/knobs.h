// Every tuned constant and tolerance of the solver, one entry each: its default, the range in
// which it stays sensible, and what it trades. Nothing here changes an answer: a wait or a work
// limit only moves where a proof is tried or given up (a given-up proof leaves the node to the
// search), and the tolerances only decide when floating point counts as zero; every proof that
// closes a node is checked in integers.
//
// SearchPatience holds the ones that a run may set (tests shorten the waits to make the costly
// proofs run on instances small enough for the literal reference, where the search would
// otherwise settle everything before they start); the namespace `knobs` below holds the fixed
// ones, under a heading per folder that uses them. Set a field by name, never by position:
//   SearchPatience{.lp_wait_per_item = 0, .lp_wait_most = 0, .long_node_wait = 1}
#pragma once

#include <cstddef>
#include <cstdint>

namespace binpack {

struct SearchPatience {
  // default 8 and 256; 0 up to a few thousand. Nodes an exact search enters before the LP of its
  // prefix runs, per item of the prefix and at most: most searches end sooner, and then the LP
  // would cost more than it saves.
  std::uint64_t lp_wait_per_item = 8;
  std::uint64_t lp_wait_most = 256;
  // default 64; 1 to a few thousand. Nodes a subtree takes before its root is looked at again by
  // the costly refuters (the LP of the node at the first look, the last proof's weights and the
  // exact test at each); the wait doubles after each look. Shorter: more looks, closed sooner.
  std::uint64_t long_node_wait = 64;
  // default 256; 16 to 1 << 16. Work the exact completion test may spend at a node before it
  // gives up. At a long node it gets more, in step with what the node's subtree has taken.
  std::int64_t oracle_steps = 256;
  // default 400; 64 to 1000. The most rows (distinct sizes and room classes) an LP may have: its
  // basis is their square, in memory and in time per pivot.
  std::size_t lp_rows_most = 400;
  // default 256, 32 and 1 << 14; any. Nodes the first try at the longest prefix whose total fits
  // the bins may take: a few per active item, and at most a fixed amount, since a node of a
  // search over very many bins costs far more. Each try that runs out of nodes doubles what the
  // next may take. Larger: fewer retries, more nodes lost on a try that cannot succeed.
  std::uint64_t try_nodes_first = 256;
  std::uint64_t try_nodes_per_item = 32;
  std::uint64_t try_nodes_first_most = 1 << 14;
  // default 1024; 0 to 1 << 20. Prefixes at least this long have their sizes counted per
  // distinct size, kept across drops, for the check of the whole prefix, where it has at most
  // one threshold per 8 items; shorter ones are sorted afresh. 0 counts every prefix, whatever
  // its thresholds. Trades upkeep per drop against a sort per search.
  std::int32_t prefix_counts_min = 1024;
  // default 4; 1 to 16. Proofs of long nodes whose weights a node that tries the last proof
  // tries, the latest used first, where a small table answers the check of the first. 1 tries
  // only the last proof. More: more nodes closed early, more failed checks.
  std::size_t node_proofs = 4;
  // default 1 << 14; 0 to any. The most items a node may have left for the cheaper refuters'
  // leftovers to be tried against the last proof's weights as the node is entered, rather than
  // only once its subtree has grown long. Grouping its items is a pass over them, since they
  // stand in search order, largest first: a sort only where drops have moved some.
  std::int32_t node_proof_items_most = 1 << 14;
  // default 256; 0 to node_proof_items_most. Nodes with up to this many items left try it
  // whenever nothing cheaper closes them. Beyond, once a few tries in a row have proved nothing,
  // each further failure makes the next ones wait twice as long.
  std::int32_t node_proof_items_plain = 256;
  // default 1 << 12, 1024 and 1 << 24; any, a most of 0 leaving every question to the search.
  // Steps the witness search may take on one feasibility question: a start and enough per item
  // for a pass over a thousand bins, at most about 10 ms of work. More: more questions settled
  // from the yes side, more lost where none is found.
  std::uint64_t witness_work_first = 1 << 12;
  std::uint64_t witness_work_per_item = 1024;
  std::uint64_t witness_work_most = 1 << 24;
  // default 256; 0 to any. Nodes the exact search may take on one question of the final descent,
  // which asks about what is left once an item goes to a lower bin than its witness's; an open
  // question hands the rest to the exact ordered search.
  std::uint64_t descent_question_nodes = 256;
  // default 24; 0 to a few hundred. Residuals of the descent this short are placed by the exact
  // ordered search at once, where it is strongest.
  std::int32_t descent_exact_items = 24;
  // default 0; 0, or 1 to a few thousand. Pivots the LP of a long node may take at its first
  // look; 0 takes knobs::LP_PIVOTS_BASE and LP_PIVOTS_PER_ROW per row. A later look of a node
  // whose LP ran out of them runs it again with twice as many. Tests set a few, so that LPs run
  // out on instances small enough for the literal reference.
  std::int64_t long_lp_pivots = 0;
};

namespace knobs {

// --- feasibility/ ----------------------------------------------------------------------------

// default 2000; 100 to 1 << 16: steps minimum bin slack may spend filling one bin, beyond reading
// the unplaced items. More: fuller bins from the greedy start, at a cost per bin.
inline constexpr std::uint64_t SLACK_STEPS_PER_BIN = 2000;
// default 2 and 4; 0 to a tenth of the bins: bins the exchange search sets aside to be filled
// last, in its first run (half of the budget) and in its second. More: a larger unplaced set
// and more choice per exchange, surer on exact fits, slower per move where packings are looser.
inline constexpr std::int32_t FEW_BINS_ASIDE = 2;
inline constexpr std::int32_t MORE_BINS_ASIDE = 4;
// default 4 and 8; 1 to 64 each: moves an item stays out of the bin it left, a base and a random
// part, so that no fixed cycle of exchanges survives. Longer: fewer cycles, fewer moves allowed.
inline constexpr std::uint64_t TABU_TENURE_BASE = 4;
inline constexpr std::uint64_t TABU_TENURE_SPREAD = 8;
// default 40; 8 to 256: bins with more items than this are thinned one item at a time only, not
// by pairs, whose number grows with the square of the items.
inline constexpr std::int32_t EXCHANGE_PAIRS_UP_TO = 40;
// default 4; 1 to 64: the base of an item's worth in the exchange search with item weights, which
// adds the moves the item has ended unplaced. Less: the ages weigh more against the sizes. Measured
// on random prefixes a few units short of 100 rooms, 1, 4 and 16 place them in about equal steps.
inline constexpr std::int64_t EXCHANGE_WEIGHT_BASE = 4;
// default 40 and 2; 10 to 2000, 1 to 8: moves without a new least unplaced total before a kick,
// and the bins a kick empties. Measured on exact fits of 100 bins: 40 found more than 100, 300
// or 1500, and two bins more than one.
inline constexpr std::uint64_t EXCHANGE_PATIENCE = 40;
inline constexpr std::int32_t KICK_BINS = 2;
// default 4 and 3000; 0 to 16, 100 to 1 << 16: bins tried for a refill when no exchange gains,
// and the steps of each one's subset search over its items and the unplaced ones.
inline constexpr std::int32_t REFILL_TRIES = 4;
inline constexpr std::uint64_t REFILL_STEPS = 3000;
// default 20000; 1000 to 1 << 20: steps of the exact search that places the unplaced items into
// the bins set aside, tried only once their total fits them.
inline constexpr std::uint64_t SETTLE_STEPS = 20000;

// --- search/ ---------------------------------------------------------------------------------

// default 1 << 20 and 1 << 6; any. Witness searches may take together a start of this many
// steps plus as many per node the search has entered (and one per item first fit placed): where
// drops are many and each settled at once, the questions cost no more than the drops themselves.
// A larger start settles tight prefixes whose witness needs a long exchange search at once; more
// per node makes runs whose witnesses keep missing pay for them in step with their search.
inline constexpr std::uint64_t WITNESS_STEPS_FIRST = std::uint64_t{1} << 20;
inline constexpr std::uint64_t WITNESS_STEPS_PER_NODE = std::uint64_t{1} << 6;
// default 4; 1 to 64. The start above is at most this many steps per item and bin of the run: a
// few passes of a greedy packer, so that a run its search settles at once never pays for more.
inline constexpr std::uint64_t WITNESS_STEPS_PER_SLOT = 4;
// default 8; 4 to 64. Passes over the items and bins a question's first witness search may take
// where the search may try the question as well; the exchange search gets the rest only where
// that try runs out. More: fewer tries, and more work on questions a try would answer for less.
inline constexpr std::uint64_t WITNESS_GLANCE_PASSES = 8;
// default 4; 1 to 64. What a witness search that finds nothing costs the budget above, per step
// it took. More: fewer searches on runs whose prefixes are barely infeasible, and fewer witnesses
// where one success follows many misses.
inline constexpr std::uint64_t WITNESS_MISS_WEIGHT = 4;
// default 4; 1 to 64. A witness search is tried only with steps for this many passes over the
// items and the bins: with fewer it can do nothing a first fit has not done, and setting up its
// placement for a very large question would cost more than the question settles.
inline constexpr std::uint64_t WITNESS_PASSES_LEAST = 4;

// default 1 << 14 and 256; any. Reachable totals kept as lists may cost a fixed amount per exact
// search plus a share per node it has visited, so that a short search never pays for long lists.
inline constexpr std::size_t SUMS_ALLOWANCE_BASE = std::size_t{1} << 14;
inline constexpr std::size_t SUMS_ALLOWANCE_PER_NODE = 256;
// default 4096; 0 to any. Steps the descent may take looking for later items of a lower bin
// that make way for the item it moves there. More: fewer questions, more lost where none do.
inline constexpr std::uint32_t DESCENT_MOVE_STEPS = 4096;
// default 4; 1 to 64. Steps the witness searches that look at the longest open length while a
// step of the extension searches earn per tick of its poll (stop_poll.h): a tick of a node that
// solves LPs takes far longer than a step, so at 4 the looks take a few percent of such a
// search. Larger: looks sooner and more often, also on steps that would end anyway.
inline constexpr std::uint64_t TOP_STEPS_PER_TICK = 4;
// default 64; 1 to 1024. A try at the fitting prefix is charged a node per this many items of
// its prefix for its start: the bounds on the whole prefix read every item.
inline constexpr std::uint64_t TRY_ITEMS_PER_NODE = 64;
// Ordering by size. default 1 << 16; 1 << 8 to 1 << 20: sizes spread over at most this many
// values are put in order by counting them (a table of this many counts against radix passes).
inline constexpr std::uint32_t COUNTING_RANGE = 1 << 16;
// default 1 << 10; 64 to 1 << 14: below this many items a comparison sort beats the passes of a
// radix sort.
inline constexpr std::size_t RADIX_FROM = 1 << 10;
// default 11; 8 to 16: bits per radix pass; fewer passes against a larger table per pass.
inline constexpr unsigned DIGIT_BITS = 11;
// default 16; 4 to 64: groups up to this size sort their positions by comparison, larger ones
// through a bitmap.
inline constexpr std::size_t FEW_MEMBERS = 16;
// default 16; 4 to 64: how many steps ahead the item a step takes is fetched from memory.
inline constexpr std::size_t LOOKAHEAD = 16;

// --- node/ -----------------------------------------------------------------------------------

// default 1 << 10; 64 to 1 << 16: the failure memo's slots at the start of a run, before it grows
// within the run's budget.
inline constexpr std::size_t MEMO_FIRST_SLOTS = 1 << 10;

// --- bounds/ ---------------------------------------------------------------------------------

// default 64; 8 to 1024: bin counts up to which the largest-and-total check scans every room
// for the usable total (rooms that take the smallest item); above it only the aggregates are
// used, so a node costs O(1) there. A sharper total against a pass over the bins.
inline constexpr std::int32_t SCANNED_BINS = 64;
// default 8; 1 to 64: sizes t tried by the size-thresholds refuter; more thresholds, more work
// per node, a few more nodes closed.
inline constexpr int SIZE_THRESHOLDS = 8;
// Dual feasible functions. default 256: at most this many rooms are sorted at a node. default
// 16: at most this many thresholds l are tried at a node (all distinct sizes at the prefix
// probe). default 4; 1 to 8: the roundings k = 1 .. this. default 8: a long prefix is counted
// per distinct size rather than sorted at the probe where it has at most one threshold per this
// many items. Each trades the work per node against the nodes the functions close.
inline constexpr std::int32_t DFF_NODE_ROOMS_MAX = 256;
inline constexpr std::int32_t DFF_NODE_THRESHOLDS = 16;
inline constexpr std::int64_t DFF_ROUNDING_KS = 4;
inline constexpr std::int32_t DFF_THRESHOLDS_PER_ITEM = 8;
// default 4e18, below 2^63 ~ 9.2e18: the largest total, estimated in floating point, that the
// roundings' integer sums may reach; above it the functions are not tried. A safety margin, not
// a trade.
inline constexpr double DFF_SUM_MOST = 4e18;

// The pattern LP's refuter. default 200 and 20; 50 to 2000 and 5 to 100: pivots one question may
// take, a base plus a multiple of its rows; more settles more LPs, a failing one costs more.
inline constexpr std::int64_t LP_PIVOTS_BASE = 200;
inline constexpr std::int64_t LP_PIVOTS_PER_ROW = 20;
// default 128; 32 to lp_rows_most: rows up to which the LP of a prefix waits no longer than the
// patience says, and its pivots grow with its rows. Beyond, the wait grows with the square of the
// rows, as a pivot's cost does, and the pivots grow no further.
inline constexpr std::uint64_t LP_ROWS_PLAIN = 128;
// default 4; 0 to 64: nodes with more items left than node_proof_items_plain try the last
// proof's weights with a grace: once this many tries in a row have failed, each further failure
// makes the next ones wait twice as long. More: more proofs where they often prove, more cost
// where they never do.
inline constexpr std::uint64_t MANY_ITEMS_GRACE = 4;
// default 1 << 14; 1 << 10 to 1 << 18: nodes that try the last proof try the weights of more
// proofs than it only where the check of the first was answered by a table of at most this much
// work; checks that search the rooms, or read a larger table, cost more than the nodes they save.
inline constexpr std::int64_t CHEAP_CHECK_WORK = std::int64_t{1} << 14;
// default 16; 1 to 64: proofs of long nodes whose weights are kept. A proof that settles a long
// node saves its LP; each kept proof that fails costs a pricing round.
inline constexpr std::size_t RECENT_PROOFS = 16;

// The exact completion test at long nodes. default 256; 16 to 4096: steps per node the node's
// subtree has taken (a step, an item looked at, costs about this fraction of a node), so where
// the test cannot decide it costs about what the subtree has.
inline constexpr std::int64_t LONG_STEPS_PER_NODE = 256;
// default 1 << 20; 1 << 16 to 1 << 24: and no look may take more than this, however large the
// subtree: what the test decides, it decides well within it; beyond, the steps go to looks that
// decide nothing.
inline constexpr std::int64_t LONG_STEPS_MOST = std::int64_t{1} << 20;

// The bin-completion test of a prefix whose total equals the bins' (bounds/refute_exact_fill).
// default 1 << 14 per item and 1 << 22 at most; 1 << 10 to 1 << 24: steps it may take, an item
// class looked at or an entry of a failed question's key. Where exact fills are few it proves
// the prefixes the LP leaves open within this (up to 3 million steps measured, for 186 items);
// where the items do fit, it gives up once half the bins are filled (below), after a few thousand
// steps, where the whole limit cost exact fits of triplets some 5 ms per hundred items.
// default 1024: items and classes of sizes or rooms a question may have, as it recurses once per
// item. default 16 and 1 << 18: log2 of the slots of its table of failed questions, and the
// integers their keys may take in all (1 MiB). default 1: questions in a row of an attempt it may
// fail to refute before it sits out the next 1, 2, 4, ... such prefixes. default 50; 47 to 100:
// the share of the bins, in percent, that a partial fill may complete before the test gives up.
// The proofs measured never filled more than 46% (a third on the large draws); triplets that fit
// went past 75% and then spent the whole limit, and reach 50% within 1,000-90,000 steps.
inline constexpr std::int64_t EXACT_FILL_STEPS_PER_ITEM = std::int64_t{1} << 14;
inline constexpr std::int64_t EXACT_FILL_STEPS_MOST = std::int64_t{1} << 22;
inline constexpr std::int32_t EXACT_FILL_ITEMS_MOST = 1024;
inline constexpr std::size_t EXACT_FILL_CLASSES_MOST = 1024;
inline constexpr std::uint32_t EXACT_FILL_SLOTS_LOG = 16;
inline constexpr std::size_t EXACT_FILL_KEPT_MOST = std::size_t{1} << 18;
inline constexpr std::uint64_t EXACT_FILL_GRACE = 1;
inline constexpr std::int64_t EXACT_FILL_DEPTH_PERCENT = 50;

// --- lp/ -------------------------------------------------------------------------------------

// default 2^30; at most 2^30: duals are rounded down to integers after scaling by this; weights
// times demands stay far inside int64 for any demand total below 2^31. Larger overflows; smaller
// loses the duals' precision, and with it proofs.
inline constexpr double WEIGHT_SCALE = 1073741824.0;  // 2^30
// default 20000; 1000 to 1 << 20: work one knapsack may spend before answering with its upper
// bound; more gives exact prices and certificates more often, at more cost per round.
inline constexpr std::int64_t KNAPSACK_STEPS = 20000;
// default 2000; 100 to KNAPSACK_STEPS: the same at a pricing round's first look. Where weights
// are nearly proportional to sizes the search is one for subset sums, which a large room makes
// long; most rounds are settled by what a short search finds, only the others look again.
inline constexpr std::int64_t KNAPSACK_STEPS_FIRST = 2000;
// default 1 << 16; KNAPSACK_STEPS to 1 << 20: the same once more, for the rooms whose search ran
// out, when the LP has reached its optimum above 1 without a certificate: its last weights are
// the closest to a proof it has, and only those rooms' upper bounds stand in the way.
inline constexpr std::int64_t KNAPSACK_STEPS_LAST = std::int64_t{1} << 16;
// default 1 << 18; 1 << 14 to 1 << 22: steps one table of knapsacks for all room classes may
// take; a table answers every class at once, a search per class costs less when few are asked.
inline constexpr std::int64_t TABLE_WORK = std::int64_t{1} << 18;
// default 1 << 19; 1 << 14 to 1 << 22: steps the coarse table of upper bounds for a node's check
// may take: some hundred classes at the grain it counts in.
inline constexpr std::int64_t CEILING_WORK = std::int64_t{1} << 19;
// default 4; 1 to 32: weighed sizes below which a search per room class answers instead of the
// table.
inline constexpr std::size_t TABLE_SIZES_MIN = 4;
// default 100; 20 to 1000: pivots between fresh inversions of the basis (or one per row where
// there are more rows), which keep rounding error from piling up; an inversion costs about a
// pivot per row, so it never takes more than the pivots between.
inline constexpr std::int64_t REFACTOR_EVERY = 100;
// default 3; 1 to 8: a pivot whose nonzero factors are fewer than this part of the rows they
// span eliminates the listed rows one by one instead of the whole span at four a step; the same
// results to the bit either way.
inline constexpr std::size_t SPARSE_FACTOR_SHARE = 3;
// default 30; 5 to 200: degenerate pivots in a row after which columns enter in index order
// (Bland), which cannot cycle but takes more pivots.
inline constexpr std::int64_t DEGENERATE_RUN = 30;
// default 1 << 14: rooms, in units of the sizes' divisor, up to which the debug build checks a
// certificate by a dynamic program of its own; larger rooms are taken as proved. Debug only.
inline constexpr std::int64_t CERTIFICATE_CHECK_UNITS_MAX = 1 << 14;

// The simplex's tolerances, in the scale of a basis whose entries are counts of sizes in
// patterns (small integers) and whose values are counts of patterns. Each only decides what
// counts as zero; a proof never rests on them, since every certificate is checked in integers.
// default 1e-9: reduced costs and column entries above this count as positive.
inline constexpr double TOLERANCE = 1e-9;
// default 1e-9: how far below 1 the t of a basic solution must be before the items count as
// fitting the relaxation: rounding in the basis must not end an LP that a proof was about to end.
inline constexpr double FITS_MARGIN = 1e-9;
// default 1e-9: how far below zero a basic value may lie and still count as zero, when a warm
// start's basis is made feasible.
inline constexpr double NEGATIVE_MARGIN = 1e-9;
// default 1e-9: the relative gap below which the weights' ratio counts as reaching t, so that no
// pivot can help.
inline constexpr double RATIO_REACHED_MARGIN = 1e-9;
// default 1e-11: a pivot smaller than this in an inversion means the basis is singular.
inline constexpr double SINGULAR_PIVOT = 1e-11;
// default 1e-7: the least entry a crashed column needs in a row to replace its unit column.
inline constexpr double CRASH_PIVOT_MIN = 1e-7;
// default 1e-12: ratios within this of each other tie in the ratio tests (the tie then goes by
// column entry or index), and a step of at most this is degenerate.
inline constexpr double RATIO_TIE = 1e-12;

// --- Limits of the solver's structures ---------------------------------------------------------
// The classes name these as their own constants (UsableRooms::PER_BIN_MAX and so on); the values
// live here. Each bounds the memory or work of one structure, and thus what cost follows.

// base/run_budget.h. default 4 MiB, 16 KiB and 96 MiB: the memory the caches and tables of one
// run may take together, a base plus a share per integer of the instance, and at most. More:
// more failures remembered and longer tables, and a larger footprint on small machines.
inline constexpr std::size_t BUDGET_BASE_BYTES = std::size_t{4} << 20;
inline constexpr std::size_t BUDGET_BYTES_PER_INTEGER = std::size_t{16} << 10;
inline constexpr std::size_t BUDGET_MOST_BYTES = std::size_t{96} << 20;

// node/usable_rooms.h. default 1024 and 1024; 64 to 1 << 14: bins up to which every room is cut
// to its worth, and rooms gathered at a node at most; a pass over the bins against the bounds'
// sharpness. default 16: rooms gathered beyond that per node the exact search has entered.
// default 16; 1 to 64: rooms looked at one by one after a usable room before the room tree
// finds the next.
inline constexpr std::int32_t USABLE_PER_BIN_MAX = 1024;
inline constexpr std::int32_t USABLE_GATHER_MAX = 1024;
inline constexpr std::uint64_t USABLE_GATHER_PER_NODE = 16;
inline constexpr std::int32_t USABLE_LOOK_ALONG = 16;
// node/subset_sums.h. default 1 << 16; 1 << 10 to 1 << 20: totals up to this many units are kept
// as bit rows, beyond as lists of totals; a row's bits against a list's length.
inline constexpr std::int32_t SUMS_DENSE_LIMIT = 1 << 16;
// node/item_facts.h. default 64; 8 to 256: depths with at most this many items left also keep
// their sizes sorted, for the refuters that read them; upkeep per depth against a sort per node.
inline constexpr std::int32_t FACTS_SORTED_MAX = 64;

// bounds/completion_oracle.h. default 128, at most 128: items of one question, the bits of the
// test's item masks. default 64: rooms of one question. default 64 and 1 << 12: slots of the
// cache of failed questions, in step with the step limit between; a larger cache keeps more
// failures and costs more pages. default 4: slots probed per lookup.
inline constexpr std::int32_t ORACLE_MAX_ITEMS = 128;
inline constexpr std::int32_t ORACLE_MAX_ROOMS = 64;
inline constexpr std::size_t ORACLE_FAILED_SLOTS_MIN = 64;
inline constexpr std::size_t ORACLE_FAILED_SLOTS_MAX = 1 << 12;
inline constexpr std::size_t ORACLE_FAILED_PROBES = 4;

// knapsack/knapsack.h. default 64, at most 64: past this many entries left, the heaviest single
// item is looked for largest first; up to this many, the last entries of a search fit the bits
// of one word.
inline constexpr std::size_t KNAPSACK_SCAN_IN_RATIO_ORDER = 64;
// knapsack/knapsack_ceiling.h. default 4096; 256 to 1 << 16: grains in the largest room of the
// coarse table of upper bounds; finer grains give tighter bounds for a larger table.
inline constexpr std::int64_t CEILING_GRAINS = 4096;
// knapsack/held_memo.h. default 16; 1 to 64: generations kept, the current one and the nodes'
// above it. default 1 << 11: answers one generation keeps, two per room class of a check; with
// one memo per kept proof, memory is RECENT_PROOFS times this.
inline constexpr std::size_t HELD_GENERATIONS = 16;
inline constexpr std::size_t HELD_ANSWERS = std::size_t{1} << 11;
// lp/pattern_weights.h. default 1 << 16; 1 << 10 to 1 << 20: entries of one row of what rooms are
// worth under the LP's weights; larger rooms are bounded by the fractional knapsack instead.
inline constexpr std::size_t WEIGHTS_ROW_MAX = std::size_t{1} << 16;

}  // namespace knobs

}  // namespace binpack
