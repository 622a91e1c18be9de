// The static evaluation: known answers, the record's by-products against a brute-force
// recomputation, colour symmetry over random positions, the two population-count variants,
// the cache and the gain table, and the per-piece terms on small fixtures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/weights.h"
#include "platform/cpu.h"
#include "position_fen.h"
#include "search/move_tests.h"
#include "search/ordering_tables.h"

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
constexpr u64 bit(const char* name) { return square_bit(sq(name)); }

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The same position with colours swapped and the board turned upside down.
std::string flip_fen(const std::string& fen) {
  const std::size_t space = fen.find(' ');
  std::vector<std::string> ranks;
  std::string rank;
  for (char c : fen.substr(0, space)) {
    if (c == '/') {
      ranks.push_back(rank);
      rank.clear();
    } else {
      rank += char(
          std::isalpha(static_cast<unsigned char>(c))
              ? (std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c))
              : c);
    }
  }
  ranks.push_back(rank);
  std::string out;
  for (std::size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
  std::string rest = fen.substr(space + 1);
  const char side = rest[0] == 'w' ? 'b' : 'w';
  rest = rest.substr(2);
  const std::size_t rights_end = rest.find(' ');
  std::string rights;
  for (char c : rest.substr(0, rights_end))
    rights += c == '-' ? '-'
                       : char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                          : std::toupper(c));
  std::string tail = rest.substr(rights_end + 1);
  if (tail[0] != '-') tail[1] = char('1' + ('8' - tail[1]));
  return out + " " + side + " " + rights + " " + tail;
}

u64 flip(u64 set) { return __builtin_bswap64(set); }

// Attack sets recomputed from the board with the slow ray walk.
u64 brute_attacks(int colour) {
  const u64 occupancy = board.piece_bitboards[WHITE] | board.piece_bitboards[BLACK];
  u64 a = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = board.squares[s];
    if (code == EMPTY || color_of(code) != colour) continue;
    switch (code & ~1) {
      case WHITE_PAWN:
        a |= PAWN_ATTACKS[colour][s];
        break;
      case WHITE_KNIGHT:
        a |= KNIGHT_ATTACKS[s];
        break;
      case WHITE_LIGHT_BISHOP:
      case WHITE_DARK_BISHOP:
        a |= bishop_attacks_slow(s, occupancy);
        break;
      case WHITE_ROOK:
        a |= rook_attacks_slow(s, occupancy);
        break;
      case WHITE_QUEEN:
        a |= bishop_attacks_slow(s, occupancy) | rook_attacks_slow(s, occupancy);
        break;
      case WHITE_KING:
        a |= KING_ATTACKS[s];
        break;
    }
  }
  return a;
}

// Lone units between a slider of `colour` and the enemy king, by walking the squares.
u64 brute_blockers(int colour) {
  const int king = lsb(board.piece_bitboards[piece_of(WHITE_KING, colour ^ 1)]);
  u64 blockers = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = board.squares[s];
    if (code == EMPTY || color_of(code) != colour) continue;
    const int kind = code & ~1;
    const bool diagonal_mover =
        kind == WHITE_LIGHT_BISHOP || kind == WHITE_DARK_BISHOP || kind == WHITE_QUEEN;
    const bool straight_mover = kind == WHITE_ROOK || kind == WHITE_QUEEN;
    const int df = file_of(king) - file_of(s), dr = rank_of(king) - rank_of(s);
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = df == dr || df == -dr;
    if (!((straight && straight_mover) || (diagonal && diagonal_mover))) continue;
    const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
    int count = 0, last = -1;
    for (int t = s + step; t != king; t += step)
      if (board.squares[t] != EMPTY) {
        ++count;
        last = t;
      }
    if (count == 1) blockers |= square_bit(last);
  }
  return blockers;
}

