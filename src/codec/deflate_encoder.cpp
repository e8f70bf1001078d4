// Our raw deflate compressor for one piece of a stream, tuned for filtered image rows.
//
// Filtered rows of figures are mostly long runs of one byte (rows equal to the row above turn
// into zeros, flat spans likewise) with lines and text in between. The match search is the
// classic one (hash chains over four bytes, one step of lazy evaluation, zlib's level 6
// limits), but a run is coded straight away as copies at distance 1 and only its last
// positions are indexed: indexing every position of a run is where a general compressor spends
// most of its time on such images, and it buys nothing.
#include "codec/deflate_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace corvane::codec {

namespace {

// ----------------------------------------------------------------------------
// Format tables
// ----------------------------------------------------------------------------

constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 258;
constexpr int LITLEN_CODES = 286;
constexpr int DIST_CODES = 30;
constexpr int END_OF_BLOCK = 256;

constexpr std::uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DIST_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code-length code are sent.
constexpr std::uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

std::uint16_t reverse_bits(std::uint16_t code, int bits) {
  std::uint16_t r = 0;
  for (int i = 0; i < bits; ++i) {
    r = static_cast<std::uint16_t>((r << 1) | (code & 1));
    code >>= 1;
  }
  return r;
}

// Canonical codes for code lengths, bit-reversed because deflate sends codes from their
// highest bit while the bit writer fills bytes from their lowest.
void canonical_codes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  int count[16] = {};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  int next[16] = {};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int i = 0; i < n; ++i) {
    if (lengths[i]) {
      codes[i] = reverse_bits(static_cast<std::uint16_t>(next[lengths[i]]++), lengths[i]);
    }
  }
}

struct Tables {
  std::uint8_t length_code[MAX_MATCH + 1];  // match length to length code 0..28
  std::uint8_t dist_code[512];              // see `dist_code`
  std::uint8_t fixed_litlen_len[288];
  std::uint16_t fixed_litlen_code[288];
  std::uint8_t fixed_dist_len[DIST_CODES];
  std::uint16_t fixed_dist_code[DIST_CODES];

