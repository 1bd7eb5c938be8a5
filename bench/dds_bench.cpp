// Decoding 2048 x 2048 DXT1 and DXT5 files to RGBA: the client's DDS reader against
// ImageMagick (through Magick++, single-threaded) reading the same files in the same run.
// The files are written by ImageMagick's own DDS encoder at start.
// Before Magick++: ImageMagick 6's headers otherwise declare assert's helper in their own
// namespace, where clang does not look for it.
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/dds.h"
#include "gfx/images.h"

namespace {

constexpr int SIDE = 2048;

std::vector<uint8_t> make_file(const char* compression) {
  char dir[] = "/tmp/orvane_dds_bench_XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  const std::string path = std::string(dir) + "/picture.dds";
  // A plasma with an alpha gradient, so that both encoders see colour and alpha detail.
  const std::string command = "/usr/bin/convert -size " + std::to_string(SIDE) + "x" + std::to_string(SIDE) +
                              " -seed 3 plasma: \\( -size " + std::to_string(SIDE) + "x" + std::to_string(SIDE) +
                              " gradient:white-black \\) -alpha off -compose CopyOpacity -composite" +
                              " -define dds:compression=" + compression + " -define dds:mipmaps=0 '" + path + "'";
  if (std::system(command.c_str()) != 0) std::abort();
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return bytes;
}

const std::vector<uint8_t>& file_for(int dxt) {
  static const std::vector<uint8_t> dxt1 = make_file("dxt1");
  static const std::vector<uint8_t> dxt5 = make_file("dxt5");
  return dxt == 1 ? dxt1 : dxt5;
}

void orvane_decode(benchmark::State& state) {
  const std::vector<uint8_t>& file = file_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    image_record image{};
    if (!load_dds_data(file.data(), file.size(), "bench.dds", 0, 1, 1, 0, &image)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(image.data);
    free_image_data(&image);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(SIDE) * SIDE * 4);
}

void imagemagick_decode(benchmark::State& state) {
  static const bool started = [] {
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    return true;
  }();
  (void)started;
  const std::vector<uint8_t>& file = file_for(static_cast<int>(state.range(0)));
  std::vector<uint8_t> rgba(size_t(SIDE) * SIDE * 4);
  for (auto _ : state) {
    Magick::Blob blob(file.data(), file.size());
    Magick::Image image;
    image.read(blob);
    image.write(0, 0, SIDE, SIDE, "RGBA", Magick::CharPixel, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(SIDE) * SIDE * 4);
}

}  // namespace

BENCHMARK(orvane_decode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(imagemagick_decode)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