// Random placements: kings apart, a few of each kind (sometimes beyond the table's ranges),
// pawns off the edge ranks; set_position_fen refuses the side not to move in check.
std::string random_fen(std::mt19937& rng) {
  for (;;) {
    char squares[64];
    std::memset(squares, 0, sizeof squares);
    auto pick = [&](int lo, int hi) {
      return int(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    auto place = [&](char piece, int rank_lo, int rank_hi, int colour_parity) {
      for (int tries = 0; tries < 100; ++tries) {
        const int s = pick(rank_lo * 8, rank_hi * 8 + 7);
        if (squares[s]) continue;
        if (colour_parity >= 0 && ((file_of(s) + rank_of(s)) & 1) != colour_parity) continue;
        squares[s] = piece;
        return;
      }
    };
    const int wk = pick(0, 63);
    int bk;
    do bk = pick(0, 63);
    while (KING_ATTACKS[wk] & square_bit(bk) || bk == wk);
    squares[wk] = 'K';
    squares[bk] = 'k';
    const int density = pick(0, 3);
    for (int side = 0; side < 2; ++side) {
      auto letter = [&](char c) { return side ? char(std::tolower(c)) : c; };
      const int pawns = pick(0, 2 + 2 * density);
      for (int i = 0; i < pawns && i < 8; ++i) place(letter('P'), 1, 6, -1);
      const int knights = pick(0, density) + (pick(0, 40) == 0 ? 3 : 0);
      for (int i = 0; i < knights && i < 3; ++i) place(letter('N'), 0, 7, -1);
      if (pick(0, 3) < density + 1) place(letter('B'), 0, 7, 1);
      if (pick(0, 3) < density + 1) place(letter('B'), 0, 7, 0);
      for (int i = pick(0, density < 2 ? density : 2); i > 0; --i) place(letter('R'), 0, 7, -1);
      for (int i = pick(0, density > 1 ? 1 : 0) + (pick(0, 5) == 0); i > 0; --i)
        place(letter('Q'), 0, 7, -1);
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
      int empty = 0;
      for (int f = 0; f < 8; ++f) {
        const char c = squares[r * 8 + f];
        if (!c) {
          ++empty;
          continue;
        }
        if (empty) fen += char('0' + empty);
        empty = 0;
        fen += c;
      }
      if (empty) fen += char('0' + empty);
      if (r) fen += '/';
    }
    fen += pick(0, 1) ? " w " : " b ";
    fen += pick(0, 3) == 0 ? "KQkq" : "-";
    fen += " - 0 1";
    FenSetup setup;
    if (parse_fen(fen.c_str(), &setup)) return fen;
  }
}

// The legal moves of the current (evaluated) position, from the engine's own generators.
template <int Us>
std::vector<Move> legal_moves() {
  StateRecord* st = current_state;
  std::vector<Move> moves;
  MoveListEntry* end;
  if (st->attacks[Us ^ 1] & board.piece_bitboards[piece_of(WHITE_KING, Us)]) {
    st->capture_targets = ~u64(0);
    end = generate_evasions<Us>(st->move_list);
  } else {
    st->capture_targets = board.piece_bitboards[Us ^ 1];
    end = generate_captures<Us>(st->move_list);
    end = generate_quiets<Us>(end);
  }
  for (MoveListEntry* e = st->move_list; e < end; ++e)
    if (move_is_legal<Us>(entry_move(*e))) moves.push_back(entry_move(*e));
  return moves;
}

// Positions along random games from the start position.
std::vector<std::string> random_game_fens(std::mt19937& rng, int games, int plies) {
  std::vector<std::string> fens;
  for (int g = 0; g < games; ++g) {
    if (!set_position_fen(START_FEN)) return fens;
    for (int ply = 0; ply < plies; ++ply) {
      evaluate_position<false>();
      const std::vector<Move> moves =
          current_state->side_to_move == WHITE ? legal_moves<WHITE>() : legal_moves<BLACK>();
      if (moves.empty()) break;
      fens.push_back(current_position_fen());
      make_move_any(moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng)]);
    }
  }
  return fens;
}