  Tables() {
    for (int c = 0; c < 29; ++c) {
      const int last = c == 28 ? MAX_MATCH : LENGTH_BASE[c] + (1 << LENGTH_EXTRA[c]) - 1;
      for (int len = LENGTH_BASE[c]; len <= last && len <= MAX_MATCH; ++len) {
        length_code[len] = static_cast<std::uint8_t>(c);
      }
    }
    // Length 258 has a code of its own; 227 + 31 would also fit code 27.
    length_code[MAX_MATCH] = 28;
    for (int c = 0; c < DIST_CODES; ++c) {
      for (int d = DIST_BASE[c]; d < DIST_BASE[c] + (1 << DIST_EXTRA[c]); ++d) {
        if (d <= 256) dist_code[d - 1] = static_cast<std::uint8_t>(c);
        if (d > 256 && ((d - 1) & 127) == 0) dist_code[256 + ((d - 1) >> 7)] = std::uint8_t(c);
      }
    }
    for (int i = 0; i < 288; ++i) fixed_litlen_len[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    canonical_codes(fixed_litlen_len, 288, fixed_litlen_code);
    std::fill(std::begin(fixed_dist_len), std::end(fixed_dist_len), 5);
    canonical_codes(fixed_dist_len, DIST_CODES, fixed_dist_code);
  }

  // Distances above 256 share a code per 128 (the extra bits of those codes are at least 7).
  int dist_code_of(unsigned dist) const {
    return dist <= 256 ? dist_code[dist - 1] : dist_code[256 + ((dist - 1) >> 7)];
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// ----------------------------------------------------------------------------
// Huffman code lengths
// ----------------------------------------------------------------------------

// Code lengths of at most `limit` bits for `n` symbols of frequencies `freq`. At least two
// symbols get a code, so that every code is complete (some inflaters reject a single code).
void huffman_lengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
  std::fill(lengths, lengths + n, 0);
  int symbols[LITLEN_CODES + 2];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (freq[i]) symbols[m++] = i;
  }
  if (m < 2) {
    const int used = m == 1 ? symbols[0] : 0;
    lengths[used] = 1;
    lengths[used == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(symbols, symbols + m,
            [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
  // Two queues: leaves in order of weight and the inner nodes, made in order of weight too.
  std::uint64_t weight[2 * (LITLEN_CODES + 2)];
  int parent[2 * (LITLEN_CODES + 2)];
  for (int i = 0; i < m; ++i) weight[i] = freq[symbols[i]];
  int leaf = 0, inner = m;
  const auto take = [&](int next) {
    if (leaf < m && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (int next = m; next < 2 * m - 1; ++next) {
    const int a = take(next), b = take(next);
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
  }
  int depth[2 * (LITLEN_CODES + 2)];
  depth[2 * m - 2] = 0;
  for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
  int count[64] = {};
  for (int i = 0; i < m; ++i) ++count[std::min(depth[i], 63)];
  // Codes deeper than the limit are lifted to it; the code is then over-full, and each round
  // moves one code from the limit under a shorter one, which lowers the Kraft sum by one unit.
  for (int i = limit + 1; i < 64; ++i) {
    count[limit] += count[i];
    count[i] = 0;
  }
  std::uint64_t total = 0;
  for (int i = 1; i <= limit; ++i) total += static_cast<std::uint64_t>(count[i]) << (limit - i);
  while (total != (std::uint64_t{1} << limit)) {
    --count[limit];
    for (int i = limit - 1; i > 0; --i) {
      if (count[i]) {
        --count[i];
        count[i + 1] += 2;
        break;
      }
    }
    --total;
  }
  // The rarest symbols take the longest codes.
  int k = 0;
  for (int len = limit; len >= 1; --len) {
    for (int c = 0; c < count[len]; ++c) lengths[symbols[k++]] = static_cast<std::uint8_t>(len);
  }
}

// ----------------------------------------------------------------------------
// Bit output
// ----------------------------------------------------------------------------

struct BitWriter {
  std::uint8_t* out;
  std::uint64_t bits = 0;
  int count = 0;

  // Appends the low `n` bits of `value` (n at most 32).
  void put(std::uint32_t value, int n) {
    bits |= static_cast<std::uint64_t>(value) << count;
    count += n;
    if (count >= 32) {
      const auto word = static_cast<std::uint32_t>(bits);
      out[0] = static_cast<std::uint8_t>(word);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word >> 16);
      out[3] = static_cast<std::uint8_t>(word >> 24);
      out += 4;
      bits >>= 32;
      count -= 32;
    }
  }

  // Pads with zero bits to a byte boundary and writes the pending bytes out.
  void align() {
    while (count > 0) {
      *out++ = static_cast<std::uint8_t>(bits);
      bits >>= 8;
      count = count > 8 ? count - 8 : 0;
    }
    bits = 0;
  }
};

// ----------------------------------------------------------------------------
// Blocks
// ----------------------------------------------------------------------------

// A token is a literal byte (below 256) or a match, distance << 16 | length.
inline std::uint32_t match_token(unsigned length, unsigned dist) {
  return (dist << 16) | length;
}

// The largest stored block.
constexpr std::size_t STORED_MAX = 65535;

void write_stored(BitWriter& w, const std::uint8_t* raw, std::size_t size, bool final) {
  do {
    const std::size_t n = std::min(size, STORED_MAX);
    size -= n;
    w.put(final && size == 0 ? 1 : 0, 3);
    w.align();
    const auto len = static_cast<std::uint16_t>(n);
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
        static_cast<std::uint8_t>(~len), static_cast<std::uint8_t>(~len >> 8)};
    std::memcpy(w.out, header, 4);
    std::memcpy(w.out + 4, raw, n);
    w.out += 4 + n;
    raw += n;
  } while (size > 0);
}

void write_tokens(BitWriter& w, const std::uint32_t* tokens, std::size_t n,
                  const std::uint8_t* ll_len, const std::uint16_t* ll_code,
                  const std::uint8_t* d_len, const std::uint16_t* d_code) {
  const Tables& t = tables();
  // Every length's code followed by its extra bits, so that a copy takes two writes.
  std::uint32_t length_bits[MAX_MATCH + 1];
  std::uint8_t length_count[MAX_MATCH + 1];
  for (int length = MIN_MATCH; length <= MAX_MATCH; ++length) {
    const int lc = t.length_code[length];
    const int bits = ll_len[257 + lc];
    length_bits[length] = ll_code[257 + lc] | (std::uint32_t(length - LENGTH_BASE[lc]) << bits);
    length_count[length] = static_cast<std::uint8_t>(bits + LENGTH_EXTRA[lc]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t token = tokens[k];
    if (token < 256) {
      w.put(ll_code[token], ll_len[token]);
      continue;
    }
    const unsigned length = token & 0xFFFF, dist = token >> 16;
    w.put(length_bits[length], length_count[length]);
    const int dc = t.dist_code_of(dist);
    w.put(d_code[dc] | ((dist - DIST_BASE[dc]) << d_len[dc]), d_len[dc] + DIST_EXTRA[dc]);
  }
  w.put(ll_code[END_OF_BLOCK], ll_len[END_OF_BLOCK]);
}

// Writes the tokens of `raw` as whichever of a dynamic, fixed or stored block is smallest.
void write_block(BitWriter& w, const std::uint32_t* tokens, std::size_t n, const std::uint8_t* raw,
                 std::size_t raw_size, bool final) {
  const Tables& t = tables();
  std::uint32_t ll_freq[LITLEN_CODES] = {}, d_freq[DIST_CODES] = {};
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t token = tokens[k];
    if (token < 256) {
      ++ll_freq[token];
    } else {
      ++ll_freq[257 + t.length_code[token & 0xFFFF]];
      ++d_freq[t.dist_code_of(token >> 16)];
    }
  }
  ll_freq[END_OF_BLOCK] = 1;

  std::uint8_t ll_len[LITLEN_CODES], d_len[DIST_CODES];
  huffman_lengths(ll_freq, LITLEN_CODES, 15, ll_len);
  huffman_lengths(d_freq, DIST_CODES, 15, d_len);
  int hlit = LITLEN_CODES, hdist = DIST_CODES;
  while (hlit > 257 && ll_len[hlit - 1] == 0) --hlit;
  while (hdist > 1 && d_len[hdist - 1] == 0) --hdist;

  // The code lengths, run-length coded with symbols 16 (repeat the last), 17 and 18 (zeros).
  std::uint8_t all[LITLEN_CODES + DIST_CODES];
  std::memcpy(all, ll_len, hlit);
  std::memcpy(all + hlit, d_len, hdist);
  const int total = hlit + hdist;
  std::uint8_t cl_sym[LITLEN_CODES + DIST_CODES], cl_extra[LITLEN_CODES + DIST_CODES];
  int ncl = 0;
  std::uint32_t cl_freq[19] = {};
  const auto emit = [&](int sym, int extra) {
    cl_sym[ncl] = static_cast<std::uint8_t>(sym);
    cl_extra[ncl++] = static_cast<std::uint8_t>(extra);
    ++cl_freq[sym];
  };
  for (int i = 0; i < total;) {
    const std::uint8_t v = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
      if (run >= 3) {
        emit(17, run - 3);
        run = 0;
      }
      for (; run > 0; --run) emit(0, 0);
    } else {
      emit(v, 0);
      --run;
      for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
      for (; run > 0; --run) emit(v, 0);
    }
  }
  std::uint8_t cl_len[19];
  huffman_lengths(cl_freq, 19, 7, cl_len);
  int hclen = 19;
  while (hclen > 4 && cl_len[CODE_LENGTH_ORDER[hclen - 1]] == 0) --hclen;

  // Sizes in bits of the three choices.
  std::uint64_t extra = 0, dynamic = 0, fixed = 0;
  for (int c = 0; c < 29; ++c) extra += std::uint64_t{ll_freq[257 + c]} * LENGTH_EXTRA[c];
  for (int c = 0; c < DIST_CODES; ++c) {
    extra += std::uint64_t{d_freq[c]} * DIST_EXTRA[c];
    dynamic += std::uint64_t{d_freq[c]} * d_len[c];
    fixed += std::uint64_t{d_freq[c]} * 5;
  }
  for (int s = 0; s < LITLEN_CODES; ++s) {
    dynamic += std::uint64_t{ll_freq[s]} * ll_len[s];
    fixed += std::uint64_t{ll_freq[s]} * t.fixed_litlen_len[s];
  }
  dynamic += 3 + 14 + 3 * hclen + extra;
  for (int s = 0; s < 19; ++s) dynamic += std::uint64_t{cl_freq[s]} * cl_len[s];
  dynamic += std::uint64_t{cl_freq[16]} * 2 + std::uint64_t{cl_freq[17]} * 3 +
             std::uint64_t{cl_freq[18]} * 7;
  fixed += 3 + extra;
  // Header, padding at worst and the two length fields per stored block.
  const std::uint64_t stored =
      (std::max<std::size_t>(1, (raw_size + STORED_MAX - 1) / STORED_MAX)) * (3 + 7 + 32) +
      8 * std::uint64_t{raw_size};

  if (stored <= dynamic && stored <= fixed) {
    write_stored(w, raw, raw_size, final);
    return;
  }
  if (fixed <= dynamic) {
    w.put(final ? 1 : 0, 1);
    w.put(1, 2);
    write_tokens(w, tokens, n, t.fixed_litlen_len, t.fixed_litlen_code, t.fixed_dist_len,
                 t.fixed_dist_code);
    return;
  }
  std::uint16_t ll_code[LITLEN_CODES], d_code[DIST_CODES], cl_code[19];
  canonical_codes(ll_len, LITLEN_CODES, ll_code);
  canonical_codes(d_len, DIST_CODES, d_code);
  canonical_codes(cl_len, 19, cl_code);
  w.put(final ? 1 : 0, 1);
  w.put(2, 2);
  w.put(hlit - 257, 5);
  w.put(hdist - 1, 5);
  w.put(hclen - 4, 4);
  for (int k = 0; k < hclen; ++k) w.put(cl_len[CODE_LENGTH_ORDER[k]], 3);
  for (int k = 0; k < ncl; ++k) {
    const int s = cl_sym[k];
    w.put(cl_code[s], cl_len[s]);
    if (s == 16) w.put(cl_extra[k], 2);
    if (s == 17) w.put(cl_extra[k], 3);
    if (s == 18) w.put(cl_extra[k], 7);
  }
  write_tokens(w, tokens, n, ll_len, ll_code, d_len, d_code);
}

// ----------------------------------------------------------------------------
// Match search
// ----------------------------------------------------------------------------

constexpr int HASH_BITS = 15;
constexpr std::uint32_t WINDOW = 32768;
constexpr std::uint32_t WINDOW_MASK = WINDOW - 1;
// One less than deflate allows, so that a chain link is never overwritten while it is in reach.
constexpr std::uint32_t MAX_DIST = WINDOW - 1;
// Chains followed at most this far; then zlib's level 6 limits: a match this long ends the
// search, one this long is not improved by lazy evaluation, and one this long makes that look
// shorter. On filtered figures longer chains buy nothing: the near candidates are the good
// ones and cost the fewest bits. Measured on the gallery and the benchmark chart, 8 links gave
// files 0.6% smaller in total than zlib's level 6 (at most 2% larger on any one figure), 16
// links 0.3% smaller, and 128 links a larger benchmark chart, each more slowly.
constexpr int MAX_CHAIN = 8;
constexpr int NICE_LENGTH = 128;
constexpr int LAZY_LENGTH = 16;
constexpr int GOOD_LENGTH = 8;
// A three-byte match this far back costs more than three literals.
constexpr std::uint32_t TOO_FAR = 4096;
// Runs at least this long are coded as copies at distance 1 without searching.
constexpr std::size_t RUN_MIN = 16;
// Symbols per block: small enough for the codes to follow the content, large enough that the
// code tables cost little.
constexpr std::size_t BLOCK_SYMBOLS = 16383;

// What one compressing thread keeps between pieces.
struct Scratch {
  std::int32_t head[1 << HASH_BITS];
  std::uint16_t prev[WINDOW];
  // Room for a full block plus what one step of the parser adds.
  std::uint32_t tokens[BLOCK_SYMBOLS + 64];
  std::unique_ptr<std::uint8_t[]> out;
  std::size_t out_capacity = 0;
};

inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes from `a` equal to those from `b`, at most `limit`.
inline std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    const std::uint64_t x = load64(a + n) ^ load64(b + n);
    if (x) return n + static_cast<std::size_t>(__builtin_ctzll(x) >> 3);
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Bytes from `p` equal to `value`, at most `limit`.
inline std::size_t run_length(const std::uint8_t* p, std::uint8_t value, std::size_t limit) {
  const std::uint64_t pattern = 0x0101010101010101ull * value;
  std::size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    const std::uint64_t x = load64(p + n) ^ pattern;
    if (x) return n + static_cast<std::size_t>(__builtin_ctzll(x) >> 3);
  }
  while (n < limit && p[n] == value) ++n;
  return n;
}

// Positions are indexed by their next four bytes: chains then hold fewer candidates that fail
// after three, which costs far less search time than the rare three-byte match is worth.
constexpr std::size_t HASHED = 4;

inline std::uint32_t hash4(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 0x9E3779B1u) >> (32 - HASH_BITS);
}

struct Match {
  std::size_t length = 0;
  std::uint32_t dist = 0;
};

class Compressor {
 public:
  Compressor(Scratch& s, const std::uint8_t* data, std::size_t size, std::uint8_t* out)
      : s_(s), data_(data), size_(size), w_{out} {
    std::fill(std::begin(s_.head), std::end(s_.head), -1);
  }

  std::uint8_t* run(PieceEnd end) {
    std::size_t i = 0;
    while (i < size_) {
      if (ntokens_ >= BLOCK_SYMBOLS) flush(i, false);
      if (size_ - i < HASHED) {
        literal(i++);
        continue;
      }
      if (i > 0 && data_[i] == data_[i - 1]) {
        const std::size_t r = run_length(data_ + i, data_[i], size_ - i);
        if (r >= RUN_MIN) {
          i = code_run(i, i + r);
          continue;
        }
      }
      insert_to(i);
      Match m = longest_match(i, MIN_MATCH - 1, MAX_CHAIN);
      if (m.length == MIN_MATCH && m.dist > TOO_FAR) m.length = 0;
      if (m.length < MIN_MATCH) {
        literal(i++);
        continue;
      }
      // Lazy evaluation: a longer match one byte later wins over this one.
      while (m.length < LAZY_LENGTH && i + 1 + HASHED <= size_) {
        insert_to(i + 1);
        const Match next =
            longest_match(i + 1, m.length, m.length >= GOOD_LENGTH ? MAX_CHAIN / 4 : MAX_CHAIN);
        if (next.length <= m.length) break;
        literal(i++);
        m = next;
      }
      tokens()[ntokens_++] = match_token(static_cast<unsigned>(m.length), m.dist);
      i += m.length;
      insert_to(i - 1);
    }
    flush(size_, end == PieceEnd::Final);
    if (end == PieceEnd::Sync) {
      w_.put(0, 3);
      w_.align();
      const std::uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
      std::memcpy(w_.out, marker, 4);
      w_.out += 4;
    } else {
      w_.align();
    }
    return w_.out;
  }

 private:
  std::uint32_t* tokens() { return s_.tokens; }

  void literal(std::size_t i) { tokens()[ntokens_++] = data_[i]; }

  // Writes the tokens so far as a block covering the bytes up to `to`. An empty block is
  // written only when it must carry the final mark.
  void flush(std::size_t to, bool final) {
    if (ntokens_ > 0 || final) {
      write_block(w_, tokens(), ntokens_, data_ + block_start_, to - block_start_, final);
    }
    block_start_ = to;
    ntokens_ = 0;
  }

  // Codes the bytes [i, end), all equal to the byte before i, as copies at distance 1; a tail
  // of one or two bytes is left to the caller. Returns where coding stopped.
  std::size_t code_run(std::size_t i, std::size_t end) {
    while (end - i >= MIN_MATCH) {
      if (ntokens_ >= BLOCK_SYMBOLS) flush(i, false);
      std::size_t len = std::min<std::size_t>(end - i, MAX_MATCH);
      // Never leave one or two bytes that a copy cannot take.
      if (end - i - len > 0 && end - i - len < MIN_MATCH) len -= MIN_MATCH;
      tokens()[ntokens_++] = match_token(static_cast<unsigned>(len), 1);
      i += len;
    }
    // Only the last positions of the run are indexed: what follows may refer to its end.
    next_insert_ = std::max(next_insert_, end > HASHED ? end - HASHED : 0);
    insert_to(end - 1);
    return i;
  }

  void insert(std::size_t pos) {
    const std::uint32_t h = hash4(data_ + pos);
    const std::int32_t old = s_.head[h];
    const auto p = static_cast<std::int32_t>(pos);
    s_.prev[pos & WINDOW_MASK] = (old >= 0 && static_cast<std::uint32_t>(p - old) <= MAX_DIST)
                                     ? static_cast<std::uint16_t>(p - old)
                                     : 0;
    s_.head[h] = p;
  }

  // Indexes every position from the last indexed one up to `pos` that has four bytes.
  void insert_to(std::size_t pos) {
    const std::size_t stop = std::min(pos + 1, size_ >= HASHED ? size_ - HASHED + 1 : 0);
    for (std::size_t q = next_insert_; q < stop; ++q) insert(q);
    next_insert_ = std::max(next_insert_, pos + 1);
  }

  // The longest match at `pos` longer than `best`, following at most `chain` links from the
  // position's own chain entry. Every candidate is checked byte for byte, so a stale link can
  // only cost a search, never a wrong copy.
  Match longest_match(std::size_t pos, std::size_t best, int chain) const {
    Match m;
    const std::size_t limit = std::min<std::size_t>(MAX_MATCH, size_ - pos);
    if (best >= limit) return m;
    const std::uint8_t* s = data_ + pos;
    std::size_t dist = s_.prev[pos & WINDOW_MASK];
    while (dist != 0 && dist <= pos && dist <= MAX_DIST && chain-- > 0) {
      const std::uint8_t* c = s - dist;
      if (c[best] == s[best] && c[0] == s[0] && c[1] == s[1]) {
        const std::size_t len = common_length(s, c, limit);
        if (len > best) {
          best = len;
          m.length = len;
          m.dist = static_cast<std::uint32_t>(dist);
          if (len >= static_cast<std::size_t>(NICE_LENGTH) || len >= limit) break;
        }
      }
      const std::uint16_t link = s_.prev[(pos - dist) & WINDOW_MASK];
      if (link == 0) break;
      dist += link;
    }
    return m;
  }

  Scratch& s_;
  const std::uint8_t* data_;
  std::size_t size_;
  BitWriter w_;
  std::size_t ntokens_ = 0;
  std::size_t block_start_ = 0;
  std::size_t next_insert_ = 0;
};

}  // namespace

void deflate_piece(const std::uint8_t* data, std::size_t size, PieceEnd end,
                   std::vector<std::uint8_t>& out) {
  // The tables and an output buffer for pieces of the usual size stay with the thread, so
  // that their pages are not faulted in again for every piece; a larger output buffer is
  // given back at once.
  constexpr std::size_t KEPT_OUTPUT = 1 << 20;
  thread_local std::unique_ptr<Scratch> scratch;
  if (!scratch) scratch = std::make_unique<Scratch>();
  Scratch& s = *scratch;
  const std::size_t bound = size + size / 64 + 128;
  std::unique_ptr<std::uint8_t[]> once;
  std::uint8_t* buffer = nullptr;
  if (bound > KEPT_OUTPUT) {
    once.reset(new std::uint8_t[bound]);
    buffer = once.get();
  } else {
    if (s.out_capacity < bound) {
      s.out.reset(new std::uint8_t[KEPT_OUTPUT]);
      s.out_capacity = KEPT_OUTPUT;
    }
    buffer = s.out.get();
  }
  Compressor c(s, data, size, buffer);
  const std::uint8_t* stop = c.run(end);
  out.insert(out.end(), static_cast<const std::uint8_t*>(buffer), stop);
}

}  // namespace corvane::codec
