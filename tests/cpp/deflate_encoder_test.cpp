// Our deflate compressor: every piece inflates back to its bytes, ends as asked, and stays
// within its size bound; pieces join into one zlib stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/adler32.h"
#include "codec/deflate.h"
#include "codec/deflate_encoder.h"

namespace corvane::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw inflate of `z` with zlib, which also rejects any malformed block or code. Returns the
// bytes and whether the final block was reached.
std::pair<Bytes, bool> raw_inflate(const Bytes& z, std::size_t expected) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  Bytes out(expected + 64);
  zs.next_in = const_cast<Bytef*>(z.data());
  zs.avail_in = static_cast<uInt>(z.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_SYNC_FLUSH);
  EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END) << rc << (zs.msg ? zs.msg : "");
  EXPECT_EQ(zs.avail_in, 0u) << "bytes left after the data";
  out.resize(out.size() - zs.avail_out);
  inflateEnd(&zs);
  return {out, rc == Z_STREAM_END};
}

// Bytes built from a recipe of stretches: runs of one value, noise, copies from earlier.
struct Recipe {
  std::string name;
  Bytes bytes;
};

Bytes run(std::size_t n, std::uint8_t v) {
  return Bytes(n, v);
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& v : out) v = static_cast<std::uint8_t>(rng());
  return out;
}

// Seeded mixes of runs (of lengths around the thresholds and the longest copy), noise, small
// alphabets and repeats from up to a window back.
Bytes mix(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out;
  const std::size_t run_lengths[] = {1, 2, 3, 15, 16, 17, 257, 258, 259, 260, 261, 516, 40000};
  while (out.size() < n) {
    switch (rng() % 5) {
      case 0: {
        const std::size_t len = run_lengths[rng() % std::size(run_lengths)];
        out.insert(out.end(), len, static_cast<std::uint8_t>(rng() % 3 ? 0 : rng()));
        break;
      }
      case 1:
        for (std::size_t k = rng() % 300; k > 0; --k)
          out.push_back(static_cast<std::uint8_t>(rng()));
        break;
      case 2:
        for (std::size_t k = rng() % 2000; k > 0; --k)
          out.push_back(static_cast<std::uint8_t>(rng() % 4));
        break;
      default:
        if (!out.empty()) {
          const std::size_t dist = 1 + rng() % std::min<std::size_t>(out.size(), 40000);
          for (std::size_t k = rng() % 600; k > 0; --k) out.push_back(out[out.size() - dist]);
        }
    }
  }
  out.resize(n);
  return out;
}

std::vector<Recipe> recipes() {
  std::vector<Recipe> r = {
      {"empty", {}},
      {"one byte", {7}},
      {"three bytes", {1, 2, 3}},
      {"all zero", run(262144, 0)},
      {"one more than a piece", run(262145, 0)},
      {"uniform non-zero", run(100000, 200)},
      {"noise", noise(200000, 1)},
      {"noise too short for a copy", noise(3, 2)},
      // Each row: a type byte, then zeros, as a blank page filters.
      {"blank page rows",
       [] {
         Bytes b;
         for (int r = 0; r < 60; ++r) {
           b.push_back(2);
           b.insert(b.end(), 5120, 0);
         }
         return b;
       }()},
      // A ramp repeats its step pattern: copies at short distances, no runs.
      {"gradient",
       [] {
         Bytes b;
         for (int i = 0; i < 50000; ++i) b.push_back(static_cast<std::uint8_t>(i / 7));
         return b;
       }()},
      // More copies of length 258 than one block holds symbols.
      {"runs over several blocks",
       [] {
         Bytes b;
         for (int k = 0; k < 20000; ++k) {
           b.push_back(static_cast<std::uint8_t>(k));
           b.insert(b.end(), 258, 9);
         }
         return b;
       }()},
  };
  // Runs just under, at and over the length that skips the search, and around 258, after a
  // byte of another value.
  for (std::size_t len : {14, 15, 16, 17, 18, 257, 258, 259, 260, 261, 262}) {
    r.push_back(
        {"run of " + std::to_string(len), cat({noise(40, len), run(len, 0), noise(40, len + 1)})});
  }
  // Larger than the output buffer a thread keeps.
  r.push_back({"a piece over a mebibyte", mix(1100000, 99)});
  for (unsigned seed = 0; seed < 40; ++seed) {
    r.push_back({"mix " + std::to_string(seed), mix(seed < 30 ? 1 + seed * 997 : 300000, seed)});
  }
  return r;
}

TEST(deflate_encoder_test, pieces_inflate_to_their_bytes_and_end_as_asked) {
  for (const Recipe& r : recipes()) {
    for (PieceEnd end : {PieceEnd::Sync, PieceEnd::Final}) {
      Bytes z;
      deflate_piece(r.bytes.data(), r.bytes.size(), end, z);
      EXPECT_LE(z.size(), r.bytes.size() + r.bytes.size() / 64 + 128) << r.name;
      const auto [back, final] = raw_inflate(z, r.bytes.size());
      EXPECT_EQ(back, r.bytes) << r.name;
      EXPECT_EQ(final, end == PieceEnd::Final) << r.name;
      if (end == PieceEnd::Sync) {
        ASSERT_GE(z.size(), 4u);
        EXPECT_EQ(Bytes(z.end() - 4, z.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF})) << r.name;
      }
      Bytes again;
      deflate_piece(r.bytes.data(), r.bytes.size(), end, again);
      EXPECT_EQ(again, z) << r.name << ": not deterministic";
    }
  }
}

// Runs and noise cost what they should: a blank piece almost nothing, noise little more than
// the stored blocks' headers (a Huffman code of noise would add about one percent).
TEST(deflate_encoder_test, sizes_of_runs_and_noise) {
  const Bytes zeros = run(262144, 0), rnd = noise(262144, 9);
  Bytes z;
  deflate_piece(zeros.data(), zeros.size(), PieceEnd::Final, z);
  EXPECT_LT(z.size(), 300u);
  z.clear();
  deflate_piece(rnd.data(), rnd.size(), PieceEnd::Final, z);
  EXPECT_LE(z.size(), rnd.size() + rnd.size() / 2000 + 16);
}

// Pieces cut at any size, joined with one header and the combined checksum, are one zlib
// stream: zlib checks the blocks, the sync markers between pieces and the Adler-32.
TEST(deflate_encoder_test, pieces_join_into_one_zlib_stream) {
  const Bytes data = mix(600000, 77);
  for (std::size_t piece : {262144u, 65536u, 1000u}) {
    for (std::size_t size : {piece, piece + 1, 3 * piece - 1, std::size_t{600000}}) {
      std::vector<DeflatedPiece> pieces;
      for (std::size_t at = 0; at < size; at += piece) {
        DeflatedPiece p;
        p.length = std::min(piece, size - at);
        p.adler = adler32_update(1, data.data() + at, p.length);
        deflate_piece(data.data() + at, p.length,
                      at + piece >= size ? PieceEnd::Final : PieceEnd::Sync, p.data);
        pieces.push_back(std::move(p));
      }
      const Bytes z = join_zlib(pieces);
      Bytes back(size + 1);
      uLongf len = static_cast<uLongf>(back.size());
      ASSERT_EQ(uncompress(back.data(), &len, z.data(), static_cast<uLong>(z.size())), Z_OK)
          << size << " bytes in pieces of " << piece;
      back.resize(len);
      EXPECT_TRUE(back == Bytes(data.begin(), data.begin() + size)) << size;
    }
  }
}

}  // namespace
}  // namespace corvane::codec