// The storm's documented tie-break: of two lever pawns on one rank the higher square is taken
// for either colour, so the shelter of a king need not mirror when such a pair faces one of its
// three shelter files.
bool storm_tie_on_shelter_files() {
  const u64* bb = board.piece_bitboards;
  for (int us = 0; us < 2; ++us) {
    const u64 own = bb[piece_of(WHITE_PAWN, us)], enemy = bb[piece_of(WHITE_PAWN, us ^ 1)];
    const int kf = file_of(lsb(bb[piece_of(WHITE_KING, us)]));
    const int first = kf <= 3 ? (kf > 0 ? kf - 1 : 0) : (kf < 7 ? kf + 1 : 7);
    for (int row = 0; row < 3; ++row) {
      const int f = kf <= 3 ? first + row : first - row;
      const u64 file_pawns = enemy & FILE_MASKS[f];
      if (!file_pawns) continue;
      const int s = us == WHITE ? lsb(file_pawns) : msb(file_pawns);
      const u64 levers = own & ADJACENT_FILES[f] &
                         (us == WHITE ? RANKS_BELOW[rank_of(s)] : RANKS_ABOVE[rank_of(s)]);
      if (!levers) continue;
      const int q = us == WHITE ? msb(levers) : lsb(levers);
      if (more_than_one(levers & RANK_MASKS[rank_of(q)])) return true;
    }
  }
  return false;
}

// The endgame rules' documented picks: among several pieces or pawns of one kind they take the
// same extreme square in both colours' versions.
bool endgame_pick_possible() {
  const StateRecord* st = current_state;
  if (st->material_index & MATERIAL_OVERFLOW) return false;
  if (!(MATERIAL_TABLE[st->material_index].flags &
        (MATERIAL_FLAG_WHITE_ENDGAME | MATERIAL_FLAG_BLACK_ENDGAME)))
    return false;
  for (int code = WHITE_PAWN; code < WHITE_KING; ++code)
    if (more_than_one(board.piece_bitboards[code])) return true;
  return false;
}

class Evaluation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detect_cpu_features();
    init_tables();
  }

  static void setup(const std::string& fen) {
    const char* reason = nullptr;
    ASSERT_TRUE(set_position_fen(fen.c_str(), &reason)) << fen << ": " << (reason ? reason : "");
  }

  // The root's evaluation (side to move's view), afresh.
  static int eval_of(const std::string& fen, int fifty = 0) {
    setup(fen);
    current_state->fifty_counter = u8(fifty);
    evaluate_position<false>();
    return current_state->eval;
  }
};

TEST_F(Evaluation, StartPositionIsZeroForEitherSide) {
  EXPECT_EQ(eval_of(START_FEN), 0);
  EXPECT_EQ(current_state->pst_score, 0);
  EXPECT_EQ(eval_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
  // The piece-square builder leaves the current record consistent with its tables.
  setup(START_FEN);
  current_state->pst_score = 12345;
  build_piece_square_tables();
  EXPECT_EQ(current_state->pst_score, 0);
}

// Checks one position's record against the brute-force maps and its mirror; returns whether
// the scores were compared (they are not where a documented tie-break is not mirrored).
bool check_outputs_and_mirror(const std::string& fen) {
  const char* reason = nullptr;
  EXPECT_TRUE(set_position_fen(fen.c_str(), &reason)) << fen << ": " << (reason ? reason : "");
  evaluate_position<false>();
  const StateRecord a = *current_state;
  EXPECT_EQ(a.eval_key, a.key);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(a.attacks[c], brute_attacks(c)) << fen << " colour " << c;
    EXPECT_EQ(a.slider_blockers[c], brute_blockers(c)) << fen << " colour " << c;
    // Undefended units under attack are always threatened.
    const u64 loose = board.piece_bitboards[c] & a.attacks[c ^ 1] & ~a.attacks[c];
    EXPECT_EQ(a.threatened_pieces & loose, loose) << fen;
  }
  const bool tie = storm_tie_on_shelter_files();
  const bool endgame_pick = endgame_pick_possible();
  const PawnEntry pa = *pawn_hash_slot(a.pawn_key);

  const std::string flipped = flip_fen(fen);
  EXPECT_TRUE(set_position_fen(flipped.c_str())) << flipped;
  evaluate_position<false>();
  const StateRecord& b = *current_state;
  const PawnEntry& pb = *pawn_hash_slot(b.pawn_key);
  EXPECT_EQ(pa.score, -pb.score) << fen;
  const bool shelters_mirror =
      pa.shelter[WHITE] == pb.shelter[BLACK] && pa.shelter[BLACK] == pb.shelter[WHITE];
  EXPECT_TRUE(shelters_mirror || tie) << fen;
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(pa.passer_files[c], pb.passer_files[c ^ 1]) << fen;
    EXPECT_EQ(pa.draw_factor[c], pb.draw_factor[c ^ 1]) << fen;
  }
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(flip(a.attacks[c]), b.attacks[c ^ 1]) << fen;
    EXPECT_EQ(flip(a.pawn_attacks[c]), b.pawn_attacks[c ^ 1]) << fen;
    EXPECT_EQ(flip(a.slider_blockers[c]), b.slider_blockers[c ^ 1]) << fen;
  }
  EXPECT_EQ(flip(a.passers), b.passers) << fen;
  EXPECT_EQ(flip(a.threatened_pieces), b.threatened_pieces) << fen;
  if (!shelters_mirror || endgame_pick) return false;
  EXPECT_EQ(a.eval, b.eval) << fen << " against " << flipped;
  return true;
}

