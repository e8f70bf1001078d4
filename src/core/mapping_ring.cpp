// Mapping data points in blocks, and the ring that maps them ahead on other threads.
#include "mapping_ring_p.h"

#include "core/simd.h"

namespace corvane::detail {

namespace {

// out = a · in + b, element by element; `in` may be `out`.
VECTOR_CLONES void affine(const double* in, double* out, std::size_t m, double a, double b) {
  for (std::size_t j = 0; j < m; ++j) out[j] = a * in[j] + b;
}

}  // namespace

void map_block(std::span<const double> xs, std::span<const double> ys, std::size_t start,
               std::size_t m, const AxisMap& map, double* out_x, double* out_y) {
  const double* fx = xs.data() + start;
  const double* fy = ys.data() + start;
  if (map.fx.kind() != ScaleFn::Kind::Linear) {
    map.fx.apply(fx, out_x, m);
    fx = out_x;
  }
  if (map.fy.kind() != ScaleFn::Kind::Linear) {
    map.fy.apply(fy, out_y, m);
    fy = out_y;
  }
  affine(fx, out_x, m, map.ax, map.bx);
  affine(fy, out_y, m, map.ay, map.by);
}

MappingRing::MappingRing(std::span<const double> xs, std::span<const double> ys, std::size_t n,
                         const AxisMap& map)
    : xs_(xs),
      ys_(ys),
      n_(n),
      chunks_((n + CHUNK - 1) / CHUNK),
      map_(map),
      xs_mapped_(SLOTS * CHUNK),
      ys_mapped_(SLOTS * CHUNK) {}

void MappingRing::help() {
  for (;;) {
    if (consumer_done_.load(std::memory_order_acquire)) return;
    switch (try_produce()) {
      case Claim::Mapped:
        break;
      case Claim::Full:
        if (!consumer_started_.load(std::memory_order_acquire)) return;
        std::this_thread::yield();
        break;
      case Claim::None:
        return;
    }
  }
}

// Claims and maps the next chunk, if its slot is free: `Full` when the ring is, `None` when
// every chunk is claimed.
MappingRing::Claim MappingRing::try_produce() {
  std::size_t c = next_.load(std::memory_order_relaxed);
  for (;;) {
    if (c >= chunks_) return Claim::None;
    if (c >= consumed_.load(std::memory_order_acquire) + SLOTS) return Claim::Full;
    // The chunk that held the slot before may still be being mapped after the consumer
    // stopped waiting for it.
    if (c >= SLOTS && ready_[c % SLOTS].load(std::memory_order_acquire) != c - SLOTS + 1) {
      return Claim::Full;
    }
    if (next_.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) break;
  }
  const std::size_t slot = c % SLOTS;
  map_chunk(c, xs_mapped_.data() + slot * CHUNK, ys_mapped_.data() + slot * CHUNK);
  ready_[slot].store(c + 1, std::memory_order_release);
  return Claim::Mapped;
}

void MappingRing::map_chunk(std::size_t c, double* out_x, double* out_y) const {
  const std::size_t end = std::min(n_, (c + 1) * CHUNK);
  for (std::size_t start = c * CHUNK; start < end; start += BLOCK) {
    const std::size_t at = start - c * CHUNK;
    map_block(xs_, ys_, start, std::min(BLOCK, end - start), map_, out_x + at, out_y + at);
  }
}

}  // namespace corvane::detail
