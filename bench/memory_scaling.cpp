// How far this machine's memory lets threads scale on the access pattern of pairmerge's work
// on a large table: each thread first-touches table-sized arrays of its own (row indices
// and 8-byte sums, about 24 MB) and then makes random reads and writes into them, as the
// cell tally's passes do. Prints the seconds and the work per second at each thread count,
// and the speed-up over one thread: the most any program can gain from threads on a
// workload bound by such accesses.
//
//   memory_scaling [max_threads=8]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kCells = std::size_t{3} << 20;
constexpr int kPasses = 10;

long long one_share(unsigned seed) {
  std::vector<int> index(kCells);
  std::vector<long long> sums(kCells);
  std::mt19937 rng(seed);
  for (int& i : index) i = static_cast<int>(rng() % kCells);
  long long checksum = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (std::size_t i = 0; i < kCells; ++i) {
      sums[static_cast<std::size_t>(index[i])] += static_cast<long long>(i);
      checksum += sums[static_cast<std::size_t>(index[(i * 7) % kCells])];
    }
  }
  return checksum;
}

}  // namespace

int main(int argc, char** argv) {
  const int max_threads = argc > 1 ? std::atoi(argv[1]) : 8;
  double one_rate = 0.0;
  for (int threads = 1; threads <= max_threads; threads *= 2) {
    std::vector<long long> results(static_cast<std::size_t>(threads));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([t, &results] {
        results[static_cast<std::size_t>(t)] = one_share(static_cast<unsigned>(t + 1));
      });
    }
    for (std::thread& t : running) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = threads / seconds;
    if (threads == 1) one_rate = rate;
    long long sum = 0;
    for (long long r : results) sum += r;
    std::printf("%d threads: %d shares in %.3f s, speed-up %.2f (checksum %lld)\n", threads,
                threads, seconds, rate / one_rate, sum % 1000);
  }
  return 0;
}