TEST_F(Evaluation, RandomPlacementsMatchBruteForceAndMirror) {
  std::mt19937 rng(20240607);
  int compared = 0;
  for (int n = 0; n < 1000; ++n) compared += check_outputs_and_mirror(random_fen(rng));
  EXPECT_GT(compared, 600);
}

TEST_F(Evaluation, RandomGamesMatchBruteForceAndMirror) {
  std::mt19937 rng(4711);
  const std::vector<std::string> fens = random_game_fens(rng, 12, 100);
  ASSERT_GT(fens.size(), 600u);
  int compared = 0;
  for (const std::string& fen : fens) compared += check_outputs_and_mirror(fen);
  EXPECT_GT(compared, int(fens.size()) * 3 / 4);
}

TEST_F(Evaluation, PopcountVariantsGiveIdenticalRecords) {
  if (!cpu_has_popcnt) GTEST_SKIP() << "no POPCNT on this processor";
  std::mt19937 rng(77);
  std::vector<std::string> fens = random_game_fens(rng, 4, 100);
  for (int n = 0; n < 200; ++n) fens.push_back(random_fen(rng));
  for (const std::string& fen : fens) {
    setup(fen);
    // Both variants start from a pawn-hash miss.
    PawnEntry* slot = pawn_hash_slot(current_state->pawn_key);
    slot->key = ~current_state->pawn_key;
    evaluate_position<false>();
    const StateRecord soft = *current_state;
    const PawnEntry soft_entry = *slot;
    current_state->eval_key = 0;
    slot->key = ~current_state->pawn_key;
    evaluate_position<true>();
    EXPECT_EQ(std::memcmp(&soft, current_state, offsetof(StateRecord, move_list)), 0) << fen;
    EXPECT_EQ(soft_entry.key, slot->key) << fen;
    EXPECT_EQ(soft_entry.score, slot->score) << fen;
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(soft_entry.shelter[c], slot->shelter[c]) << fen;
      EXPECT_EQ(soft_entry.passer_files[c], slot->passer_files[c]) << fen;
      EXPECT_EQ(soft_entry.draw_factor[c], slot->draw_factor[c]) << fen;
    }
  }
}

