// The render cache's stamps and images, built once before the bands of a render start.
#include "render_cache_p.h"

#include <random>

#include "core/pool.h"
#include "core/walk.h"

#include "image_draw_p.h"
#include "raster_p.h"
#include "stamp_p.h"

namespace corvane::raster {

namespace {

// Spreads the bits of `h` over the whole word with xor-shifts and multiplies, so keys that differ
// only in a few bits, such as aligned addresses, still differ throughout.
std::size_t mix(std::size_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

struct DrawJob {
  const Node* node;
  AffineMatrix transform;
};

// Collects every image and every markers node that is stamped, in painting order.
struct DrawJobList {
  std::vector<DrawJob> jobs;

  // Called for each leaf node with its accumulated transform; markers nodes under
  // STAMP_MIN_MARKERS are left out and drawn some other way.
  void leaf(const Node& node, const AffineMatrix& t) {
    if (const auto* markers = std::get_if<MarkersNode>(&node)) {
      if (markers->positions.size() >= STAMP_MIN_MARKERS) jobs.push_back({&node, t});
    } else if (std::holds_alternative<ImageNode>(node)) {
      jobs.push_back({&node, t});
    }
  }
};

// One job's result: `image` and `key` for an image node, `stamp` for a markers node whose stamp
// could be built; otherwise both optionals stay empty.
struct Built {
  std::optional<StampTiles> stamp;
  std::optional<Pixmap> image;
  ImageKey key;
};

}  // namespace

// Drawn once per process on first use; static initialisation gives concurrent first callers the
// same value.
std::size_t process_hash_seed() {
  static const std::size_t seed = [] {
    std::random_device rd;
    return (static_cast<std::size_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

std::size_t NodeHash::operator()(const void* p) const noexcept {
  return mix(reinterpret_cast<std::uintptr_t>(p) ^ process_hash_seed());
}

std::size_t ImageKeyHash::operator()(const ImageKey& k) const noexcept {
  std::size_t h = process_hash_seed();
  h = mix(h ^ reinterpret_cast<std::uintptr_t>(k.pixels));
  h = mix(h ^ reinterpret_cast<std::uintptr_t>(k.field));
  // Width goes in the high 32 bits and height in the low 32, so both sizes feed one mix.
  return mix(h ^ (static_cast<std::size_t>(k.width) << 32 | k.height));
}

void add_stamps_and_images(RenderCache& cache, const std::vector<Node>& nodes,
                           const AffineMatrix& transform, std::uint32_t grid_rows,
                           std::uint32_t width, std::uint32_t height) {
  DrawJobList list;
  walk_nodes(nodes, transform, list);
  const std::vector<DrawJob>& jobs = list.jobs;
  // Jobs are built independently and in parallel; results stay at their job's index, so the merge
  // below keeps painting order.
  std::vector<Built> built = parallel_map<Built>(jobs.size(), [&](std::size_t i) {
    Built b;
    const DrawJob& job = jobs[i];
    if (const auto* image = std::get_if<ImageNode>(job.node)) {
      const PixelSize size = image_target_size(*image, job.transform);
      b.key = image_key(image->image, size);
      b.image = image_pixmap(image->image, size.width, size.height);
      return b;
    }
    const MarkersNode& m = std::get<MarkersNode>(*job.node);
    // A shape with no fill outline cannot be stamped, so `b.stamp` stays empty.
    if (fill_outline(m.shape, AffineMatrix{})) {
      b.stamp = build_stamp_tiles(m.shape, m.fill, m.stroke, m.fill_rule, m.colors.has_value(),
                                  job.transform);
      if (b.stamp) place_markers(*b.stamp, m, job.transform, grid_rows, width, height);
    }
    return b;
  });
  // The merge is serial. For a repeated image key, `insert_or_assign` keeps the pixels of the
  // later job.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (built[i].image) {
      cache.images.insert_or_assign(built[i].key, std::move(*built[i].image));
    } else if (built[i].stamp) {
      cache.stamps.emplace(&std::get<MarkersNode>(*jobs[i].node), std::move(*built[i].stamp));
    }
  }
}

}  // namespace corvane::raster
