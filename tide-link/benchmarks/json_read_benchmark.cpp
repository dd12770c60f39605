// Reading a data-package-shaped JSON text of about 1 MiB into a JsonValue, side by side with
// RapidJSON's DOM parse and nlohmann-json's parse of the same bytes. Prints each one's throughput
// and our ratio to each, from the medians of ten randomly interleaved repetitions, so that other
// work on the machine disturbs the comparison as little as possible.
//
//   build/<dir>/tide-link/benchmarks/json_read_benchmark [benchmark flags]

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/record_reader.h"

namespace {

constexpr std::size_t kTargetBytes = std::size_t{1} << 20;

// Names as games give them: a few words, sometimes a number, now and then a non-ASCII letter or
// an escape; ids of six to thirteen digits, in no particular key order.
std::string make_data_package(std::size_t& names) {
  static const std::vector<std::string> words = {
      "Progressive", "Sword",  "Shield",   "Ancient", "Kingdom", "Key",    "Heart",  "Container",
      "Boss",        "Chest",  "Upgrade",  "Crystal", "Forest",  "Temple", "Desert", "Palace",
      "Lantern",     "Bottle", "Fragment", "Piece",   "of",      "the",    "Lower",  "Upper",
      "Caf\xC3\xA9", "Tower",  "Gate",     "Map",     "Compass", "Shard",  "Small",  "\"Big\""};
  std::mt19937 random(7);
  const auto pick = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto name = [&] {
    std::string text;
    const std::size_t count = 2 + pick(4);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += words[pick(words.size())];
    }
    if (pick(3) == 0) text += " " + std::to_string(pick(200));
    return text;
  };
  const auto id_map = [&](std::string& out, std::size_t count, std::int64_t base) {
    out += '{';
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      tide_link::json_write_string(out, name() + " #" + std::to_string(i));
      out += ':';
      out += std::to_string(base + static_cast<std::int64_t>(pick(10'000'000)));
      ++names;
    }
    out += '}';
  };
  std::string out = "{\"games\":{";
  for (int game = 0; out.size() < kTargetBytes; ++game) {
    if (game > 0) out += ',';
    tide_link::json_write_string(out, "Game " + std::to_string(game));
    out += ":{\"item_name_to_id\":";
    id_map(out, 1500, 77'000'000'000);
    out += ",\"location_name_to_id\":";
    id_map(out, 2500, 1'000'000);
    out += ",\"checksum\":\"0123456789abcdef0123456789abcdef01234567\"}";
  }
  out += "}}";
  return out;
}

const std::string& data_package() {
  static std::size_t names = 0;
  static const std::string text = [] {
    std::string made = make_data_package(names);
    std::printf("input: %zu bytes, %zu names and ids\n", made.size(), names);
    return made;
  }();
  return text;
}

void BM_TideLink_JsonValue(benchmark::State& state) {
  const std::string& text = data_package();
  for (auto _ : state) {
    auto value = tide_link::json_read_document(text);
    if (!value) state.SkipWithError(value.error().to_string().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_TideLink_BufferedValue(benchmark::State& state) {
  const std::string& text = data_package();
  for (auto _ : state) {
    auto value = tide_link::json_read_buffered_document(text);
    if (!value) state.SkipWithError(value.error().to_string().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RapidJson_Dom(benchmark::State& state) {
  const std::string& text = data_package();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) state.SkipWithError("rapidjson parse error");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Nlohmann_Parse(benchmark::State& state) {
  const std::string& text = data_package();
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) state.SkipWithError("nlohmann parse error");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The fastest repetition is the one least disturbed by other work on the machine.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// The same text read straight into typed records, as the data-package cache reads it.
struct GameRecord {
  std::unordered_map<tide_link::InternedString, std::int64_t> item_name_to_id;
  std::unordered_map<tide_link::InternedString, std::int64_t> location_name_to_id;
  std::string checksum;
};
struct PackageRecord {
  std::unordered_map<std::string, GameRecord> games;
};

const auto& json_spec(tide_link::json::JsonSpecTag<GameRecord>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<GameRecord>(
      "GameData", json::required_field("item_name_to_id", &GameRecord::item_name_to_id),
      json::required_field("location_name_to_id", &GameRecord::location_name_to_id),
      json::required_field("checksum", &GameRecord::checksum));
  return spec;
}
const auto& json_spec(tide_link::json::JsonSpecTag<PackageRecord>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<PackageRecord>(
      "DataPackageObject", json::required_field("games", &PackageRecord::games));
  return spec;
}

void BM_TideLink_Records(benchmark::State& state) {
  const std::string& text = data_package();
  for (auto _ : state) {
    auto package = tide_link::json::read_record_document<PackageRecord>(text);
    if (!package) state.SkipWithError(package.error().to_string().c_str());
    benchmark::DoNotOptimize(package);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_TideLink_JsonValue)->ComputeStatistics("min", fastest);
BENCHMARK(BM_TideLink_BufferedValue)->ComputeStatistics("min", fastest);
BENCHMARK(BM_TideLink_Records)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RapidJson_Dom)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Nlohmann_Parse)->ComputeStatistics("min", fastest);

// Prints the usual table, then MB/s per benchmark and our ratio to each comparison.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // The median of repetitions when there are several, else the single run.
      const bool is_median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!is_median && run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      if (!is_median && megabytes_per_second_.count(name) != 0 && !single_runs_.count(name))
        continue;
      const double seconds_per_iteration =
          run.cpu_accumulated_time / static_cast<double>(run.iterations);
      megabytes_per_second_[name] =
          static_cast<double>(data_package().size()) / seconds_per_iteration / 1e6;
      if (is_median) {
        single_runs_.erase(name);
        median_runs_.insert(name);
      } else if (!median_runs_.count(name)) {
        single_runs_.insert(name);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nthroughput (MB/s):\n");
    for (const auto& [name, rate] : megabytes_per_second_) {
      std::printf("  %-28s %8.1f\n", name.c_str(), rate);
    }
    const auto rate = [this](const std::string& name) {
      auto it = megabytes_per_second_.find(name);
      return it == megabytes_per_second_.end() ? 0.0 : it->second;
    };
    const double ours = rate("BM_TideLink_JsonValue");
    if (ours > 0 && rate("BM_RapidJson_Dom") > 0) {
      std::printf("JsonValue / RapidJSON DOM: %.2f (target at least 0.60)\n",
                  ours / rate("BM_RapidJson_Dom"));
    }
    if (ours > 0 && rate("BM_Nlohmann_Parse") > 0) {
      std::printf("JsonValue / nlohmann:      %.2f (target above 1.00)\n",
                  ours / rate("BM_Nlohmann_Parse"));
    }
  }

 private:
  std::map<std::string, double> megabytes_per_second_;
  std::set<std::string> single_runs_;
  std::set<std::string> median_runs_;
};

}  // namespace

int main(int argc, char** argv) {
  // Without flags: ten interleaved repetitions of the four value readers, reported by the median.
  // The typed-record reading runs when asked for (--benchmark_filter=Records): the churn of its
  // hash maps through the allocator would disturb the comparison if interleaved with it.
  std::vector<char*> arguments(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=10";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char comparison[] = "--benchmark_filter=JsonValue|BufferedValue|RapidJson|Nlohmann";
  if (argc == 1) {
    arguments.insert(arguments.end(), {repetitions, interleave, aggregates, comparison});
  }
  argc = static_cast<int>(arguments.size());
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  data_package();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