TEST_F(Evaluation, LoneBlockersAreRecordedWhateverTheyScore) {
  struct Case {
    const char* fen;
    u64 white, black;
  };
  const Case cases[] = {
      // Enemy pawn in front of the rook: scores 0, still recorded.
      {"4k3/8/8/4p3/8/8/8/4RK2 w - - 0 1", bit("e5"), 0},
      // Own pawn whose square in front is taken: scores 0, still recorded.
      {"8/8/6k1/8/3p4/3P4/8/1B2K3 w - - 0 1", bit("d3"), 0},
      // A pinned enemy knight, and a White knight pinned by a Black bishop.
      {"4k3/8/8/4n3/1b6/2N5/8/4RK2 w - - 0 1", bit("e5"), 0},
      {"4k3/8/8/8/1b6/2N5/8/4K3 w - - 0 1", 0, bit("c3")},
      // Two units on the line: no blocker.
      {"4k3/4p3/8/4n3/8/8/8/4RK2 w - - 0 1", 0, 0},
      // The own king between a queen and the enemy king.
      {"8/8/8/8/8/8/8/Q1K4k w - - 0 1", bit("c1"), 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    evaluate_position<false>();
    EXPECT_EQ(current_state->slider_blockers[WHITE], c.white) << c.fen;
    EXPECT_EQ(current_state->slider_blockers[BLACK], c.black) << c.fen;
  }
}

TEST_F(Evaluation, SecondCallOnTheSameRecordChangesNothing) {
  setup(START_FEN);
  evaluate_position<false>();
  make_move<WHITE>(make_move_code(sq("g1"), sq("f3")));
  i16& gain = gain_table[WHITE_KNIGHT][(sq("g1") << 6) | sq("f3")];
  gain = 30000;
  evaluate_position<false>();
  EXPECT_EQ(gain, 29999);
  const i16 eval = current_state->eval;
  current_state->eval = i16(eval + 1);
  evaluate_position<false>();
  EXPECT_EQ(current_state->eval, eval + 1);
  EXPECT_EQ(gain, 29999);

  // A record whose key was cleared (as after a null move) is evaluated again: the mover's gain
  // is the fall of the score from its own point of view.
  current_state->eval_key = 0;
  gain = -30000;
  evaluate_position<false>();
  EXPECT_EQ(current_state->eval, eval);
  EXPECT_EQ(gain, -(state_stack[0].eval + eval));
  unmake_move<WHITE>(make_move_code(sq("g1"), sq("f3")));
  gain = 0;
}

TEST_F(Evaluation, NullMoveRecordIsEvaluatedAfresh) {
  setup("r3k2r/ppp2ppp/2n5/3q4/3P4/2N5/PPP2PPP/R3K2R w KQkq - 0 1");
  evaluate_position<false>();
  make_null_move();
  current_state->eval = 12345;
  evaluate_position<false>();
  const int after_null = current_state->eval;
  EXPECT_NE(after_null, 12345);
  unmake_null_move();
  EXPECT_EQ(after_null, eval_of("r3k2r/ppp2ppp/2n5/3q4/3P4/2N5/PPP2PPP/R3K2R b KQkq - 0 1"));
}

TEST_F(Evaluation, GainTableLearnsOnlyFromQuietMoves) {
  struct Case {
    const char* fen;
    Move move;
    int piece;
    bool learns;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", make_move_code(sq("e4"), sq("d5")), WHITE_PAWN, false},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move_code(sq("e5"), sq("d6"), MOVE_EN_PASSANT),
       WHITE_PAWN, false},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", make_move_code(sq("a7"), sq("a8"), MOVE_PROMOTION_QUEEN),
       WHITE_PAWN, false},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_move_code(sq("e1"), sq("g1"), MOVE_CASTLING),
       WHITE_KING, true},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_move_code(sq("h1"), sq("h5")), WHITE_ROOK, true},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    evaluate_position<false>();
    i16& gain = gain_table[c.piece][c.move & 0xfff];
    gain = 777;
    make_move<WHITE>(c.move);
    evaluate_position<false>();
    const int expected = c.learns ? 776 : 777;
    EXPECT_EQ(gain, expected) << c.fen;
    unmake_move<WHITE>(c.move);
    gain = 0;
  }

  // The root record never learns, whatever its last move says.
  setup(START_FEN);
  current_state->last_move = make_move_code(sq("g1"), sq("f3"));
  current_state->moved_piece = WHITE_KNIGHT;
  i16& gain = gain_table[WHITE_KNIGHT][(sq("g1") << 6) | sq("f3")];
  gain = 777;
  evaluate_position<false>();
  EXPECT_EQ(gain, 777);
  gain = 0;
}

TEST_F(Evaluation, FiftyMoveCounterHalvesFromFifty) {
  // Eight pawn files (no damping) and a scale of 32: the halving is exact.
  const char* fen = "r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const int full = eval_of(fen);
  ASSERT_GT(full, 100);
  EXPECT_EQ(eval_of(fen, 49), full);
  EXPECT_EQ(eval_of(fen, 50), full / 2);
  EXPECT_EQ(eval_of(fen, 120), full / 2);
}

