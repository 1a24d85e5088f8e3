// Loading one rendered frame: uiLoadIffImage of a 4096 x 2160 RGBA Maya IFF
// file in run-length 64 x 64 tiles, against uiLoadImageFreeImage of the same
// picture written by FreeImage as a run-length 32-bit TGA, both to a QImage,
// in the same run. The picture is made like a render: a sky gradient with a
// constant colour per row, flat shapes, and a band of noise. The ratio is our
// best time over FreeImage's (goal: at most 1.5).
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tarvelon-ui/images/image_loading.h"
#include "tests/support/iff_writer.h"

namespace {

constexpr uint32_t kWidth = 4096;
constexpr uint32_t kHeight = 2160;

std::string g_iffPath;
std::string g_tgaPath;
double g_bestIff = std::numeric_limits<double>::max();
double g_bestTga = std::numeric_limits<double>::max();

struct Rgba {
  uint8_t r, g, b, a;
};

// y counts from the bottom row, as both files store it.
std::vector<Rgba> renderedFrame() {
  std::vector<Rgba> pixels(size_t{kWidth} * kHeight);
  std::mt19937 noise(7);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      Rgba p{static_cast<uint8_t>(30 + y * 180 / kHeight), static_cast<uint8_t>(60 + y * 120 / kHeight), 220, 255};
      int dx = static_cast<int>(x) - 1400, dy = static_cast<int>(y) - 900;
      if (dx * dx + dy * dy < 500 * 500) p = {230, 120, 40, 255};
      if (x > 2600 && x < 3600 && y < 700) p = {70, 70, 75, 255};
      if (y > 1500 && y < 1716) {
        uint32_t n = noise();
        p = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16), 255};
      }
      pixels[size_t{y} * kWidth + x] = p;
    }
  }
  return pixels;
}

bool writeFiles(const std::string& folder) {
  std::vector<Rgba> pixels = renderedFrame();
  g_iffPath = folder + "/frame.0001.iff";
  g_tgaPath = folder + "/frame.0001.tga";
  std::string iff = iffw::picture(kWidth, kHeight, 4, 64, true, [&](uint32_t x, uint32_t y) {
    const Rgba& p = pixels[size_t{y} * kWidth + x];
    return std::array<uint8_t, 4>{p.a, p.b, p.g, p.r};
  });
  FILE* file = std::fopen(g_iffPath.c_str(), "wb");
  if (!file || std::fwrite(iff.data(), 1, iff.size(), file) != iff.size() || std::fclose(file) != 0) return false;

  FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 32);
  for (uint32_t y = 0; y < kHeight; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (uint32_t x = 0; x < kWidth; ++x) {
      const Rgba& p = pixels[size_t{y} * kWidth + x];
      line[x * 4 + FI_RGBA_RED] = p.r;
      line[x * 4 + FI_RGBA_GREEN] = p.g;
      line[x * 4 + FI_RGBA_BLUE] = p.b;
      line[x * 4 + FI_RGBA_ALPHA] = p.a;
    }
  }
  bool saved = FreeImage_Save(FIF_TARGA, bitmap, g_tgaPath.c_str(), TARGA_SAVE_RLE);
  FreeImage_Unload(bitmap);
  std::printf("IFF file %.1f MB, TGA file %.1f MB\n", std::filesystem::file_size(g_iffPath) / 1e6,
              std::filesystem::file_size(g_tgaPath) / 1e6);
  return saved;
}

template <typename Load>
void timeLoads(benchmark::State& state, Load load, double& best) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    QImage image = load();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (image.isNull()) state.SkipWithError("the picture did not load");
    benchmark::DoNotOptimize(image.constBits());
    state.SetIterationTime(took);
    best = std::min(best, took);
  }
  state.counters["pixels_per_second"] =
      benchmark::Counter(double{kWidth} * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadIffImage(benchmark::State& state) {
  timeLoads(state, [] { return uiLoadIffImage(g_iffPath.c_str()); }, g_bestIff);
}

void BM_LoadImageFreeImage_Tga(benchmark::State& state) {
  timeLoads(state, [] { return uiLoadImageFreeImage(g_tgaPath.c_str()); }, g_bestTga);
}

}  // namespace

BENCHMARK(BM_LoadIffImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_LoadImageFreeImage_Tga)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/bench-image-XXXXXX";
  if (!mkdtemp(pattern.data()) || !writeFiles(pattern)) {
    std::fprintf(stderr, "could not write the benchmark's pictures\n");
    return 1;
  }
  // Both loaders must give the same picture, or the race is not fair.
  if (uiLoadIffImage(g_iffPath.c_str()) != uiLoadImageFreeImage(g_tgaPath.c_str())) {
    std::fprintf(stderr, "the IFF and TGA files load to different pictures\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(pattern);
  double ratio = g_bestIff / g_bestTga;
  std::printf("IFF run-length load of %ux%u RGBA %.1f ms, FreeImage run-length TGA %.1f ms, time ratio %.2f "
              "(goal <= 1.5)\n",
              kWidth, kHeight, g_bestIff * 1e3, g_bestTga * 1e3, ratio);
  benchSummary("run-length IFF picture load, time", "FreeImage run-length TGA", ratio, "<= 1.5");
  return 0;
}