TEST_F(Evaluation, MaterialOutsideTheTableTakesTheFallback) {
  // Three White knights and a pawn on one file: no halving, no damping, no scaling.
  const char* fen = "4k3/8/8/8/8/P7/8/1NNNK3 w - - 0 1";
  const int fresh = eval_of(fen);
  EXPECT_TRUE(current_state->material_index & MATERIAL_OVERFLOW);
  EXPECT_EQ(eval_of(fen, 50), fresh);
  EXPECT_EQ(current_state->attacks[WHITE], brute_attacks(WHITE));
  EXPECT_EQ(current_state->attacks[BLACK], brute_attacks(BLACK));
  // Black to move sees the negated score.
  EXPECT_EQ(eval_of("4k3/8/8/8/8/P7/8/1NNNK3 b - - 0 1"), -fresh);
  // The knights count 325 each in both halves.
  EXPECT_GT(fresh, 700);
}

TEST_F(Evaluation, HandComputedRookEndings) {
  // King and rook against king, phase 0, so only endgame halves count. Material entry 516
  // (524 minus 811 / 100 of imbalance), scale 32, no pawns (shelters 173, no damping).
  // Rook a1: piece-square -15, ten counted squares 33, own king cover -1, open file 7, rank 8
  // reached 1: 25 in all.
  EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 516 + 25);
  EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/R3K3 b - - 0 1"), -(516 + 25));
  // Rook d7, next to the Black king and undefended: piece-square 4, fourteen squares 44, own
  // king cover -1, open file 7, rank 8 reached 1, seventh rank 1 + 6, hanging -11.
  EXPECT_EQ(eval_of("4k3/3R4/8/8/8/8/8/4K3 w - - 0 1"), 516 + 4 + 44 - 1 + 7 + 1 + 7 - 11);
  EXPECT_EQ(current_state->threatened_pieces, bit("d7"));
}

TEST_F(Evaluation, HangingKingInCheck) {
  setup("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  evaluate_position<false>();
  EXPECT_TRUE(current_state->threatened_pieces & bit("e1"));
  EXPECT_TRUE(current_state->attacks[BLACK] & bit("e1"));
}

// One kind's terms in isolation: the position is evaluated, then the kind's function runs on
// a fresh context and a copy of the record, so its score and outputs can be read alone.
struct KindProbe {
  PackedScore score;
  StateRecord record;
  i32 tally_count;
};

KindProbe probe(void (*terms)(EvalContext&, StateRecord*), int us) {
  evaluate_position<false>();
  const StateRecord* st = current_state;
  const u64* bb = board.piece_bitboards;
  EvalContext ctx{};
  ctx.king_square[WHITE] = lsb(bb[WHITE_KING]);
  ctx.king_square[BLACK] = lsb(bb[BLACK_KING]);
  ctx.occupancy = bb[WHITE] | bb[BLACK];
  for (int c = 0; c < 2; ++c) {
    ctx.king_zone[c] =
        KING_ATTACKS[ctx.king_square[c]] & (~st->pawn_attacks[c] | st->pawn_attacks[c ^ 1]);
    ctx.mobility_area[c] =
        ~(bb[piece_of(WHITE_PAWN, c)] | bb[piece_of(WHITE_KING, c)] | st->pawn_attacks[c ^ 1]);
  }
  ctx.pawn_entry = pawn_hash_slot(st->pawn_key);
  KindProbe p;
  p.record = *st;
  p.record.slider_blockers[0] = p.record.slider_blockers[1] = 0;
  p.record.threatened_pieces = 0;
  p.record.passers = 0;
  terms(ctx, &p.record);
  p.score = us == WHITE ? ctx.score : -ctx.score;
  p.tally_count = ctx.tally_count[us];
  return p;
}

::testing::AssertionResult is_pair(PackedScore s, int opening, int endgame) {
  if (s.opening() == opening && s.endgame() == endgame) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << s.opening() << ", " << s.endgame()
                                       << ") instead of (" << opening << ", " << endgame << ")";
}

TEST_F(Evaluation, BishopXrayThroughKnightAndBishop) {
  setup("4k3/8/2n5/8/B7/8/8/K7 w - - 0 1");
  const KindProbe knight = probe(evaluate_bishops<WHITE, false>, WHITE);
  EXPECT_EQ(knight.record.slider_blockers[WHITE], bit("c6"));
  setup("4k3/8/2b5/8/B7/8/8/K7 w - - 0 1");
  const KindProbe bishop = probe(evaluate_bishops<WHITE, false>, WHITE);
  EXPECT_EQ(bishop.record.slider_blockers[WHITE], bit("c6"));
  // Mobility is the same; the knight adds the x-ray (-1, 80) and the loose-knight (27, 34).
  EXPECT_TRUE(is_pair(bishop.score, MOBILITY[1][5].opening(), MOBILITY[1][5].endgame()));
  EXPECT_TRUE(is_pair(knight.score - bishop.score, 26, 114));
}

TEST_F(Evaluation, RookFileBonusCountsTwiceWithHeavyPieceBehind) {
  // Open file (8, 0) + (10, 7), e = (0, 1) for reaching rank 8, own king zone (0, -1).
  setup("k7/8/8/8/8/8/4R3/3Q3K w - - 0 1");
  const KindProbe single = probe(evaluate_rooks<WHITE, false>, WHITE);
  EXPECT_TRUE(is_pair(single.score - MOBILITY[2][14], 18, 7));
  setup("k7/8/8/8/8/8/4R3/4Q2K w - - 0 1");
  const KindProbe doubled = probe(evaluate_rooks<WHITE, false>, WHITE);
  EXPECT_TRUE(is_pair(doubled.score - single.score, 0, 1));
}

TEST_F(Evaluation, KnightOutpost) {
  // e5 defended by d4: (10, 3) + (12, 0) on top of eight counted squares.
  setup("4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1");
  const KindProbe outpost = probe(evaluate_knights<WHITE, false>, WHITE);
  EXPECT_TRUE(is_pair(outpost.score, 48 + 22, 12 + 3));
  EXPECT_EQ(outpost.tally_count, 1);
  // A Black pawn on d7 can chase it: no outpost (it costs c6 and adds a loose pawn (0, 5)).
  setup("4k3/3p4/8/4N3/3P4/8/8/4K3 w - - 0 1");
  const KindProbe chased = probe(evaluate_knights<WHITE, false>, WHITE);
  EXPECT_TRUE(is_pair(chased.score, MOBILITY[0][7].opening(), MOBILITY[0][7].endgame() + 5));
}

TEST_F(Evaluation, PassedPawnTerms) {
  // A passer on the third rank is listed but scores nothing.
  setup("4k3/8/8/8/8/P7/8/4K3 w - - 0 1");
  const KindProbe low = probe(evaluate_passed_pawns<WHITE, false>, WHITE);
  EXPECT_EQ(low.record.passers, bit("a3"));
  EXPECT_EQ(low.score.value, 0);

  // An enemy piece on the path leaves only the free stop square and the seventh-rank terms
  // ((0, -17) for the enemy's lone minor piece).
  setup("n3k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  const KindProbe blocked = probe(evaluate_passed_pawns<WHITE, false>, WHITE);
  EXPECT_EQ(blocked.record.passers, bit("a7"));
  EXPECT_TRUE(is_pair(blocked.score, 0, -17));

  // A free path far from the Black king: stop square, nothing ahead, free path.
  setup("3k4/P7/8/8/8/8/8/4K3 w - - 0 1");
  const KindProbe free = probe(evaluate_passed_pawns<WHITE, false>, WHITE);
  const PackedScore expected = PASSER_STOP_FREE[6] + PASSER_NO_ENEMY_AHEAD[6] +
                               PASSER_FREE_PATH[6] + PackedScore::make(0, 0);
  // d8 is not next to a8: the Black king there is far; its lone minor test finds nothing.
  EXPECT_TRUE(is_pair(free.score, expected.opening(), expected.endgame()));
  // The Black king on b7 covers the path (no free path, no support) but stands beside the
  // queening square: (0, 5).
  setup("8/Pk6/8/8/8/8/8/4K3 w - - 0 1");
  const KindProbe guarded = probe(evaluate_passed_pawns<WHITE, false>, WHITE);
  const PackedScore near = PASSER_STOP_FREE[6] + PASSER_NO_ENEMY_AHEAD[6] + PackedScore::make(0, 5);
  EXPECT_TRUE(is_pair(guarded.score, near.opening(), near.endgame()));
}

}  // namespace
